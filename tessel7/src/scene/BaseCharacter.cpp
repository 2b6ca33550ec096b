// BaseCharacter.cpp - the properties and type tags every character shares.
#include "tessel7/scene/BaseCharacter.h"

#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"

namespace tessel7 {

// Registers the library ID and name properties by address, so that Load can fill them from a scene
// node. A null node fails before anything changes; otherwise the movie is recorded even when
// loading the properties failed.
BaseCharacter::BaseCharacter() {
  AddTypeTag(*this, u"BaseCharacter");
  m_Properties.Add(u"LibraryID", &m_LibraryID);
  m_Properties.Add(u"Name", &m_Name);
}

BaseCharacter::~BaseCharacter() = default;

bool BaseCharacter::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!node) return false;
  const bool loaded = m_Properties.Load(*node, GetTypeName());
  m_pMovie = movie;
  return loaded;
}

}  // namespace tessel7
