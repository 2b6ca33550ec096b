// Tests of the stock functions a state replaces: unpack counts any range without overflow (the
// pattern functions and getmetatable have tests of their own).
#include <gtest/gtest.h>

#include <string>

#include "ScriptState.h"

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

}  // namespace
