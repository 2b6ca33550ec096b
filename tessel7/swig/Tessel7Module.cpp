// Tessel7Module.cpp - the engine's script module and its exported entry points.
// luaopen_tessel7 opens it in a state (the platform calls it for every scene state); the binding
// tables of the bind_*.cpp files fill it as the library loads. SwigPushNewObject_tessel7 lets the
// host and other modules push engine objects as typed script objects.
#include "Tessel7Module.h"

#include "tessel7/luaopen_tessel7.h"
#include "tessel7/swig/SwigReference.h"

SwigModuleTable& Tessel7Module() {
  static SwigModuleTable module;
  return module;
}

std::string Tessel7ScriptReference() {
  lua_State* L = luaL_newstate();
  if (!L) return std::string();
  luaopen_tessel7(L);
  std::string reference = SwigReference::Write(
      Tessel7Module(), "The script module \"tessel7\"",
      "Every scene script state has this module open: its classes, module functions and constants are\n"
      "globals. This file is written from the module's binding tables by the build (`cmake --build build\n"
      "--target script-api-reference`); a test fails when it differs from what the module holds. "
      "[scripting.md](scripting.md)\nsays how scripts use it and what the words below mean.\n");
  lua_close(L);
  return reference;
}

extern "C" {

TESSEL7_API int luaopen_tessel7(lua_State* L) { return Tessel7Module().Open(L); }

TESSEL7_API SwigObject* SwigPushNewObject_tessel7(lua_State* L, void* pointer, SwigTypeInfo* type, int own) {
  return SwigPushObject(L, pointer, type, own, nullptr, nullptr);
}

}  // extern "C"
