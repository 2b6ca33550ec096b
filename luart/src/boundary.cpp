// boundary.cpp - UTF-16 and 16.16 crossings between the engine and scripts, and the string hash.
// A string's crossing counts its bytes on the clock of the call it is made for.
#include "luart/boundary.h"

#include <cmath>
#include <limits>

#include "StateData.h"
#include "platform/text.h"

namespace {

// Calls use(text) with the text of the string or number at `index` and returns true; false for
// other values. A number is converted on a copy: converting the slot itself would upset a
// traversal with lua_next. The text's bytes count on the clock of the call running (ChargeWork):
// `use` passes over them.
template <class Use>
bool WithText(lua_State* L, int index, Use&& use) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  lua_pushvalue(L, index);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  luart::detail::ChargeSteps(L, luart::detail::DataOf(L), luart::detail::ByteSteps(length));
  use(std::string_view(text, length));
  lua_pop(L, 1);
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

template <class Units>
uint32_t Djb2(const Units& units) {
  uint32_t hash = 5381;
  for (auto unit : units) hash = hash * 33 + static_cast<uint32_t>(unit);  // ASCII or UTF-16: no sign
  return hash;
}

template <class T>
T SaturatedFloor(double value) {
  if (std::isnan(value)) return 0;
  value = std::floor(value);
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace

extern "C" uint32_t lua_tostringhash(lua_State* L, int index) {
  uint32_t hash = 0;
  WithText(L, index, [&](std::string_view text) {
    if (text.empty()) return;
    // ASCII text has the same units in UTF-8 and UTF-16.
    hash = IsAscii(text) ? Djb2(text) : Djb2(platform::Utf8ToUtf16(text));
  });
  return hash & 0x7FFFFFFF;
}

namespace luart {

void PushUtf16(lua_State* L, std::u16string_view text) {
  detail::ChargeSteps(L, detail::DataOf(L), detail::ByteSteps(text.size() * sizeof(char16_t)));
  const std::string utf8 = platform::Utf16ToUtf8(text);
  lua_pushlstring(L, utf8.data(), utf8.size());
}

void PushUtf16(lua_State* L, const char16_t* text) {
  if (text)
    PushUtf16(L, std::u16string_view(text));
  else
    lua_pushnil(L);
}

std::optional<std::u16string> ToUtf16(lua_State* L, int index) {
  std::optional<std::u16string> result;
  WithText(L, index, [&](std::string_view text) { result = platform::Utf8ToUtf16(text); });
  return result;
}

void PushFixed(lua_State* L, int32_t value) { lua_pushnumber(L, value / 65536.0); }

int32_t ToFixed(lua_State* L, int index) { return SaturatedFloor<int32_t>(lua_tonumber(L, index) * 65536.0); }

int32_t ToInteger(lua_State* L, int index) { return SaturatedFloor<int32_t>(lua_tonumber(L, index)); }

uint32_t ToUnsigned(lua_State* L, int index) { return SaturatedFloor<uint32_t>(lua_tonumber(L, index)); }

}  // namespace luart
