// Selection.cpp - moving the focus, with its veto and its guard against cyclic requests.
#include "tessel7/scene/Selection.h"

#include <unordered_set>

#include "tessel7/foundation/Debug.h"
#include "tessel7/scene/SceneGraphObject.h"

namespace tessel7 {

namespace {

// Objects whose focus request failed since the last successful change, shared by all movies: made by
// the first refusal (an object's destruction, which forgets it, must not be what makes it) and never
// destroyed, as objects may go after the library's statics. UI thread only.
std::unordered_set<SceneGraphObject*>* g_refused = nullptr;

std::unordered_set<SceneGraphObject*>& Refused() {
  if (g_refused == nullptr) g_refused = new std::unordered_set<SceneGraphObject*>();
  return *g_refused;
}

ostrim::SwigScriptObject ScriptObjectOf(SceneGraphObject* object) {
  return object != nullptr ? object->GetScriptObject() : ostrim::SwigScriptObject();
}

}  // namespace

SwigTypeInfo* Selection::s_pvSwigType = nullptr;

Selection::Selection() = default;
Selection::~Selection() = default;

bool Selection::Focus(SceneGraphObject* target, FocusMovedDirection::Value direction) {
  if (target != nullptr && (target == GetFocus() || target->HasFocus())) return true;
  SceneGraphObject* old = GetFocus();
  bool result = false;
  if (target == nullptr || target->AcceptsFocus()) {
    bool cancel = false;
    if (old != nullptr || target != nullptr)
      onFocusChange.Fire(ScriptObjectOf(old), ScriptObjectOf(target), out_param<bool>(&cancel));
    // The slots may have retired either object: neither is freed before this call returns.
    if (old != nullptr && old->LifeEnded()) old = nullptr;
    if (target != nullptr && target->LifeEnded()) target = nullptr;
    if (!cancel) {
      m_Focused = ostrim::WeakLink<SceneGraphObject>(target);
      if (old != nullptr && old->HasFocus()) old->NotifyFocusLost();
      if (target != nullptr) result = target->AcceptFocus(direction);
    }
  }
  if (result) {
    if (g_refused != nullptr) g_refused->clear();
    return true;
  }
  if (target == nullptr) return false;
  if (!Refused().insert(target).second) {
    const Bstrlib::BString name = target->GetInstanceName();
    if (name.length() == 0)
      Debug::Trace(u"orvantamain - There is cyclic focus problem. Name is [[Empty]]\n");
    else
      Debug::Trace(u"orvantamain - There is cyclic focus problem. Name is %s\n", name.CStr());
    return true;
  }
  return false;
}

void Selection::Forget(SceneGraphObject* object) {
  if (GetFocus() == object) m_Focused = {};
}

void Selection::ForgetRefusals(SceneGraphObject* object) noexcept {
  if (g_refused != nullptr) g_refused->erase(object);
}

}  // namespace tessel7
