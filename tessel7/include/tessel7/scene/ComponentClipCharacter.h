// ComponentClipCharacter.h - the character of a component: the scene-file element ("Object") from
// which each component that names the character builds its clip.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BaseCharacter.h"

namespace tessel7 {

class ComponentClip;

class TESSEL7_API ComponentClipCharacter : public BaseCharacter {
 public:
  ComponentClipCharacter();
  ~ComponentClipCharacter() override;

  static const char16_t* GetType() { return u"ComponentClipCharacter"; }

  // The properties, the movie, and the child element "Object" as the content; false without one.
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  // Empty until loaded.
  const DeserializerNodePtr& GetContent() const { return m_Content; }
  // A new clip of the content, loaded against the character's movie; the caller owns it. A
  // character without content gives an empty clip.
  virtual ComponentClip* CreateComponentClip(bool smart, bool independentNamespace);

 private:
  DeserializerNodePtr m_Content;
  bool m_ContentNoted = false;  // what the content holds that no clip reads, named at the first clip
};

}  // namespace tessel7
