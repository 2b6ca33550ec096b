// SceneObjectName.cpp - an object's type and instance name, read from its element.
#include "SceneObjectName.h"

#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

// Finds an object's instance name among its Property children by comparing name hashes, then has
// ProblemTally word it together with the type.
constexpr uint32_t kProperty = NameHash(u"Property");
constexpr uint32_t kName = NameHash(u"Name");
constexpr uint32_t kValue = NameHash(u"Value");
constexpr uint32_t kInstanceName = NameHash(u"Instance Name");

}  // namespace

std::u16string SceneObjectName(IDeserializerNode& object, std::u16string_view type) {
  std::u16string instance;
  object.ForEachChild(kProperty, [&instance](DeserializerNodePtr& element) {
    uint32_t name = 0;
    const char16_t* text = nullptr;
    if (!element->GetAttributeHash(kName, name) || name != kInstanceName) return true;
    // A missing or null value leaves instance empty, and the callback still returns false: the
    // first property with the matching name settles the result.
    if (element->GetAttributeText(kValue, text) && text) instance = text;
    return false;
  });
  return ProblemTally::ObjectName(type, instance);
}
