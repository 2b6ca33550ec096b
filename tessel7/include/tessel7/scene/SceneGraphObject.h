// SceneGraphObject.h - an asset that can hold the keyboard focus.
// The focus of a movie is recorded by its Selection (Selection.h), through which every change
// passes. An object takes the focus (AcceptFocus: flag, ancestors told, onFocusIn), loses it
// (NotifyFocusLost: flag cleared, onFocusOut), and hands it on when detached: to the nearest
// ancestor that takes it, else to nobody. Destroying the focused object (or an ancestor of it)
// leaves the movie without a focus, and no event tells of it. The four focus neighbours serve the arrow keys; a plain
// scene-graph object has none (Node.h names them). A key given to the focused object bubbles
// towards the root through ProcessKey until an object handles it. Ancestors are found by type tag.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/FocusMovedDirection.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/KeyboardEvent.h"

namespace tessel7 {

class TESSEL7_API SceneGraphObject : public Asset {
 public:
  SceneGraphObject();
  // The asset part built empty, new focus events without slots, no focus.
  SceneGraphObject(const SceneGraphObject& other);
  ~SceneGraphObject() override;

  bool OnAttached(ObjectContext context) override;
  bool InternalOnDetached() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  // A key for the focused object: passed to the nearest scene-graph ancestor; false without one.
  virtual bool ProcessKey(KeyboardEvent::Value event, Key& key);
  // The nearest ancestor `child` of this object tells that `focused` took the focus.
  virtual void NotifyChildHasFocus(SceneGraphObject* child, SceneGraphObject* focused);
  // A focused descendant is leaving: take the focus, else pass the request on; false when nobody
  // took it.
  virtual bool NotifyChildOrphaningFocus(SceneGraphObject* child, SceneGraphObject* focused);
  virtual void NotifyFocusLost();
  // Asks the movie's selection for the focus; false without a movie or movie clip.
  virtual bool Focus(FocusMovedDirection::Value direction);
  virtual bool Focus();
  virtual bool AcceptsFocus();
  virtual bool AcceptFocus(FocusMovedDirection::Value direction);
  virtual SceneGraphObject* GetLeftFocus();
  virtual SceneGraphObject* GetRightFocus();
  virtual SceneGraphObject* GetUpFocus();
  virtual SceneGraphObject* GetDownFocus();

  bool HasFocus() const { return m_bHasFocus; }
  // The first object along the chain of neighbours in that direction that accepts the focus; null
  // when the chain ends, comes back to this object or runs in a circle without one.
  SceneGraphObject* FindFocusLeft();
  SceneGraphObject* FindFocusRight();
  SceneGraphObject* FindFocusUp();
  SceneGraphObject* FindFocusDown();
  // The nearest ancestor whose type tags hold the name; null for an empty name.
  Asset* FindAncestor(const char16_t* typeName);

  ostrim::detail::ILuaEvent* GetOnFocusIn() { return &m_OnFocusIn; }
  ostrim::detail::ILuaEvent* GetOnFocusOut() { return &m_OnFocusOut; }

  static SwigTypeInfo* s_pvSwigType;

 protected:
  SceneGraphObject* FindSceneGraphAncestor();

 private:
  friend class Selection;
  SceneGraphObject* FindFocus(SceneGraphObject* (SceneGraphObject::*next)());
  // Whether this object or an ancestor is being destroyed.
  bool InDestroyedSubtree();

  ScriptEvent m_OnFocusIn;
  ScriptEvent m_OnFocusOut;
  bool m_bHasFocus = false;
};

}  // namespace tessel7
