// Component.h - a node that places a reusable clip from a library into a scene ("Component").
// A component names a ComponentClipCharacter of a library (its scene element's
// "CharacterReference", or SetComponentClipCharacter) and owns the ComponentClip that the character
// makes: the clip is attached, updated, drawn, played and focused as part of the component, under
// the component's transform, opacity and visibility. "Smart Component" gives the clip a script
// state of its own, "Independent Namespace" a name index of its own. The component itself never
// listens to input (pointer, swipes, gestures); the nodes of its clip do. Its per-update event
// fires after its clip's update. Focus offered to a component that is not "Focusable" goes into
// its clip, and focus inside the clip counts as the component's above it.
//
// Node is a virtual base, so that other node interfaces can be combined with a component over one
// node. Replacing the character detaches and retires the old clip at once and frees it at the next
// safe point (DeferredDelete.h), so a slot of one of its nodes may replace it. Components
// nested inside each other's clips deeper than kMaxNesting levels (a character whose content names
// itself) leave the deeper content out, with a trace, and so does a component whose content would
// make the tree deeper than kMaxDepth. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ComponentClip.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/IVisitor.h"
#include "tessel7/scene/Node.h"

namespace tessel7 {

class TESSEL7_API Component : public virtual Node {
 public:
  static constexpr int kMaxNesting = 16;

  Component();
  Component& operator=(const Component&) = delete;
  ~Component() override;

  static const char16_t* GetType() { return u"Component"; }

  // Asset::Detach on the component's own lists, else on the clip's.
  bool Detach(Asset* child) override;
  bool OnAttached(ObjectContext context) override;
  // The node level, then the clip's update inside it, the per-update event, and the component's
  // own children. The component itself joins no input list.
  void Update(UpdateContext& context) override;
  // The visitor's visit of a component.
  void Visit(IVisitor* visitor) override;
  bool InternalOnDetached() override;
  void DropAttachment() override;
  // The component's retirement takes its clip along.
  void Retire() override;
  // The character reference (required), then the properties and children.
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* focused) override;
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void Render(RenderContext* context) override;
  void PlayAll() override;
  void StopAll() override;
  void SetFrameAll(int frame) override;
  bool HandlesMouse() override { return false; }
  bool HandlesSwipe() override { return false; }
  bool HandlesGesture() override { return false; }

  // The clip, made on first use by the character with the current "Smart Component" and
  // "Independent Namespace"; null (with the assertion "m_ComponentClip.IsInitialized()") without a
  // character.
  MovieClip* GetComponentClip();
  // The clip's script object (empty while the clip is not attached).
  ostrim::SwigScriptObject GetComponentClipLUA();
  // The character; null (with the assertion "IsInitialized()") without one.
  ComponentClipCharacter* GetCharacter() { return m_ComponentClip.Get(); }
  void Play();
  void Stop();

  // Each names the character that makes the clip from now on: the clip made so far goes, and an
  // attached component attaches the new one at once. True when the character was found. The clip
  // made so far goes whatever the result: a name that resolves to nothing leaves the character as
  // it was (an unknown name: the clip is made again from it) or clears it (an empty name, a
  // negative id, a character of another type: no clip at all).
  bool SetComponentClipCharacter(ComponentClipCharacter* character);
  bool SetComponentClipCharacter(const Bstrlib::BString& library, int id);
  bool SetComponentClipCharacter(const Bstrlib::BString& library, const Bstrlib::BString& name);
  // By name in the library of the component's movie clip.
  bool SetComponentClipCharacter(const Bstrlib::BString& name);

  static SwigTypeInfo* s_pvSwigType;

 protected:
  // For copies of derived nodes: a component naming the same character with the same flags. A
  // component owns its clip, so the copy makes its own.
  Component(const Component& other);

 private:
  // After the reference was set: the old clip detached and retired, the one the reference makes now
  // attached when the component is; `resolved` is passed through as the result.
  bool ReplaceClip(bool resolved);
  // Makes and attaches the clip under the component, unless components nest too deep.
  void AttachClip(ObjectContext context);
  // The clip, attached; null when there is none or it is not attached.
  ComponentClip* AttachedClip() const;
  // The character, or null (no assertion).
  const ComponentClipCharacter* CurrentCharacter() const {
    return m_ComponentClip.IsInitialized() ? m_ComponentClip.Get() : nullptr;
  }

  BoolProperty m_SmartComponent;
  BoolProperty m_IndependentNamespace;
  CharacterReference<ComponentClipCharacter> m_ComponentClip;
  std::unique_ptr<ComponentClip> m_pClip;
};

}  // namespace tessel7
