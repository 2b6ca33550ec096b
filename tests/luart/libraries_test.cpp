// Tests of the stock functions a state replaces: unpack counts any range without overflow, and the
// pattern functions refuse a pattern too deep for the matcher's recursion while every ordinary
// pattern matches as before, at the bound even on a small thread stack.
#include <gtest/gtest.h>

#include <string>

#include "ScriptState.h"
#include "platform/thread.h"

namespace {

using luarttest::ScriptState;

TEST(Unpack, AnyRangeIsCountedWithoutOverflow) {
  ScriptState L;
  const struct {
    const char* call;
    const char* result;  // the count of values, or the error
  } cases[] = {
      {"unpack({1, 2, 3})", "3"},
      {"unpack({1, 2, 3}, 2)", "2"},
      {"unpack({}, 5, 4)", "0"},
      {"unpack({}, 2^31 - 1, 2^31 - 1)", "1"},
      {"unpack({}, -2^31, -2^31)", "1"},
      {"unpack({}, 2^31 - 1, -2^31)", "0"},
      {"unpack({}, -2^31, 2^31 - 1)", "test:1: too many results to unpack"},
      {"unpack({}, -2^31 + 1, 2^31 - 1)", "test:1: too many results to unpack"},
      {"unpack({}, 1, 2^31 - 1)", "test:1: too many results to unpack"},
      {"unpack({}, 1, 10000)", "test:1: too many results to unpack"},
  };
  for (const auto& c : cases) {
    const std::string error = L.Run(std::string("return select('#', ") + c.call + ")", 1);
    const std::string result = error.empty() ? std::to_string(lua_tointeger(L, -1)) : error;
    if (error.empty()) lua_pop(L, 1);
    EXPECT_EQ(result, c.result) << c.call;
  }
  EXPECT_EQ(L.Run("local a, b, c = unpack({'x', 'y'}, 0, 2) assert(a == nil and b == 'x' and c == 'y')"), "");
}

TEST(Patterns, ATooDeepPatternIsAnErrorInEveryPatternFunction) {
  ScriptState L;
  ASSERT_EQ(L.Run("subject = string.rep('a', 400000) deep = string.rep('a?', 400000)"), "");
  for (const char* call : {"string.find(subject, deep)", "subject:match(deep)", "string.gmatch(subject, deep)()",
                           "string.gsub(subject, deep, '')", "string.find(subject, string.rep('a-', 201))",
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

TEST(Patterns, OrdinaryPatternsMatchAsBefore) {
  ScriptState L;
  EXPECT_EQ(L.Run("assert(select(3, string.find('key = value', '(%w+)%s*=%s*(%w+)')) == 'key')\n"
                  "assert(('hello world'):gsub('o', '0') == 'hell0 w0rld')\n"
                  "assert(('f(a(b)c)d'):match('%b()') == '(a(b)c)')\n"
                  "assert(('THE (quick) fox'):find('%f[%a]%a+', 5) == 6)\n"
                  "assert(('x]y'):match('[]]') == ']' and ('a-b'):match('[%-]') == '-')\n"
                  "assert(('aaa'):match('^(a-)a$') == 'aa' and ('abab'):match('(ab)%1') == 'ab')\n"
                  "local words = {} for w in ('one two three'):gmatch('%a+') do words[#words + 1] = w end\n"
                  "assert(#words == 3 and words[3] == 'three')\n"
                  "assert(string.find('a.b', '.', 1, true) == 2 and string.find(123, 2) == 2)\n"
                  "assert(not pcall(string.find, 'a', '[a'), 'a malformed pattern is still an error')"),
            "");
}

TEST(Patterns, APatternAtTheBoundMatchesOnASmallThreadStack) {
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

}  // namespace
