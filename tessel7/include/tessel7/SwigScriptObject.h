// SwigScriptObject.h - an engine object as the script bindings push it.
// {type record of the object's class, object, owns flag}: engine classes build one from their
// static type record (null until the script module has registered its classes) and hand it to a
// script. Without a type record, or without an object, the push gives nil.
#pragma once

#include <lua.hpp>

#include "tessel7/Export.h"

struct SwigTypeInfo;

namespace ostrim {

struct TESSEL7_API SwigScriptObject {
  SwigTypeInfo* type = nullptr;
  void* object = nullptr;
  int owns = 0;  // whether the script takes ownership

  // Pushes exactly one value: the object typed by its record, or nil.
  void Push(lua_State* L) const;
  // Sets the global `name` of the state to the object (raw set).
  void SetGlobal(lua_State* L, const char16_t* name) const;
};

}  // namespace ostrim
