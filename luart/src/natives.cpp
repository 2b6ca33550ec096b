// natives.cpp - string.rep, table.sort, concat, insert, remove, maxn, foreach and foreachi as Lua 5.1
// has them, counting their work as native steps; the stock functions whose work is a pass over
// their string arguments, wrapped to count it; collectgarbage, looking at the clock before a
// collection and bounding the collector's steps.
#include "natives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "StateData.h"
#include "luart/limits.h"

namespace luart::detail {
namespace {

// How much string.rep copies between two counts of its steps.
constexpr size_t kRepPieceBytes = size_t(1) << 20;
// A result of string.rep up to this size is built on the native stack.
constexpr size_t kRepOnStackBytes = 256;

// Fills out[0..size) with s (`length` bytes, not 0) again and again: the string itself, then by
// doubling the whole repetitions already there, piece by piece, each piece counted.
void Repeat(lua_State* L, StateData* data, const char* s, size_t length, char* out, size_t size) {
  for (size_t built = 0; built < size;) {
    const size_t whole = built / length * length;
    const char* from = built < length ? s + built : out + built - whole;
    const size_t piece = std::min({built < length ? length - built : whole, size - built, kRepPieceBytes});
    std::memcpy(out + built, from, piece);
    built += piece;
    CountSteps(L, data, ByteSteps(piece));
  }
}

// string.rep (s, n): s n times.
int Rep(lua_State* L) {
  size_t length = 0;
  const char* s = luaL_checklstring(L, 1, &length);
  const int n = luaL_checkint(L, 2);
  if (n <= 0 || length == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  StateData* data = DataOf(L);
  const auto count = static_cast<size_t>(n);
  // A size past what the states may hold at all is asked for as one past it: refused alike.
  const size_t limit = MemoryLimit();
  const size_t refused = limit == SIZE_MAX ? SIZE_MAX : limit + 1;
  const size_t size = length > refused / count ? refused : length * count;
  char small[kRepOnStackBytes];
  // The allocator refuses a block that does not fit ("not enough memory") before anything is built.
  char* out = size <= sizeof small ? small : static_cast<char*>(lua_newuserdata(L, size));
  Repeat(L, data, s, length, out, size);
  CountSteps(L, data, ByteSteps(size));  // the string made of it
  lua_pushlstring(L, out, size);
  return 1;
}

// The steps of lua_lessthan of the values at `a` and `b`: one, and for two strings the bytes of the
// shorter, which it may scan to find where they differ.
uint64_t ComparisonSteps(lua_State* L, int a, int b) {
  if (lua_type(L, a) != LUA_TSTRING || lua_type(L, b) != LUA_TSTRING) return 1;
  return ByteSteps(std::min(lua_objlen(L, a), lua_objlen(L, b)));
}

// Whether the value at `a` goes before the one at `b` (indices from the top): the order function's
// answer (argument 2), else lua_lessthan's. Each is a step, and a comparison of strings their bytes.
bool SortsBefore(lua_State* L, StateData* data, int a, int b) {
  if (lua_isnil(L, 2)) {
    CountSteps(L, data, ComparisonSteps(L, a, b));
    return lua_lessthan(L, a, b);
  }
  CountSteps(L, data, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a - 1);  // past the function
  lua_pushvalue(L, b - 2);  // past the function and a
  lua_call(L, 2, 1);
  const bool before = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return before;
}

// Sets t[i] to the value on top, then t[j] to the one below it.
void SetBoth(lua_State* L, int i, int j) {
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

// Lua 5.1's quicksort of t[low..high] (t at 1, the order function at 2), comparison for comparison.
void SortRange(lua_State* L, StateData* data, int low, int high) {
  while (low < high) {  // the larger part goes round again
    // Sort t[low], t[middle] and t[high].
    lua_rawgeti(L, 1, low);
    lua_rawgeti(L, 1, high);
    if (SortsBefore(L, data, -1, -2))
      SetBoth(L, low, high);
    else
      lua_pop(L, 2);
    if (high - low == 1) break;
    int i = low + (high - low) / 2;
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, low);
    if (SortsBefore(L, data, -2, -1)) {
      SetBoth(L, i, low);
    } else {
      lua_pop(L, 1);
      lua_rawgeti(L, 1, high);
      if (SortsBefore(L, data, -1, -2))
        SetBoth(L, i, high);
      else
        lua_pop(L, 2);
    }
    if (high - low == 2) break;
    // The pivot t[middle] goes to high - 1; t[low] <= pivot <= t[high].
    lua_rawgeti(L, 1, i);
    lua_pushvalue(L, -1);
    lua_rawgeti(L, 1, high - 1);
    SetBoth(L, i, high - 1);
    i = low;
    int j = high - 1;
    for (;;) {  // t[low..i] <= pivot <= t[j..high]
      while (lua_rawgeti(L, 1, ++i), SortsBefore(L, data, -1, -2)) {
        if (i > high) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      while (lua_rawgeti(L, 1, --j), SortsBefore(L, data, -3, -1)) {
        if (j < low) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 3);  // the pivot, t[i] and t[j]
        break;
      }
      SetBoth(L, i, j);
    }
    lua_rawgeti(L, 1, high - 1);
    lua_rawgeti(L, 1, i);
    SetBoth(L, high - 1, i);
    // The smaller part is sorted inside, the larger one goes round again.
    if (i - low < high - i) {
      j = low;
      i = i - 1;
      low = i + 2;
    } else {
      j = i + 1;
      i = high;
      high = j - 2;
    }
    SortRange(L, data, j, i);
  }
}

// The length of the table argument `index` (checked to be one).
int TableLength(lua_State* L, int index) {
  luaL_checktype(L, index, LUA_TTABLE);
  return luaL_getn(L, index);
}

// table.sort (t [, comp]).
int Sort(lua_State* L) {
  const int n = TableLength(L, 1);
  luaL_checkstack(L, 40, "");  // what the sort's recursion pushes at most
  if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  SortRange(L, DataOf(L), 1, n);
  return 0;
}

// Adds t[i] (t at 1) to the buffer: a string or a number, else an error.
void AddField(lua_State* L, luaL_Buffer* buffer, StateData* data, int i) {
  lua_rawgeti(L, 1, i);
  if (!lua_isstring(L, -1))
    luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
  CountSteps(L, data, ByteSteps(lua_objlen(L, -1)));
  luaL_addvalue(buffer);
}

// table.concat (t [, sep [, i [, j]]]).
int Concat(lua_State* L) {
  size_t separatorLength = 0;
  const char* separator = luaL_optlstring(L, 2, "", &separatorLength);
  luaL_checktype(L, 1, LUA_TTABLE);
  int i = luaL_optint(L, 3, 1);
  const int last = luaL_opt(L, luaL_checkint, 4, luaL_getn(L, 1));
  StateData* data = DataOf(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (; i < last; ++i) {
    AddField(L, &buffer, data, i);
    CountSteps(L, data, ByteSteps(separatorLength));
    luaL_addlstring(&buffer, separator, separatorLength);
  }
  if (i == last) AddField(L, &buffer, data, i);
  luaL_pushresult(&buffer);
  return 1;
}

// table.insert (t, [pos,] v).
int Insert(lua_State* L) {
  int end = TableLength(L, 1) + 1;  // the first empty place
  int pos = end;
  switch (lua_gettop(L)) {
    case 2:
      break;
    case 3: {
      pos = luaL_checkint(L, 2);
      if (pos > end) end = pos;
      StateData* data = DataOf(L);
      for (int64_t i = end; i > pos; --i) {  // move t[pos..end - 1] up
        CountSteps(L, data, 1);
        lua_rawgeti(L, 1, static_cast<int>(i - 1));
        lua_rawseti(L, 1, static_cast<int>(i));
      }
      break;
    }
    default:
      return luaL_error(L, "wrong number of arguments to 'insert'");
  }
  lua_rawseti(L, 1, pos);
  return 0;
}

// table.remove (t [, pos]): t[pos], the ones above it moved down.
int Remove(lua_State* L) {
  const int end = TableLength(L, 1);
  int pos = luaL_optint(L, 2, end);
  if (pos < 1 || pos > end) return 0;
  lua_rawgeti(L, 1, pos);
  StateData* data = DataOf(L);
  for (; pos < end; ++pos) {
    CountSteps(L, data, 1);
    lua_rawgeti(L, 1, pos + 1);
    lua_rawseti(L, 1, pos);
  }
  lua_pushnil(L);
  lua_rawseti(L, 1, end);
  return 1;
}

// table.maxn (t): the largest positive number key, or 0.
int MaxN(lua_State* L) {
  lua_Number most = 0;
  luaL_checktype(L, 1, LUA_TTABLE);
  StateData* data = DataOf(L);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    CountSteps(L, data, 1);
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TNUMBER) most = std::max(most, lua_tonumber(L, -1));
  }
  lua_pushnumber(L, most);
  return 1;
}

// table.foreach (t, f): f(k, v) for each pair until one gives a value other than nil, which is
// returned.
int ForEach(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  StateData* data = DataOf(L);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    CountSteps(L, data, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
  }
  return 0;
}

// table.foreachi (t, f): f(i, t[i]) for i from 1 to the length, as foreach.
int ForEachI(lua_State* L) {
  const int n = TableLength(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  StateData* data = DataOf(L);
  for (int64_t i = 1; i <= n; ++i) {
    CountSteps(L, data, 1);
    lua_pushvalue(L, 2);
    lua_pushinteger(L, static_cast<lua_Integer>(i));
    lua_rawgeti(L, 1, static_cast<int>(i));
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

// The stock function a wrapper wraps (its upvalue), called on the wrapper's own stack, so its
// errors name the function as the stock one's do.
int CallStock(lua_State* L) { return lua_tocfunction(L, lua_upvalueindex(1))(L); }

// The steps of a stock function that passes over its arguments: one for each, and the bytes of
// those that are strings.
uint64_t ArgumentSteps(lua_State* L) {
  size_t bytes = 0;
  const int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i)
    if (lua_type(L, i) == LUA_TSTRING) bytes += lua_objlen(L, i);
  return ByteSteps(bytes) + static_cast<uint64_t>(top);
}

// The steps of string.sub (s, i [, j]): the bytes of the slice it copies, positions read as it
// reads them (from the end when negative).
uint64_t SliceSteps(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) return 1;
  const auto length = static_cast<lua_Integer>(lua_objlen(L, 1));
  const auto position = [length](lua_Integer at) { return at < 0 ? at + length + 1 : at; };
  const lua_Integer first = std::max<lua_Integer>(position(lua_tointeger(L, 2)), 1);
  const lua_Integer last = std::min(position(lua_isnoneornil(L, 3) ? -1 : lua_tointeger(L, 3)), length);
  return ByteSteps(first <= last ? static_cast<size_t>(last - first + 1) : 0);
}

// A stock function with its work counted first as `Steps` gives it.
template <uint64_t (*Steps)(lua_State*)>
int Counted(lua_State* L) {
  CountSteps(L, DataOf(L), Steps(L));
  return CallStock(L);
}

// collectgarbage ([option [, argument]]): the stock one, with a look at the clock before a
// collection (a step may finish one), and the step multiplier given to the collector bounded.
int CollectGarbage(lua_State* L) {
  StateData* data = DataOf(L);
  const char* option = luaL_optstring(L, 1, "collect");  // refused as the stock one refuses it
  if (!data) return CallStock(L);
  if (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0) LookAtClock(L, data);
  if (std::strcmp(option, "setstepmul") != 0) return CallStock(L);
  const int multiplier = luaL_optint(L, 2, 0);
  // 0 would make each step a whole collection, and so does less, read as unsigned.
  const bool bounded = multiplier > 0 && multiplier <= kMaxCollectorStepMultiplier;
  const int given = lua_gc(L, LUA_GCSETSTEPMUL, bounded ? multiplier : kMaxCollectorStepMultiplier);
  lua_pushnumber(L, data->collectorStepMultiplier.value_or(given));
  data->collectorStepMultiplier = multiplier;
  return 1;
}

// A replaced function: its own (`function`), or the stock one wrapped by `function` (`wraps`).
struct Replacement {
  const char* library;  // null: a global
  const char* name;
  lua_CFunction function;
  bool wraps;
};

constexpr Replacement kReplacements[] = {
    {LUA_STRLIBNAME, "rep", Rep, false},
    {LUA_STRLIBNAME, "format", Counted<ArgumentSteps>, true},
    {LUA_STRLIBNAME, "upper", Counted<ArgumentSteps>, true},
    {LUA_STRLIBNAME, "lower", Counted<ArgumentSteps>, true},
    {LUA_STRLIBNAME, "reverse", Counted<ArgumentSteps>, true},
    {LUA_STRLIBNAME, "sub", Counted<SliceSteps>, true},
    {LUA_TABLIBNAME, "sort", Sort, false},
    {LUA_TABLIBNAME, "concat", Concat, false},
    {LUA_TABLIBNAME, "insert", Insert, false},
    {LUA_TABLIBNAME, "remove", Remove, false},
    {LUA_TABLIBNAME, "maxn", MaxN, false},
    {LUA_TABLIBNAME, "foreach", ForEach, false},
    {LUA_TABLIBNAME, "foreachi", ForEachI, false},
    {nullptr, "tonumber", Counted<ArgumentSteps>, true},
    {nullptr, "print", Counted<ArgumentSteps>, true},
    {nullptr, "error", Counted<ArgumentSteps>, true},
    {nullptr, "assert", Counted<ArgumentSteps>, true},
    {nullptr, "collectgarbage", CollectGarbage, true},
};

}  // namespace

void OpenNatives(lua_State* L) {
  for (const Replacement& r : kReplacements) {
    if (r.library)
      lua_getfield(L, LUA_GLOBALSINDEX, r.library);
    else
      lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (r.wraps) {
      lua_getfield(L, -1, r.name);
      lua_pushcclosure(L, r.function, 1);
    } else {
      lua_pushcfunction(L, r.function);
    }
    lua_setfield(L, -2, r.name);
    lua_pop(L, 1);
  }
}

}  // namespace luart::detail
