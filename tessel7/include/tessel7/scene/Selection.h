// Selection.h - the keyboard focus of a movie.
// One per movie (scripts see it as the global "Selection"): it records the focused object and
// fires "onFocusChange" with the object losing the focus, the object gaining it (each the empty
// script object when absent) and a cancel flag that a slot may set to veto the change. Every focus
// change goes through Focus. A request that keeps failing for the same object before any success
// (a parent handing the focus to a child that refuses it and hands it back) is cut off at the
// second request for that object, traced as a cyclic focus problem and reported as handled. The
// focused object is held weakly: one that a script deletes (attached or not) is focused no more. The
// record of refusals is process-wide, compares objects only by address and forgets an object when
// it is destroyed. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/scene/FocusMovedDirection.h"
#include "tessel7/script/event.h"
#include "tessel7/script/out_param.h"
#include "tessel7/script/SwigScriptObject.h"

struct SwigTypeInfo;

namespace tessel7 {

class SceneGraphObject;

class TESSEL7_API Selection {
 public:
  using FocusChangeEvent =
      ostrim::event<void (*)(ostrim::SwigScriptObject, ostrim::SwigScriptObject, out_param<bool>)>;

  Selection();
  ~Selection();
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  // Moves the focus to `target` (null: to nobody). True when the target has or takes the focus, or
  // the request was cut off as cyclic.
  bool Focus(SceneGraphObject* target, FocusMovedDirection::Value direction);
  SceneGraphObject* GetFocus() const { return m_Focused.get(); }
  // For an object being destroyed: no longer focused, without any event.
  void Forget(SceneGraphObject* object);
  // Removes a destroyed object from the process-wide record of refusals; allocates nothing.
  static void ForgetRefusals(SceneGraphObject* object) noexcept;

  ostrim::detail::ILuaEvent* GetOnFocusChange() { return &onFocusChange; }

  FocusChangeEvent onFocusChange;

  static SwigTypeInfo* s_pvSwigType;

 private:
  ostrim::WeakLink<SceneGraphObject> m_Focused;
};

}  // namespace tessel7
