// ScriptModule.h - the album's script module "pictorium_svc", which the host opens in the script
// states of its scenes.
#pragma once

struct lua_State;

constexpr const char16_t* kScriptModuleName = u"pictorium_svc";

// Opens the module in a script state. The module has no content yet: opening it adds nothing.
int luaopen_pictorium_svc(lua_State* state);
