// ScriptModule.cpp - the album's module table and its opening.
#include "ScriptModule.h"

#include "tessel7/swig/SwigModuleTable.h"

SwigModuleTable& PictoriumModule() {
  static SwigModuleTable module;
  return module;
}

int luaopen_pictorium_svc(lua_State* state) { return PictoriumModule().Open(state); }
