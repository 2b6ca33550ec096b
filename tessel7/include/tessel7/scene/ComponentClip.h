// ComponentClip.h - the clip of a component: a movie clip built from a component character's
// content ("ComponentClip").
// The clip holds a counted reference to the character that made it, and through it the character's
// movie (its "own" movie, which may be another scene file's library movie): names of characters
// used inside the content resolve in that movie's library, and a clip with its own script state
// hands that state to the own movie's hosts. A smart clip takes a script state of its own when
// attached (scene globals are not visible to it); a smart clip, or one with an independent name
// index, registers its content's names in an index of its own. Attached into another movie, the
// clip's movie links the own movie's language table, so strings the attaching movie lacks are
// found there. A component's clip belongs to its component, attached or not: nothing else holds it,
// and it counts as the component's child (Above), so no attachment makes the component an ancestor of
// itself through its content. UI thread only.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/MovieClip.h"

namespace tessel7 {

class TESSEL7_API ComponentClip : public MovieClip {
 public:
  // A clip of no character, with both flags clear (as scripts make one).
  ComponentClip();
  // The character's clip; its content is loaded by the character (CreateComponentClip).
  ComponentClip(ComponentClipCharacter* character, bool smart, bool independentNamespace);
  ~ComponentClip() override;

  static const char16_t* GetType() { return u"ComponentClip"; }

  bool OnAttached(ObjectContext context) override;
  // The component the clip belongs to, while it does; else as any asset.
  Asset* Above() const override;
  // The library of the own movie (without a character: the clip's movie's).
  Library* GetLibrary() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // Fires the own movie's OnConnectExternalLuaBindings (without a character: the context movie's).
  void ConnectExternalLuaBindings(ObjectContext& context) override;

  ComponentClipCharacter* GetCharacter() const { return m_pCharacter.get(); }
  // The movie of the character; null without one.
  Movie* GetOwnMovie() const;
  // The component that owns the clip, or null (a clip a script made, or one its component let go).
  void SetComponent(Asset* component) { m_pComponent = component; }
  Asset* GetComponent() const { return m_pComponent; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  // Only its component holds a component's clip.
  bool MayBeHeldBy(const Asset* parent) const override;

  boost::intrusive_ptr<ComponentClipCharacter> m_pCharacter;
  Asset* m_pComponent = nullptr;  // the owner, which lets go of the clip before it goes
  bool m_bSmart = false;
  bool m_bIndependentNamespace = false;
};

}  // namespace tessel7
