// ComponentClipCharacter.cpp - loading a component's character.
#include "tessel7/ComponentClipCharacter.h"

#include "tessel7/NameHash.h"

namespace tessel7 {

ComponentClipCharacter::ComponentClipCharacter() {
  SetTypeName(u"ComponentClipCharacter");
  AddTypeTag(*this, u"ComponentClipCharacter");
}

ComponentClipCharacter::~ComponentClipCharacter() = default;

bool ComponentClipCharacter::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!node) return false;
  GetPropertyList().Load(*node);
  SetMovie(movie);
  return node->GetChild(NameHash(u"Object"), m_Content);
}

}  // namespace tessel7
