// SwigScriptObject.h - an engine object as the script bindings push it.
// {type record of the object's class, object, owns flag}: engine classes build one from their
// static type record (null until the script module has registered its classes) and hand it to a
// script. Without a type record, or without an object, the push gives nil. One that is kept past
// the moment it was made (an item of a list handed to a script) holds the object's life as well,
// and pushes nil once the object has gone.
#pragma once

#include <utility>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"

struct SwigTypeInfo;

namespace ostrim {

struct TESSEL7_API SwigScriptObject {
  SwigScriptObject() = default;
  SwigScriptObject(SwigTypeInfo* type, void* object, int owns = 0, LifeRef life = LifeRef())
      : type(type), object(object), owns(owns), life(std::move(life)) {}

  SwigTypeInfo* type = nullptr;
  void* object = nullptr;
  int owns = 0;  // whether the script takes ownership
  LifeRef life;  // when set, the object's life

  // Pushes exactly one value: the object typed by its record, or nil.
  void Push(lua_State* L) const;
  // Sets the global `name` of the state to the object (raw set), under protection: when the pushes
  // fail (no script memory left) the global stays as it was and the failure is traced.
  void SetGlobal(lua_State* L, const char16_t* name) const;
};

}  // namespace ostrim
