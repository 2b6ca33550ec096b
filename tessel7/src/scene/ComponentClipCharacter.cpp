// ComponentClipCharacter.cpp - loading a component's character and making clips of its content.
#include "tessel7/scene/ComponentClipCharacter.h"

#include <memory>

#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/ComponentClip.h"

namespace tessel7 {

ComponentClipCharacter::ComponentClipCharacter() {
  SetTypeName(u"ComponentClipCharacter");
  AddTypeTag(*this, u"ComponentClipCharacter");
}

ComponentClipCharacter::~ComponentClipCharacter() = default;

bool ComponentClipCharacter::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!node) return false;
  GetPropertyList().Load(*node, GetTypeName());
  SetMovie(movie);
  if (!node->GetChild(NameHash(u"Object"), m_Content)) return false;
  m_Content->SetAside();  // read as each clip is made
  return true;
}

ComponentClip* ComponentClipCharacter::CreateComponentClip(bool smart, bool independentNamespace) {
  // The clip is this call's until it is returned: a load that runs out of memory on the way deletes
  // it with what it has loaded so far.
  auto clip = std::make_unique<ComponentClip>(this, smart, independentNamespace);
  DeserializerNodePtr content = m_Content;
  if (!content) return clip.release();
  clip->Load(content, GetMovie());
  // What the first clip did not read of the content, no clip reads.
  if (!m_ContentNoted) content->NoteUnread();
  m_ContentNoted = true;
  return clip.release();
}

}  // namespace tessel7
