// PropertyList.h - the properties of one scene object, by the name hash of their names.
// The list does not own its properties (they are members of their owner). It keeps the animation
// count: keyframed properties loaded into it plus interpolations running on its properties; while
// the count is 0 an update does nothing, otherwise every property is updated in ascending hash
// order. Loading hands each "Property" element of the object's node to the property its "Name"
// names; elements without a name or naming no property are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "tessel7/Export.h"
#include "tessel7/IDeserializerNode.h"
#include "tessel7/PropertyBase.h"
#include "tessel7/UpdateContext.h"

class TESSEL7_API PropertyList {
 public:
  PropertyList() = default;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;
  ~PropertyList();

  // Registers a property under a name hash, replacing any registered under the same hash; false
  // for a null property.
  bool Add(uint32_t hash, PropertyBase* property);
  // The property registered under the hash, or null.
  PropertyBase* Find(uint32_t hash) const;
  void Update(tessel7::UpdateContext& context, int32_t frame);
  // Always true.
  // `owner` names the object in the run's problem tally when a "Property" names no property of it.
  bool Load(IDeserializerNode& node, const char16_t* owner = nullptr);

  int32_t AnimationCount() const { return m_animationCount; }

 private:
  std::map<uint32_t, PropertyBase*> m_properties;
  int32_t m_animationCount = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
