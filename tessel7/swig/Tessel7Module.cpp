// Tessel7Module.cpp - the engine's script module and its exported entry points.
// luaopen_tessel7 opens it in a state (the platform calls it for every scene state); the binding
// tables of the bind_*.cpp files fill it as the library loads. SwigPushNewObject_tessel7 lets the
// host and other modules push engine objects as typed script objects.
#include "Tessel7Module.h"

#include "tessel7/luaopen_tessel7.h"

SwigModuleTable& Tessel7Module() {
  static SwigModuleTable module;
  return module;
}

extern "C" {

TESSEL7_API int luaopen_tessel7(lua_State* L) { return Tessel7Module().Open(L); }

TESSEL7_API SwigObject* SwigPushNewObject_tessel7(lua_State* L, void* pointer, SwigTypeInfo* type, int own) {
  return SwigPushObject(L, pointer, type, own, nullptr, nullptr);
}

}  // extern "C"
