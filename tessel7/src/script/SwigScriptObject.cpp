// SwigScriptObject.cpp - pushing engine objects through the binding runtime.
#include "tessel7/SwigScriptObject.h"

#include "tessel7/swig/SwigRuntime.h"
#include "luart/globals.h"

namespace ostrim {

void SwigScriptObject::Push(lua_State* L) const {
  if (!life)
    SwigPushObject(L, object, type, owns, nullptr, nullptr);
  else if (!*life)
    lua_pushnil(L);
  else
    SwigPushLiving(L, object, type, owns, life.get());
}

void SwigScriptObject::SetGlobal(lua_State* L, const char16_t* name) const {
  Push(L);
  luart::SetGlobal(L, name);
}

}  // namespace ostrim
