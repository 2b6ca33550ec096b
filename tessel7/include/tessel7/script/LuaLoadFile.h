// LuaLoadFile.h - loads a script file into a state, without running it.
// Accepts UTF-16 little-endian text that begins with its byte-order mark (FF FE). A precompiled
// chunk (the UTF-16 signature ESC "Lua", then bytecode) goes to the runtime as it is, which loads
// text only and refuses it as a compile error; anything else is refused here.
// File contents are kept in a process-wide cache by upper-cased path (up to 1.5 MB in all, a single
// larger file alone), so each script is read from storage once: a file changed on disk after its
// first load is served from the cache until the size limit drops it. Paths longer than 259 units
// are refused. Failures are traced and return false with nothing left on the stack; on success the
// compiled chunk is on top of the stack, named after the path. UI thread only.
#pragma once

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

TESSEL7_API bool LuaLoadFile(lua_State* L, const char16_t* path);
