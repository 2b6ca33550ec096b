// loader.h - script files and chunks.
// A script comes in one of three forms: UTF-16 little-endian text with its byte-order mark
// (FF FE); a precompiled chunk, which is the 8-byte signature ESC "Lua" written as UTF-16 units
// (1B 00 4C 00 75 00 61 00) followed by Lua 5.1 bytecode as luac5.1 writes it; or plain UTF-8
// (ASCII) text, with or without a UTF-8 byte-order mark. Anything else is refused: big-endian
// UTF-16, bare bytecode without the signature, text with NUL bytes.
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
// "@" names a file, as with lua_load.

// Compiles the bytes of a script file of any form; an invalid form is a syntax error.
LUART_API int LoadScript(lua_State* L, const void* data, size_t size, const char* chunkName);
// Compiles UTF-16 script text (no byte-order mark).
LUART_API int LoadUtf16Text(lua_State* L, std::u16string_view text, const char* chunkName);
// Reads a script file through the platform's file layer and compiles it, named "@" + its path.
LUART_API int LoadFile(lua_State* L, std::u16string_view devicePath);

// Puts the file loaders into a state whose base and package libraries are open: "loadfile" and
// "dofile" over LoadFile, and the Lua-file searcher of "require" (package.loaders[2]) searching
// package.path through the file layer. package.path becomes "\?.lua"; package.cpath becomes
// empty, so no host library is loaded as a module. NewState calls it. A lua_CFunction; returns 0.
LUART_API int OpenFileLoaders(lua_State* L);

}  // namespace luart
