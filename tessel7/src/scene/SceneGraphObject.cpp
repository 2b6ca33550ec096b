// SceneGraphObject.cpp - taking, losing and handing on the keyboard focus.
#include "tessel7/scene/SceneGraphObject.h"

#include <unordered_set>

#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Selection.h"

namespace tessel7 {

// Moves the keyboard focus between scene objects together with the movie's Selection, which knows
// the one focused object. Focus asks the Selection for it, while AcceptFocus and NotifyFocusLost
// keep this object's flag and fire its events. Key presses, focus notices and orphaned focus climb
// from object to ancestor until one deals with them or none is left. The directional searches
// follow neighbour links to the next object willing to take the focus.
SwigTypeInfo* SceneGraphObject::s_pvSwigType = nullptr;

SceneGraphObject::SceneGraphObject() { AddTypeTag(*this, u"SceneGraphObject"); }

// Only the Asset base is copied; nothing declared at this level is taken from the other object.
SceneGraphObject::SceneGraphObject(const SceneGraphObject& other) : Asset(other) {}

SceneGraphObject::~SceneGraphObject() {
  // Runs here because virtual calls still reach this class's overrides; once Asset's destructor
  // runs they no longer do.
  DetachBeforeDestruction();
  if (Movie* movie = GetMovie()) movie->GetSelection()->Forget(this);
  // Outside the movie test, so it also happens for an object that is in no movie.
  Selection::ForgetRefusals(this);
}

bool SceneGraphObject::OnAttached(ObjectContext context) {
  m_bHasFocus = false;
  return Asset::OnAttached(context);
}

bool SceneGraphObject::InternalOnDetached() {
  Movie* movie = GetMovie();
  if (movie != nullptr && movie->GetSelection()->GetFocus() == this) {
    if (InDestroyedSubtree()) {
      // The focus goes with the object (or the subtree) being destroyed: no one is told.
      movie->GetSelection()->Forget(this);
    } else {
      SceneGraphObject* ancestor = FindSceneGraphAncestor();
      // The ancestors are offered the focus while this object still holds it in the Selection.
      const bool taken = ancestor != nullptr && ancestor->NotifyChildOrphaningFocus(this, this);
      // An ancestor may report success although the Selection still points here, so the outcome is
      // checked and the focus cleared if need be.
      if (!taken || movie->GetSelection()->GetFocus() == this)
        movie->GetSelection()->Focus(nullptr, FocusMovedDirection::None);
    }
  }
  // No enclosing clip keeps this object as the child it hands the focus to.
  for (Asset* asset : GetParents())
    if (asset->TypeOf(u"MovieClip")) static_cast<MovieClip*>(asset)->ForgetFocusChild(this);
  m_bHasFocus = false;
  return true;
}

// One object under destruction anywhere in the lineage is enough.
bool SceneGraphObject::InDestroyedSubtree() {
  for (const Asset* asset : Lineage(this))
    if (asset->IsDestroying()) return true;
  return false;
}

ostrim::SwigScriptObject SceneGraphObject::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

Asset* SceneGraphObject::FindAncestor(const char16_t* typeName) {
  const uint32_t hash = NameHash(typeName);
  // A hash of 0 is treated as no type name and matches nothing.
  if (hash == 0) return nullptr;
  for (Asset* asset : GetParents())
    if (asset->TypeOfHash(hash)) return asset;
  return nullptr;
}

SceneGraphObject* SceneGraphObject::FindSceneGraphAncestor() {
  // The cast rests on the type tag: whatever carries "SceneGraphObject" must derive from this
  // class, as the constructor's own tagging ensures.
  return static_cast<SceneGraphObject*>(FindAncestor(u"SceneGraphObject"));
}

// Does nothing with the key itself; past the topmost ancestor the answer is false, meaning
// unhandled.
bool SceneGraphObject::ProcessKey(KeyboardEvent::Value event, Key& key) {
  SceneGraphObject* ancestor = FindSceneGraphAncestor();
  return ancestor != nullptr && ancestor->ProcessKey(event, key);
}

// The child changes at each level while `focused` stays the same: for a button in a panel in a
// clip, the clip is told (panel, button).
void SceneGraphObject::NotifyChildHasFocus(SceneGraphObject*, SceneGraphObject* focused) {
  if (SceneGraphObject* ancestor = FindSceneGraphAncestor()) ancestor->NotifyChildHasFocus(this, focused);
}

// Tries to take the focus itself before asking further up, so the first willing ancestor gets it.
// False means that all of them refused.
bool SceneGraphObject::NotifyChildOrphaningFocus(SceneGraphObject*, SceneGraphObject* focused) {
  if (Focus(FocusMovedDirection::None)) return true;
  SceneGraphObject* ancestor = FindSceneGraphAncestor();
  return ancestor != nullptr && ancestor->NotifyChildOrphaningFocus(this, focused);
}

void SceneGraphObject::NotifyFocusLost() {
  // Cleared before the event, so a handler already sees the object without focus.
  m_bHasFocus = false;
  m_OnFocusOut.Fire(GetScriptObject());
}

bool SceneGraphObject::Focus(FocusMovedDirection::Value direction) {
  Movie* movie = GetMovie();
  // An object outside a clip or a movie cannot be focused.
  if (GetMovieClip() == nullptr || movie == nullptr) return false;
  return movie->GetSelection()->Focus(this, direction);
}

bool SceneGraphObject::Focus() { return Focus(FocusMovedDirection::None); }

bool SceneGraphObject::AcceptsFocus() { return !IsDetaching(); }

// The flag is set and the ancestors are told before the event fires, so a handler finds both done.
// This implementation never refuses.
bool SceneGraphObject::AcceptFocus(FocusMovedDirection::Value) {
  m_bHasFocus = true;
  if (SceneGraphObject* ancestor = FindSceneGraphAncestor()) ancestor->NotifyChildHasFocus(this, this);
  m_OnFocusIn.Fire(GetScriptObject());
  return true;
}

// Null means no neighbour on that side, which ends a search at once.
SceneGraphObject* SceneGraphObject::GetLeftFocus() { return nullptr; }
SceneGraphObject* SceneGraphObject::GetRightFocus() { return nullptr; }
SceneGraphObject* SceneGraphObject::GetUpFocus() { return nullptr; }
SceneGraphObject* SceneGraphObject::GetDownFocus() { return nullptr; }

// Follows one direction's links past objects that refuse the focus: from A with links to B and
// then C, a refusing B leads to C. Coming back to A ends in null, as an object is never its own
// target. For A, B, C and back to B, the second visit to B stops the walk.
SceneGraphObject* SceneGraphObject::FindFocus(SceneGraphObject* (SceneGraphObject::*next)()) {
  std::unordered_set<SceneGraphObject*> visited;
  for (SceneGraphObject* n = (this->*next)(); n != nullptr && n != this; n = (n->*next)()) {
    if (!visited.insert(n).second) return nullptr;  // a circle that does not pass through this object
    if (n->AcceptsFocus()) return n;
  }
  return nullptr;
}

SceneGraphObject* SceneGraphObject::FindFocusLeft() { return FindFocus(&SceneGraphObject::GetLeftFocus); }
SceneGraphObject* SceneGraphObject::FindFocusRight() { return FindFocus(&SceneGraphObject::GetRightFocus); }
SceneGraphObject* SceneGraphObject::FindFocusUp() { return FindFocus(&SceneGraphObject::GetUpFocus); }
SceneGraphObject* SceneGraphObject::FindFocusDown() { return FindFocus(&SceneGraphObject::GetDownFocus); }

}  // namespace tessel7
