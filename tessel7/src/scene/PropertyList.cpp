// PropertyList.cpp - registering, updating and loading an object's properties.
#include "tessel7/PropertyList.h"

#include "tessel7/NameHash.h"
#include "tessel7/ProblemTally.h"

namespace {

constexpr uint32_t kProperty = NameHash(u"Property");
constexpr uint32_t kName = NameHash(u"Name");

}  // namespace

PropertyList::~PropertyList() {
  *m_alive = false;
  m_properties.clear();
}

bool PropertyList::Add(uint32_t hash, PropertyBase* property) {
  if (property == nullptr) return false;
  property->SetAnimationCounter(&m_animationCount);
  m_properties[hash] = property;
  return true;
}

PropertyBase* PropertyList::Find(uint32_t hash) const {
  auto found = m_properties.find(hash);
  return found != m_properties.end() ? found->second : nullptr;
}

void PropertyList::Update(tessel7::UpdateContext& context, int32_t frame) {
  if (m_animationCount == 0) return;
  // A completion function called from an update may destroy the object that owns this list.
  const std::shared_ptr<bool> alive = m_alive;
  for (const auto& [hash, property] : m_properties) {
    property->Update(context, frame);
    if (!*alive) return;
  }
}

bool PropertyList::Load(IDeserializerNode& node, const char16_t* owner) {
  DeserializerNodeList elements;
  node.GetChildren(kProperty, elements);
  for (const DeserializerNodePtr& element : elements) {
    const char16_t* name = nullptr;
    if (!element->GetAttributeText(kName, name)) continue;
    if (PropertyBase* property = Find(NameHash(name)))
      property->Load(*element);
    else
      ProblemTally::Note(ProblemTally::kPropertySkipped,
                         std::u16string(owner ? owner : u"object") + u" \"" + name + u"\"");
  }
  return true;
}
