// boundary.h - values crossing between the engine and scripts.
// Strings are UTF-8 inside scripts and UTF-16 in the engine, converted at every crossing. Numbers
// are Lua numbers (double) in scripts and 16.16 fixed point in the engine: engine to script
// v / 65536; script to engine saturated to the 32-bit range, NaN reading 0. Numbers read as
// integers (fixed or plain) are floored, as a 16.16 shift floors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "luart/export.h"

extern "C" {

// The name hash of the UTF-16 form of the string (or number) at `index`: djb2 over the UTF-16
// code units (start 5381, h = h * 33 + unit, modulo 2^32), bit 31 cleared; 0 for the empty string
// and for a value that is neither string nor number.
LUART_API uint32_t lua_tostringhash(lua_State* L, int index);

}  // extern "C"

namespace luart {

LUART_API void PushUtf16(lua_State* L, std::u16string_view text);
// A null text pushes nil.
LUART_API void PushUtf16(lua_State* L, const char16_t* text);
// The UTF-16 form of the string or number at `index` (the stack is left as it was); nothing for
// other values.
LUART_API std::optional<std::u16string> ToUtf16(lua_State* L, int index);

// Pushes a 16.16 fixed-point value as the number value / 65536.
LUART_API void PushFixed(lua_State* L, int32_t value);
// The number at `index` as 16.16 fixed point: floor(number * 65536), saturated to the int32
// range; NaN and values that are neither numbers nor numeric strings read 0.
LUART_API int32_t ToFixed(lua_State* L, int index);
// The number at `index` floored and saturated to the int32 (uint32) range; NaN and values that are
// neither numbers nor numeric strings read 0.
LUART_API int32_t ToInteger(lua_State* L, int index);
LUART_API uint32_t ToUnsigned(lua_State* L, int index);

}  // namespace luart
