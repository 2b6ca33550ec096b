// ScriptModule.cpp - opening the album's script module.
#include "ScriptModule.h"

int luaopen_pictorium_svc(lua_State*) { return 0; }
