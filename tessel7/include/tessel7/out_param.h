// out_param.h - an out-parameter of an event: one pointer to a variable of the code that fires it.
// The firing code makes one on its stack and passes it by value; slots read and write the variable
// through it while they run. A script slot hands its function a holder made from its own copy of
// the record (script classes "out_param_bool", "out_paramfloat", "out_paramVector3F", ...): when
// that copy goes, at the end of the call, the holder lets go of the variable, and a script that kept
// it gets a script error from get and set instead of writing into a frame that is gone.
#pragma once

#include <stdexcept>

#include <lua.hpp>

#include "tessel7/Export.h"
#include "tessel7/LuaArgument.h"
#include "tessel7/swig/SwigRuntime.h"

namespace ostrim {

template <class T>
class TESSEL7_API out_param {
 public:
  explicit out_param(T* variable) : m_variable(variable) {}
  // A copy designates the same variable; it has no holder of its own yet.
  out_param(const out_param& other) : m_variable(other.m_variable) {}
  out_param& operator=(const out_param&) = delete;
  ~out_param() { Detach(); }

  T* variable() const { return m_variable; }
  // Through a holder whose call has returned: std::logic_error.
  const T& get() const { return *Checked(); }
  void set(const T& value) { *Checked() = value; }

  // A holder of the same variable for a script, valid as long as this record lives (a holder made
  // before from this record lets go of it). Deleted by the script object that holds it.
  out_param* MakeHolder() const {
    Detach();
    auto* holder = new out_param(m_variable);
    holder->m_source = this;
    m_holder = holder;
    return holder;
  }

  // The script class of holders, set when the script module is opened (holders are pushed as
  // themselves, not as borrowed engine objects).
  static inline SwigTypeInfo* s_pvHolderType = nullptr;

 private:
  T* Checked() const {
    if (!m_variable) throw std::logic_error("out_param used after the call that handed it out");
    return m_variable;
  }
  void Detach() const {
    if (m_holder) {
      m_holder->m_variable = nullptr;
      m_holder->m_source = nullptr;
      m_holder = nullptr;
    }
    if (m_source) {
      m_source->m_holder = nullptr;
      m_source = nullptr;
    }
  }

  T* m_variable;
  mutable out_param* m_holder = nullptr;        // the script's holder made from this record
  mutable const out_param* m_source = nullptr;  // for a holder: the record it was made from
};

// A script slot's out-parameter: a holder owned by its script object, nil while the class is not
// registered.
template <class T>
struct LuaArgument<out_param<T>> {
  static int Push(lua_State* L, const out_param<T>& param) {
    if (!out_param<T>::s_pvHolderType) {
      lua_pushnil(L);
      return 1;
    }
    out_param<T>* holder = param.MakeHolder();
    SwigPushObject(L, holder, out_param<T>::s_pvHolderType, 1, [](void* h) { delete static_cast<out_param<T>*>(h); },
                   holder);
    return 1;
  }
};

}  // namespace ostrim
