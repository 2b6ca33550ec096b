// LuaBind.h - the engine globals every script state receives.
// "trace" (writes its last argument, a string or number, as a raw trace line of the script's own), "debugbreak" (an
// assertion report; the program goes on), "quit" (ends the process with 1337), "MakeTexturePath"
// (path, extension: the texture file name, or nothing when it can't be made), and the strings
// "_tessel7_environment" = "player" and "_config_os" = "windowsmobile".
#pragma once

#include "tessel7/script/LuaContext.h"

class LuaBind {
 public:
  static void SetGlobals(LuaContext* context);

 private:
  static int Trace(lua_State* L);
  static int DebugBreak(lua_State* L);
  static int Quit(lua_State* L);
  static int MakeTexturePath(lua_State* L);
};
