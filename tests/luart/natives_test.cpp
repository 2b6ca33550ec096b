// Tests of the library functions whose native work a script sets the length of: they give what
// Lua 5.1's own give (compared with a stock state case by case: results, errors, and the order in
// which a sort asks its order function), string.rep refuses a result that can't be had before it
// builds anything and costs nothing for an empty one, every kind of long native work is stopped
// with the call it runs in at the first look at the clock past the call's time (under a clock that
// moves on at each look), after which calls run normally, and the collector's steps stay short of
// a whole collection whatever step multiplier the script sets.
#include <gtest/gtest.h>

#include <string>

#include "ScriptState.h"
#include "StockComparison.h"
#include "support/TickingClock.h"
#include "luart/limits.h"

namespace {

using luarttest::Call;
using luarttest::kShow;
using luarttest::Result;
using luarttest::ScriptState;
using t7test::TickingClock;

// What both states define besides kShow's functions.
constexpr char kHelpers[] =
    // numbers (n, seed): n pseudo-random numbers below 1000
    "function numbers(n, seed)\n"
    "  local t = {}\n"
    "  for i = 1, n do seed = (seed * 1103515245 + 12345) % 2147483648 t[i] = seed % 1000 end\n"
    "  return t\n"
    "end\n"
    // coin (seed): an order function that answers at random
    "function coin(seed)\n"
    "  return function() seed = (seed * 1103515245 + 12345) % 2147483648 return seed % 3 == 0 end\n"
    "end\n"
    // sorted (t [, f]): how sorting t with f went, t's values after it, and the comparisons f made
    "function sorted(t, f)\n"
    "  local asked = {}\n"
    "  local order = f and function(a, b) asked[#asked + 1] = tostring(a) .. '<' .. tostring(b) return f(a, b) end\n"
    "  local outcome = show(pcall(table.sort, t, order))\n"
    "  local values = {}\n"
    "  for i = 1, #t do values[i] = tostring(t[i]) end\n"
    "  return outcome .. ' ' .. table.concat(values, ',') .. ' ' .. table.concat(asked, ' ')\n"
    "end\n"
    // around (f, ...): what f (t, ...) gives for t = {1, 2, 3}, and t[-2] to t[8] after it
    "function around(f, ...)\n"
    "  local t = {1, 2, 3}\n"
    "  local outcome = show(pcall(f, t, ...))\n"
    "  local values = {}\n"
    "  for i = -2, 8 do values[#values + 1] = tostring(t[i]) end\n"
    "  return outcome .. ' ' .. table.concat(values, ',')\n"
    "end\n"
    // long (s): a long string by its length and a few of its places
    "function long(s) return show(#s, s:sub(1, 9), s:sub(-9), s:sub(1048570, 1048590), s:sub(3145720, 3145740)) end\n"
    // visits (f, t): the pairs f (t, visit) visits, in order
    "function visits(f, t)\n"
    "  local seen = {}\n"
    "  f(t, function(k, v) seen[#seen + 1] = tostring(k) .. '=' .. tostring(v) end)\n"
    "  return table.concat(seen, ' ')\n"
    "end\n";

TEST(Natives, EveryCaseGivesWhatTheStockFunctionsGive) {
  lua_State* stock = luaL_newstate();
  luaL_openlibs(stock);
  ScriptState L;
  const std::string helpers = std::string(kShow) + "\n" + kHelpers + " return ''";
  ASSERT_EQ(Result(stock, helpers), "");
  ASSERT_EQ(Result(L, helpers), "");
  const char* cases[] = {
      // rep: built in pieces whatever the length, counts as Lua reads them
      "long(string.rep('abcdefg', 600000))", "long(string.rep(string.rep('xyz', 500000) .. '!', 3))",
      "try(string.rep, 'ab', 3)", "try(string.rep, 'ab', 0)", "try(string.rep, 'ab', -1)", "try(string.rep, '', 5)",
      "try(string.rep, 'abc', 2^31)", "try(string.rep, 'x', 2^32 + 3)", "try(string.rep, 5, 2)",
      "try(string.rep, 'x', '3')", "try(string.rep, 'x')", "try(string.rep, {}, 2)", "try(string.rep, 'x', 'y')",
      "try(function() return ('x'):rep() end)",
      // sort: the same comparisons in the same order, also for an order function that is no order
      "sorted(numbers(300, 1))", "sorted(numbers(200, 7), function(a, b) return a > b end)",
      "sorted(numbers(50, 3), function(a, b) return a < b end)", "sorted({}, function(a, b) return a < b end)",
      "sorted({2, 1}, function(a, b) return a < b end)", "sorted({3, 1, 2}, function(a, b) return a < b end)",
      "sorted({5, 5, 5, 5, 5, 5, 5}, function(a, b) return a < b end)", "sorted(numbers(60, 5), coin(11))",
      "sorted(numbers(60, 9), coin(4))", "sorted(numbers(30, 2), function() return true end)",
      "sorted({3, 2, 1}, function() error('no order') end)", "sorted({3, 'a', 1})", "sorted({'b', 'c', 'a'})",
      "try(table.sort)", "try(table.sort, 'x')", "try(table.sort, {}, 3)", "try(table.sort, {3, 2, 1}, false)",
      // concat
      "try(table.concat, {1, 2, 'x'}, ', ')", "try(table.concat, {1, 2, 3}, 0)", "try(table.concat, {1, {}, 3})",
      "try(table.concat, {1, 2, 3}, '-', 2)", "try(table.concat, {1, 2, 3}, '-', 2, 3)",
      "try(table.concat, {1, 2, 3}, '-', 3, 2)", "try(table.concat, {}, 'x', 1, 1)",
      "try(table.concat, {1, 2}, ',', 2^31 - 1, 2^31 - 1)", "try(table.concat, {})", "try(table.concat, 'x')",
      "try(table.concat, {}, {})", "try(table.concat, {1, 2}, '', 'a')", "try(table.concat, {'a', 'b'}, nil, 1, 2)",
      "long(table.concat(numbers(400000, 5), '--'))",
      // insert and remove
      "around(table.insert, 'x')", "around(table.insert, 1, 'x')", "around(table.insert, 6, 'x')",
      "around(table.insert, -1, 'x')", "around(table.insert)", "around(table.insert, 1, 2, 3)",
      "around(table.insert, 'a', 'x')", "try(table.insert, 's', 1)", "around(table.remove)", "around(table.remove, 1)",
      "around(table.remove, 3)", "around(table.remove, 4)", "around(table.remove, 0)", "around(table.remove, -1)",
      "around(table.remove, 'a')", "try(table.remove, {})", "try(table.remove, {}, 0)", "try(table.remove)",
      // maxn, foreach, foreachi
      "try(table.maxn, {1, 2, [10] = 1, [2.5] = 1, x = 1, [-5] = 1})", "try(table.maxn, {})",
      "try(table.maxn, {[-3] = 1})", "try(table.maxn, 'x')", "visits(table.foreach, {10, 20, a = 1, b = 2, [7] = 3})",
      "try(table.foreach, {10, 20, 30}, function(k, v) if v == 20 then return k end end)",
      "try(table.foreach, {1}, function() return nil, 5 end)", "try(table.foreach, 'x', print)",
      "try(table.foreach, {}, 3)", "visits(table.foreachi, {10, nil, 30, x = 1})",
      "try(table.foreachi, {10, 20, 30}, function(i, v) if v == 30 then return i * 2 end end)",
      "try(table.foreachi, {1, 2}, function() return false end)", "try(table.foreachi, {}, nil)",
      "try(table.foreachi, nil, print)",
      // collectgarbage: what the script set comes back, whatever the collector was given
      "show(collectgarbage('setstepmul', 0), collectgarbage('setstepmul', 5e6), collectgarbage('setstepmul', -3),"
      " collectgarbage('setstepmul'), collectgarbage('setstepmul', 200), collectgarbage('setstepmul', 200))",
      "show(collectgarbage('setpause', 150), collectgarbage('setpause', 200))", "try(collectgarbage)",
      "try(collectgarbage, 'collect')", "type(collectgarbage('count'))", "type(collectgarbage('step', 0))",
      "try(collectgarbage, 'bogus')", "try(collectgarbage, 'setstepmul', 'x')", "try(collectgarbage, {})",
      // the wrapped functions, errors named as the stock ones name them
      "try(string.format, '%d|%5.2f|%q|%s|%x', 12, 3.14159, 'a\\nb\\0', 'z', 255)", "try(string.format, '%d', 'x')",
      "try(string.format)", "try(string.format, '%y', 1)", "try(function() return ('%d'):format('x') end)",
      "try(string.upper, 'aBc')", "try(string.upper)", "try(string.lower, 5)", "try(string.reverse, 'abc')",
      "try(string.sub, 'hello', 2, -2)", "try(string.sub, 'hello', -100, 100)", "try(string.sub, 'hello', 3)",
      "try(string.sub, 'hello', 0, 0)", "try(string.sub, 'hello')", "try(function() return ('x'):sub({}) end)",
      "try(tonumber)", "try(tonumber, 'ff', 16)", "try(tonumber, '10', 99)", "try(tonumber, ' 12 ')",
      "try(error, 'm')", "try(error, 'm', 2)", "try(error)", "try(function() error('m') end)",
      "try(function() local function f() error('deep', 2) end f() end)", "try(assert, false)",
      "try(assert, false, 'why')", "try(assert, nil, 5)", "try(assert)", "try(assert, 1, 2, 3)",
      // compiling in pieces
      "try(function() local parts = {'return ', '1 + ', '2'} local i = 0"
      " return load(function() i = i + 1 return parts[i] end)() end)",
      "try(function() return loadstring('return ' .. string.rep('1 + ', 50000) .. '1')() end)",
      "try(loadstring, string.rep('\\n', 100000) .. 'x = = 1')", "try(load, function() return {} end)",
  };
  for (const char* c : cases) {
    const std::string code = std::string("return ") + c;
    EXPECT_EQ(Result(L, code), Result(stock, code)) << c;
  }
  lua_close(stock);
}

// A repetition that can't be had is refused before anything is built (as the allocator refuses
// it, a memory error), and an empty one costs nothing: neither looks at the clock.
TEST(Natives, StringRepRefusesWhatCantBeHadAndAnEmptyOneCostsNothing) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(0);
  const size_t limit = luart::MemoryLimit();
  {
    TickingClock clock;
    ScriptState L;
    luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(64) << 20));
    const int64_t before = clock.Now();
    const std::string code = "local s = string.rep('xy', 2^30)";
    ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=test"), 0);
    EXPECT_EQ(luart::ProtectedCall(L, 0, 0, 0), LUA_ERRMEM);
    EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("test:1: not enough memory (64", 0),
              0u)
        << lua_tostring(L, -1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find(" MB more asked for; the scene holds "), std::string::npos);
    lua_pop(L, 1);
    EXPECT_EQ(Call(L, "for i = 1, 8 do assert(string.rep('', 2^31 - 1) == '' and string.rep('abc', -5) == '') end\n"
                      "local ok, message = pcall(string.rep, 'x', 2^31 - 1)\n"
                      "assert(not ok and message == 'not enough memory', message)"),
              "");
    EXPECT_LE(clock.Now() - before, int64_t(400) * 1000000) << "each call's start and end alone";
  }
  luart::SetMemoryLimit(limit);
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

// nothing (...): a native that does nothing, as an order or visiting function.
int Nothing(lua_State*) { return 0; }
// comment (): a native reader that gives the text of an endless comment.
int Comment(lua_State* L) {
  lua_pushliteral(L, "--[=[\n");
  return 1;
}

// Each call spends its time inside native functions, where the count hook runs rarely or never: a
// loop of a few instructions calling one that works long, or one native call whose loop is long or
// endless (among them a tree of tiny sorts whose order function sorts again, which runs no Lua
// instruction at all). Each is stopped at the first look past its second, and the next call runs.
TEST(Natives, LongNativeWorkIsStoppedWithTheCallItRunsIn) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(0);
  {
    TickingClock clock;
    ScriptState L;
    lua_register(L, "nothing", Nothing);
    lua_register(L, "comment", Comment);
    ASSERT_EQ(L.Run("numbers = {} for i = 1, 2^16 do numbers[i] = (i * 7919) % 65536 end\n"
                    "words = {} for i = 1, 2^16 do words[i] = 'word' end\n"
                    "big = {} for i = 1, 2^20 do big[i] = i end\n"
                    "function sparse() local t = {} for k = 28, 0, -1 do t[2^k] = k end return t end\n"  // #t == 2^28
                    "long = string.rep('a', 2^22) needle = string.rep('a', 64) .. 'b'\n"
                    "percents = string.rep('%%', 2^20)\n"
                    "source = '--[[' .. string.rep('x', 2^22) .. ']]'\n"
                    // one expression whose compiling takes time quadratic in its length
                    "chain = 'return a' .. string.rep(' or a', 20000)\n"
                    // strings that differ only at their ends
                    "longwords = {} for i = 1, 64 do longwords[i] = string.rep('w', 2^18) .. (i * 37) % 64 end"),
              "");
    const char* cases[] = {
        "for i = 1, 1000 do local s = string.rep('z', 2^22 + i) end",
        "for i = 1, 1000 do table.sort(numbers) end",
        "table.sort(longwords)",
        "local T = setmetatable({}, {__call = table.sort})\n"
        "for i = 1, 6 do T[i] = (i % 2 == 1) and T or pcall end\n"
        "table.sort(T, pcall)",
        "for i = 1, 1000 do table.concat(words, ' ') end",
        "for i = 1, 1000 do string.format(percents) end",
        "for i = 1, 1000 do collectgarbage() end",
        "table.insert({}, -2^31 + 1, 'x')",
        "table.remove(sparse(), 1)",
        "table.foreachi(sparse(), nothing)",
        "for i = 1, 1000 do table.foreach(big, nothing) end",
        "for i = 1, 1000 do table.maxn(big) end",
        "load(comment)",
        "for i = 1, 1000 do loadstring(source) end",
        "loadstring(chain)",
        "local given = false load(function() if not given then given = true return chain end end)",
        "for i = 1, 1000 do long:find(needle, 1, true) end",
        "for i = 1, 1000 do long:upper() end",
        "for i = 1, 1000 do long:sub(2) end",
    };
    for (const char* c : cases) {
      const int64_t before = clock.Now();
      EXPECT_EQ(Call(L, c), "chunk <test> ran longer than 1000 ms and was stopped") << c;
      EXPECT_LE(clock.Now() - before, int64_t(1200) * 1000000) << c;
      EXPECT_EQ(Call(L, "local t = {3, 1, 2} table.sort(t) assert(table.concat(t) == '123' and string.rep('c', 2) == 'cc')"), "")
          << "after " << c;
    }
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

// With a pause of 0 a collection starts as soon as one ends, and with a step multiplier of 0 (or
// less, or a huge one) each step would go on to the end of the collection: every small allocation
// of a loop would collect the whole heap, a thousand collections between two looks of the count
// hook. The collector is given a bounded multiplier instead, so the loop sees a few.
TEST(Natives, TheCollectorsStepsStayShortOfAWholeCollection) {
  for (const char* multiplier : {"0", "-3", "1e9"}) {
    ScriptState L;
    EXPECT_EQ(L.Run(std::string("local hold = {} for i = 1, 200000 do hold[i] = {} end\n"
                                "local collections = 0\n"
                                "local function sentinel()\n"  // counts the collections it lives through
                                "  getmetatable(newproxy(true)).__gc = function() collections = collections + 1 sentinel() end\n"
                                "end\n"
                                "sentinel()\n"
                                "collectgarbage('setpause', 0) collectgarbage('setstepmul', ") +
                    multiplier +
                    ") collectgarbage()\n"
                    "collections = 0\n"
                    "for i = 1, 1000 do local t = {} end\n"
                    "assert(collections < 100, collections)"),
              "")
        << multiplier;
  }
}

}  // namespace
