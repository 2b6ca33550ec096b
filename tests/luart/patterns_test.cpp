// Tests of the pattern functions: every name the stock string table gives them is the runtime's,
// they give what the stock ones give (compared with a stock state case by case, errors included),
// a pattern too deep for the matcher's recursion, or one that backtracks past the step budget,
// fails with "pattern too complex" in every one of them, at the depth bound even on a small
// thread stack, and a search that outlasts the time of the call it runs in is stopped as the call
// is.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ScriptState.h"
#include "StockComparison.h"
#include "support/TickingClock.h"
#include "luart/limits.h"
#include "platform/thread.h"

namespace {

using luarttest::Call;
using luarttest::kShow;
using luarttest::Result;
using luarttest::ScriptState;
using t7test::TickingClock;

TEST(Patterns, EveryCaseGivesWhatTheStockFunctionsGive) {
  lua_State* stock = luaL_newstate();
  luaL_openlibs(stock);
  ScriptState L;
  ASSERT_EQ(Result(stock, std::string(kShow) + " return ''"), "");
  ASSERT_EQ(Result(L, std::string(kShow) + " return ''"), "");
  const char* cases[] = {
      // find: positions, anchors, init, plain searches, captures
      "try(string.find, 'hello world', 'o w')", "try(string.find, 'hello', 'l+')", "try(string.find, 'hello', 'l', 4)",
      "try(string.find, 'hello', 'l', -2)", "try(string.find, 'hello', 'xyz')", "try(string.find, 'hello', '', 10)",
      "try(string.find, 'hello', '', 6)", "try(string.find, '', '')", "try(string.find, 'hello', 'h', -100)",
      "try(string.find, 'a.b', '.', 1, true)", "try(string.find, 'a+b', '+', 1, true)", "try(string.find, 'a+b', 'a+b')",
      "try(string.find, 'abc', '^b')", "try(string.find, 'abc', '^a')", "try(string.find, 'abc', 'c$')",
      "try(string.find, 'a$c', '$c')", "try(string.find, 'abc', '(b)(c)')", "try(string.find, 'abc', '()b()')",
      "try(string.find, 'aaa', 'a-b')", "try(string.find, 'key = value', '(%w+)%s*=%s*(%w+)')",
      "try(string.find, 12345, 34)", "try(string.find, 'a\\0b', '\\0')", "try(string.find, 'a\\0b', '%z')",
      // match: classes, sets, quantifiers, balances, frontiers, back references
      "try(string.match, 'hello world', '%a+')", "try(string.match, '  trim  ', '^%s*(.-)%s*$')",
      "try(string.match, 'THE (quick) fox', '%((%a+)%)')", "try(string.match, 'f(a(b)c)d', '%b()')",
      "try(string.match, 'f(a(b c)d', '%b()')", "try(string.match, 'x]y', '[]]')", "try(string.match, 'a-b', '[%-]')",
      "try(string.match, 'a-b', '[a-]+')", "try(string.match, 'z', '[^a-y]')", "try(string.match, 'abab', '(ab)%1')",
      "try(string.match, 'aaa', '^(a-)a$')", "try(string.match, '2024-01-05', '(%d+)-(%d+)-(%d+)')",
      "try(string.match, 'a\\0b', 'a%zb')", "try(string.match, 'a\\0b', '[%z]')", "try(string.match, 'ABCdef', '%u+')",
      "try(string.match, 'ABCdef', '%U+')", "try(string.match, 'a1_b.', '[%w_]+')", "try(string.match, 'tab\\there', '%c')",
      "try(string.match, 'x', '.-')", "try(string.match, 'THE (quick) fox', '%f[%a]%a+', 5)",
      "try(string.match, 'hello', '%f[%l]')", "try(string.match, 'hello', '%f[%z]')", "try(string.match, 'hello', 'l?l')",
      "try(string.match, 'hello', 'x?h')", "try(string.match, '<a><b>', '<(.-)>')", "try(string.match, '<a><b>', '<(.*)>')",
      "try(string.match, 'abc', 'a\\0c')", "try(string.match, 'hello', '()ll()')", "try(string.match, '0x1F', '%x+', 3)",
      "try(string.match, '[test]', '%[(.*)%]')", "try(string.match, 'a.b', '%.')", "try(string.match, '%d', '%%d')",
      "try(string.match, 'xyz', '[x-z]+$')", "try(string.match, 'p!q', '%p')", "try(string.match, 'p!q', '[%P]+')",
      "try(string.match, 'aXb', '[^%l]')", "try(string.match, 'hello', '(h)(e)(l)(l)(o)')",
      "try(string.match, 'hello', '((h)(e))')", "try(string.match, 'ab', '(a)(%1?)b')",
      // gsub: strings with captures, tables, functions, limits, anchors, empty matches
      "try(string.gsub, 'hello world', 'o', '0')", "try(string.gsub, 'hello world', '(o)', '[%1]')",
      "try(string.gsub, 'hello', '', '-')", "try(string.gsub, 'hello world', '%w+', '%0 %0')",
      "try(string.gsub, 'abc', '%w', '%%')", "try(string.gsub, 'abc', 'b', '%')", "try(string.gsub, 'abc', 'b', '%x')",
      "try(string.gsub, 'hello world', '%w+', {hello = 'HI', world = false})",
      "try(string.gsub, 'hello world', '%w+', function(w) return w:upper() end)",
      "try(string.gsub, 'hello', 'l', function() return false end)", "try(string.gsub, 'abc', '.', 'x', 2)",
      "try(string.gsub, 'abc', '.', 'x', 0)", "try(string.gsub, 'abc', '^.', 'x')", "try(string.gsub, 'abc', '$', '!')",
      "try(string.gsub, 'one two', '(%w+) (%w+)', '%2 %1')", "try(string.gsub, 'abc', 'b', 5)",
      "try(string.gsub, 'aaa', 'a*', '-')", "try(string.gsub, 'abc', '()', '%1')", "try(string.gsub, 'x = 1', '(%w+)', '<%1>')",
      "try(string.gsub, 'abc', '%w', {a = 1})", "try(string.gsub, 123, 2, 9)",
      // gmatch
      "all('one two three', '%a+')", "all('k=v, a=b', '(%w+)=(%w+)')", "all('abc', '')", "all('aaa', 'a*')",
      "all('^x^', '^x')", "all('a1b22c333', '%d+')", "all('x', '()')",
      // errors, as the stock functions word them
      "try(string.find, 'a', '[a')", "try(string.find, 'a', '[a%')", "try(string.find, 'a', '%')",
      "try(string.find, 'a', '(a')", "try(string.find, 'a', 'a)')", "try(string.find, 'a', '%1')",
      "try(string.find, 'a', '(a)%2')", "try(string.match, 'a', string.rep('()', 33))", "try(string.find, 'a', '%b')",
      "try(string.find, 'a', '%ba')", "try(string.find, 'a', '%f')", "try(string.find, 'a', '%fa')",
      "try(string.match, 'abc', '((a)')", "try(string.gsub, 'abc', '(b)', function() return {} end)",
      "try(string.gsub, 'abc', 'b', true)", "try(string.gsub, 'abc', '%w', '%9')", "try(string.find, nil, 'a')",
      "try(string.match, 'a', nil)", "try(string.gmatch, 'a')", "try(string.gsub, 'abc', 'b')",
  };
  for (const char* c : cases) {
    const std::string code = std::string("return ") + c;
    EXPECT_EQ(Result(L, code), Result(stock, code)) << c;
  }
  lua_close(stock);
}

TEST(Patterns, EveryNameOfAStockPatternFunctionIsTheRuntimes) {
  lua_State* stock = luaL_newstate();
  luaL_openlibs(stock);
  ScriptState L;
  std::set<lua_CFunction> matchers;  // the stock pattern functions, by their native address
  lua_getglobal(stock, "string");
  for (const char* name : {"find", "match", "gmatch", "gsub"}) {
    lua_getfield(stock, -1, name);
    matchers.insert(lua_tocfunction(stock, -1));
    lua_pop(stock, 1);
  }
  lua_getglobal(L, "string");
  const std::set<std::string> counted = {"rep", "format", "upper", "lower", "reverse", "sub"};  // natives.h
  std::set<std::string> wrapped;
  lua_pushnil(stock);
  while (lua_next(stock, -2)) {
    const std::string name = lua_tostring(stock, -2);
    const lua_CFunction function = lua_tocfunction(stock, -1);
    lua_pop(stock, 1);
    lua_getfield(L, -1, name.c_str());
    const lua_CFunction ours = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (name == "dump") {
      EXPECT_EQ(ours, nullptr) << "string.dump is gone";
    } else if (counted.count(name)) {
      EXPECT_NE(ours, function) << "string." << name << " counts its work";
    } else if (matchers.count(function)) {
      EXPECT_TRUE(ours && !matchers.count(ours)) << "string." << name << " is the stock matcher";
      wrapped.insert(name);
    } else {
      EXPECT_EQ(ours, function) << "string." << name << " is the stock function";
    }
  }
  EXPECT_EQ(wrapped, (std::set<std::string>{"find", "gfind", "gmatch", "gsub", "match"}));
  // Nothing else holds a stock matcher.
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    EXPECT_FALSE(matchers.count(lua_tocfunction(L, -1))) << lua_tostring(L, -2);
    lua_pop(L, 1);
  }
  lua_close(stock);
}

TEST(Patterns, ATooDeepPatternIsAnErrorInEveryPatternFunction) {
  ScriptState L;
  ASSERT_EQ(L.Run("subject = string.rep('a', 400000) deep = string.rep('a?', 400000)"), "");
  for (const char* call : {"string.find(subject, deep)", "subject:match(deep)", "string.gmatch(subject, deep)()",
                           "string.gfind(subject, deep)()", "string.gsub(subject, deep, '')",
                           "string.find(subject, string.rep('a-', 201))",
                           "string.find(subject, string.rep('(', 101) .. string.rep(')', 100))",
                           "string.find(subject, string.rep('[a]*', 201))", "string.find(subject, string.rep('%a+', 201))"})
    EXPECT_EQ(L.Run(std::string("local r = ") + call), "test:1: pattern too complex") << call;
  // A plain find uses no matcher, and nothing else in a pattern recurses.
  EXPECT_EQ(L.Run("assert(string.find(subject, deep, 1, true) == nil)\n"
                  "local sets = string.rep('[?*+-]', 300)\n"
                  "assert(string.find(string.rep('*', 300), sets) == 1)\n"
                  "assert(string.find(string.rep('?', 300), string.rep('%?', 300)) == 1)\n"
                  "assert(string.find(string.rep('(x)', 300), string.rep('%bxy', 1) .. string.rep('%b()', 300)) == nil)"),
            "");
}

// Forty "a-" against a hundred and twenty "a" would try every way of splitting them, and ".-b"
// against a long subject without a "b" scans the rest of it from every place: both run out of
// steps, while a linear pass over a long subject has steps enough.
TEST(Patterns, APatternThatBacktracksPastTheStepBudgetIsAnErrorInEveryPatternFunction) {
  ScriptState L;
  ASSERT_EQ(L.Run("subject = string.rep('a', 120) backtracking = string.rep('a-', 40) .. 'b'\n"
                  "long = string.rep('a', 200000)"),
            "");
  for (const char* call : {"string.find(subject, backtracking)", "subject:match(backtracking)",
                           "string.gmatch(subject, backtracking)()", "string.gfind(subject, backtracking)()",
                           "string.gsub(subject, backtracking, '')", "long:find('.-b')", "long:match('(a*)b')"})
    EXPECT_EQ(L.Run(std::string("local r = ") + call), "test:1: pattern too complex") << call;
  EXPECT_EQ(L.Run("local words = string.rep('word ', 200000)\n"
                  "local joined, count = words:gsub('%s+', '_')\n"
                  "assert(count == 200000 and #joined == #words)\n"
                  "assert(long:find('a*$') == 1 and select(2, long:gsub('a', 'b')) == 200000)"),
            "");
}

TEST(Patterns, APatternAtTheDepthBoundMatchesOnASmallThreadStack) {
  std::string error = "not run";
  platform::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&] {
        ScriptState L;
        error = L.Run("local s = string.rep('a', 200)\n"
                      "assert(string.find(s, string.rep('a?', 200)) == 1)\n"
                      "assert(s:match(string.rep('(', 30) .. string.rep('a?', 140) .. string.rep(')', 30)) == string.rep('a', 140))");
      },
      256 * 1024));
  ASSERT_TRUE(thread.Join(platform::kInfinite));
  EXPECT_EQ(error, "");
}

// Each search below takes millions of steps inside one native call, where the count hook never
// runs: three would go on to the end of the step budget, and the gsub, linear with a native
// replacement, stays within it. The matcher looks at the clock every so many steps, and the
// eleventh look finds the call's second spent.
TEST(Patterns, ASearchThatOutlastsItsCallIsStoppedAsTheCallIs) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(0);
  {
    TickingClock clock;
    ScriptState L;
    ASSERT_EQ(L.Run("long = string.rep('a', 2^22)"), "");
    for (const char* call : {"long:find('.-b')", "long:match('(a*)b')", "string.gmatch(long, '.-b')()",
                             "long:gsub('a', string.upper)"}) {
      const int64_t before = clock.Now();
      EXPECT_EQ(Call(L, std::string("local r = ") + call), "chunk <test> ran longer than 1000 ms and was stopped") << call;
      EXPECT_LE(clock.Now() - before, int64_t(1200) * 1000000) << call;
    }
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

}  // namespace
