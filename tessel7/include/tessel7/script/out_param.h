// out_param.h - an answer variable handed to the handlers of an event.
// The code that fires a query hook makes one on its stack around a variable of its own (an answer,
// a handled flag) and passes it by value; a handler writes the variable through it, and the firing
// code reads the variable once the firing is over:
//
//   bool handled = false;
//   hook.Fire(node, out_param<bool>(&handled));
//
// A script function receives its slot's copy of the record as a borrowed object of the script
// class of T ("out_param_bool", "out_paramfloat", "out_paramVector3F", "out_paramVector3" here; the
// classes over nodes, items and properties are declared with those types), whose "get", "set" and
// "value" reach the variable. The object is valid only during that call: it holds the call's life,
// which ends when the call returns (detail::LuaCallScope), so a script that keeps it, or a list it
// was put in, cannot reach the firing code's stack later.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Vector3F.h"

struct SwigTypeInfo;

class Vector3;

template <class T>
struct out_param {
  explicit out_param(T* variable) : m_pValue(variable) {}

  T& get() const { return *m_pValue; }
  void set(const T& value) const { *m_pValue = value; }

  T* m_pValue;

  // The script module's type record of out_param<T>; null until it registers its classes.
  static SwigTypeInfo* s_pvSwigType;
};

template <class T>
SwigTypeInfo* out_param<T>::s_pvSwigType = nullptr;

// The records of the script classes of the out-parameters over the engine's own values, one per
// process.
template <>
TESSEL7_API SwigTypeInfo* out_param<bool>::s_pvSwigType;
template <>
TESSEL7_API SwigTypeInfo* out_param<float>::s_pvSwigType;
template <>
TESSEL7_API SwigTypeInfo* out_param<Vector3F>::s_pvSwigType;
template <>
TESSEL7_API SwigTypeInfo* out_param<Vector3>::s_pvSwigType;
