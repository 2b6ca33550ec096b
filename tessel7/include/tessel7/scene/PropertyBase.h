// PropertyBase.h - what an object's property list asks of every property, whatever its type.
// A property holds one setting of a scene object ("Position", "Visible", "Script" ...), fires its
// change event when the value changes, and may animate: along keyframes read from the scene file,
// or by a script-started interpolation. The list (PropertyList.h) loads properties from the
// object's "Property" elements and updates them once per frame while anything animates.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/UpdateContext.h"

class TESSEL7_API PropertyBase {
 public:
  PropertyBase() = default;
  // A copy starts with `animatable` false: the owner decides that.
  PropertyBase(const PropertyBase&) {}
  PropertyBase& operator=(const PropertyBase&) = delete;
  virtual ~PropertyBase();

  // True when the value follows keyframes.
  virtual bool IsAnimated() const = 0;
  // Whether the loader reads "Animated" and keyframes for this property; false until the owner
  // says otherwise.
  bool IsAnimatable() const { return animatable; }
  void SetAnimatable(bool value) { animatable = value; }
  // The animation count of the list the property belongs to (null: no list).
  virtual void SetAnimationCounter(int32_t* counter) = 0;
  // One frame of animation; `frame` is the current frame of the owner's clip.
  virtual void Update(tessel7::UpdateContext& context, int32_t frame) = 0;
  // Reads the property from its "Property" element.
  virtual void Load(IDeserializerNode& node) = 0;

 protected:
  bool animatable = false;
};
