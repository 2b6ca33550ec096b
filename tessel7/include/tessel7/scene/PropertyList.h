// PropertyList.h - the properties of one scene object, by the name hash of their names.
// The list does not own its properties (they are members of their owner). It keeps the animation
// count: keyframed properties loaded into it plus interpolations running on its properties; while
// the count is 0 an update does nothing, otherwise every property is updated in ascending hash
// order. Loading hands each "Property" element of the object's node to the property its "Name"
// names; elements without a name or naming no property are skipped, and the run's problem tally
// names the latter, with the property meant when one of the object's is near (NearestName.h).
//
// Every object of a class registers the same properties, at the same places in the object, in the
// same order: the registrations (hash and the property's distance from the list) are one shared
// layout per sequence of registrations, made once and kept for the program, which each list only
// points at. A list given a property that is not near it (not a member of the object that holds
// the list) keeps a table of its own instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/PropertyBase.h"
#include "tessel7/scene/UpdateContext.h"

class TESSEL7_API PropertyList {
 public:
  PropertyList() = default;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;
  ~PropertyList();

  // Registers a property under its name as scene files write it ("Font Size"), a text that lives as
  // long as the program (a literal), replacing any registered under the same name hash; false for a
  // null name or property. Objects of a class pass the same text every time, which is how the
  // shared layout is found again without hashing the name.
  bool Add(const char16_t* name, PropertyBase* property);
  // The property registered under the hash, or null.
  PropertyBase* Find(uint32_t hash) const;
  // Stops after the property whose update (a script's completion function) retired the owner.
  void Update(tessel7::UpdateContext& context, int32_t frame, const ostrim::Lifetime* owner = nullptr);
  // Always true.
  // `owner` names the object in the run's problem tally when a "Property" names no property of it.
  bool Load(IDeserializerNode& node, const char16_t* owner = nullptr);

  int32_t AnimationCount() const { return m_animationCount; }

  struct Layout;

 private:
  using Entry = std::pair<uint32_t, PropertyBase*>;
  // The name of a property of the list that `written` may have meant (NearestName.h); empty when
  // none is near.
  std::u16string NameMeant(std::u16string_view written) const;
  size_t Size() const;
  // The registration at an index, in ascending hash order.
  Entry At(size_t index) const;

  const Layout* m_layout = nullptr;           // shared; null: none registered
  std::unique_ptr<std::vector<Entry>> m_own;  // instead, for far properties; ascending hash
  int32_t m_animationCount = 0;
};
