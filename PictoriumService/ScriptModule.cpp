// ScriptModule.cpp - the album's module table and its opening.
#include "ScriptModule.h"

#include "platform/library.h"
#include "tessel7/bindings/SwigModuleTable.h"

SwigModuleTable& PictoriumModule() {
  static SwigModuleTable module;
  return module;
}

int luaopen_pictorium_svc(lua_State* state) {
  // Once opened, the module is linked into the engine's process-wide ring of modules, and the
  // engine's type records and cast lists point into this library: it must never be unloaded.
  static const bool kept = platform::library::KeepLoaded(reinterpret_cast<const void*>(&luaopen_pictorium_svc));
  (void)kept;
  return PictoriumModule().Open(state);
}
