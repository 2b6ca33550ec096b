// loader.h - script files and chunks.
// Scripts load as text only: UTF-16 little-endian text with its byte-order mark (FF FE), or plain
// UTF-8 (ASCII) text, with or without a UTF-8 byte-order mark. Precompiled chunks are refused
// wherever they come from (a file, a scene's script, loadstring or load): Lua 5.1 does not check
// bytecode, and a crafted chunk can read and write any memory. One is recognised to say so: the
// 8-byte signature ESC "Lua" written as UTF-16 units (1B 00 4C 00 75 00 61 00), or text beginning
// with ESC, as Lua's own bytecode does. Anything else is refused too: big-endian UTF-16, text with
// NUL bytes.
// Every script file a state opens (loadfile, dofile, require) is read through the platform's file
// layer, so device paths and the read-open redirect apply. package.path holds device paths
// ("\Scripts\?.lua"); a module name's dots become backslashes. No script reaches a C library:
// package.loadlib, package.cpath and require's C searchers are removed.
#pragma once

#include <cstddef>
#include <string_view>

#include <lua.hpp>

#include "luart/export.h"

namespace luart {

enum class ScriptForm { Text, Utf16Text, Precompiled, Invalid };

// The form of a script file's bytes. Empty bytes are (empty) text.
LUART_API ScriptForm DetectScriptForm(const void* data, size_t size);

// The following compile without running, as lua_load does: on success the chunk's function is on
// top of the stack and the result is 0; on failure an error message is there instead and the
// result is LUA_ERRSYNTAX, LUA_ERRMEM or (LoadFile only) LUA_ERRFILE. A chunk name beginning with
// "@" names a file, as with lua_load. Compiling looks at the clock of the timed call it runs in
// (limits.h) every so many bytes: once that call's time is spent, the result is LUA_ERRRUN with
// the error that stops the call (which its next instruction raises again).

// Compiles the bytes of a script file of either text form; a precompiled chunk or an invalid form
// is a syntax error.
LUART_API int LoadScript(lua_State* L, const void* data, size_t size, const char* chunkName);
// Compiles UTF-8 script text; text beginning with ESC (bytecode) is refused.
LUART_API int LoadText(lua_State* L, std::string_view text, const char* chunkName);
// Compiles UTF-16 script text (no byte-order mark), as LoadText.
LUART_API int LoadUtf16Text(lua_State* L, std::u16string_view text, const char* chunkName);
// Reads a script file through the platform's file layer and compiles it, named "@" + its path.
LUART_API int LoadFile(lua_State* L, std::u16string_view devicePath);

// Puts the loaders into a state whose base and package libraries are open: "loadfile" and
// "dofile" over LoadFile, the Lua-file searcher of "require" (package.loaders[2]) searching
// package.path through the file layer, and "loadstring" and "load" over LoadText (load's reader
// pieces are checked as they come). package.path becomes "\?.lua"; package.cpath becomes empty,
// so no host library is loaded as a module. NewState calls it. A lua_CFunction; returns 0.
LUART_API int OpenLoaders(lua_State* L);

}  // namespace luart
