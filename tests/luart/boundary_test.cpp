// Tests of values crossing between the engine and scripts: the string hash, UTF-16 strings (whose
// bytes count on the clock) and 16.16 / integer numbers.
#include "luart/boundary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ScriptState.h"
#include "luart/limits.h"
#include "support/TickingClock.h"

namespace {

using luarttest::ScriptState;

// Pushes the value of a script expression.
void PushExpression(const ScriptState& L, const std::string& expression) {
  ASSERT_EQ(L.Run("return " + expression, 1), "") << expression;
}

TEST(Boundary, StringHashIsTheNameHashOfTheUtf16Form) {
  ScriptState L;
  const struct {
    const char* expression;
    uint32_t hash;
  } cases[] = {
      {"''", 0},
      {"'a'", 177670},
      {"'Name'", 2089386022},
      {"'name'", 2090536006},  // no case folding
      {"'\\195\\169'", (5381u * 33 + 0xE9) & 0x7FFFFFFF},  // "é": one UTF-16 unit, not two bytes
      {"'\\240\\157\\132\\158'", ((5381u * 33 + 0xD834) * 33 + 0xDD1E) & 0x7FFFFFFF},  // U+1D11E
      {"12", ((5381u * 33 + '1') * 33 + '2') & 0x7FFFFFFF},  // a number hashes as its text
      {"{}", 0},
      {"nil", 0},
  };
  for (const auto& c : cases) {
    PushExpression(L, c.expression);
    const int type = lua_type(L, -1);
    EXPECT_EQ(lua_tostringhash(L, -1), c.hash) << c.expression;
    EXPECT_EQ(lua_type(L, -1), type) << "the value itself is not converted: " << c.expression;
    lua_pop(L, 1);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(Boundary, StringsCrossAsUtf8InsideAndUtf16Outside) {
  ScriptState L;
  const struct {
    std::u16string text;
    size_t utf8Length;
  } cases[] = {
      {u"plain", 5},
      {u"Grüße", 7},
      {u"日本語", 9},
      {u"clef \U0001D11E", 9},  // a surrogate pair is one four-byte character inside
      {std::u16string(u"a\0b", 3), 3},
      {u"", 0},
  };
  for (const auto& c : cases) {
    luart::PushUtf16(L, c.text);
    lua_setglobal(L, "s");
    PushExpression(L, "#s");
    EXPECT_EQ(lua_tointeger(L, -1), static_cast<lua_Integer>(c.utf8Length));
    lua_pop(L, 1);
    PushExpression(L, "s .. ''");
    EXPECT_EQ(luart::ToUtf16(L, -1), c.text);
    lua_pop(L, 1);
  }

  PushExpression(L, "'\\208\\159\\209\\128\\208\\184' .. '\\240\\159\\152\\128'");  // "При" and U+1F600 from script text
  EXPECT_EQ(luart::ToUtf16(L, -1), u"При\U0001F600");
  PushExpression(L, "1.5");
  EXPECT_EQ(luart::ToUtf16(L, -1), u"1.5");
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
  PushExpression(L, "{}");
  EXPECT_EQ(luart::ToUtf16(L, -1), std::nullopt);
  luart::PushUtf16(L, static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(lua_isnil(L, -1));
}

// A native function that reads its string argument as UTF-16, as a bound call reads one, and
// gives it back, as one gives a result.
int Cross(lua_State* L) {
  const auto text = luart::ToUtf16(L, 1);
  luart::PushUtf16(L, text.value_or(u""));
  return 1;
}

// Strings crossing the boundary count their bytes on the clock of the call they cross for: a loop
// crossing a megabyte each time, whose few instructions the count hook would take hundreds of
// crossings to look at, is stopped at the first look past the call's time.
TEST(Boundary, StringsCrossingCountTheirBytesOnTheClock) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(0);
  {
    ScriptState L;
    lua_register(L, "cross", Cross);
    ASSERT_EQ(L.Run("big = string.rep('x', 2^20)"), "");
    t7test::TickingClock clock;
    const int64_t before = clock.Now();
    EXPECT_EQ(luarttest::Call(L, "for i = 1, 1000 do cross(big) end"),
              "chunk <test> ran longer than 1000 ms and was stopped");
    EXPECT_LE(clock.Now() - before, int64_t(1200) * 1000000);
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

TEST(Boundary, FixedNumbersGoOutAsFractionsAndComeBackFlooredAndSaturated) {
  ScriptState L;
  const struct {
    int32_t fixed;
    double number;
  } out[] = {{98304, 1.5}, {-32768, -0.5}, {1, 1.0 / 65536}, {INT32_MIN, -32768.0}, {0, 0.0}};
  for (const auto& c : out) {
    luart::PushFixed(L, c.fixed);
    EXPECT_EQ(lua_tonumber(L, -1), c.number) << c.fixed;
    EXPECT_EQ(luart::ToFixed(L, -1), c.fixed) << "round trip of " << c.fixed;
    lua_pop(L, 1);
  }

  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* expression;
    int32_t fixed, integer;
    uint32_t unsignedValue;
  } in[] = {
      {"1.5", 98304, 1, 1},
      {"-0.5", -32768, -1, 0},
      {"1 / 131072", 0, 0, 0},  // half a fixed unit floors to 0
      {"-1 / 131072", -1, -1, 0},
      {"-2.3", -150733, -3, 0},
      {"40000", kMax, 40000, 40000},  // beyond 16.16, but integers survive
      {"-40000", kMin, -40000, 0},
      {"3e9", kMax, kMax, 3000000000u},
      {"-3e9", kMin, kMin, 0},
      {"5e9", kMax, kMax, 4294967295u},
      {"1 / 0", kMax, kMax, 4294967295u},
      {"-1 / 0", kMin, kMin, 0},
      {"0 / 0", 0, 0, 0},
      {"'2.5'", 163840, 2, 2},  // a numeric string is a number
      {"'two'", 0, 0, 0},
      {"{}", 0, 0, 0},
      {"nil", 0, 0, 0},
  };
  for (const auto& c : in) {
    PushExpression(L, c.expression);
    EXPECT_EQ(luart::ToFixed(L, -1), c.fixed) << c.expression;
    EXPECT_EQ(luart::ToInteger(L, -1), c.integer) << c.expression;
    EXPECT_EQ(luart::ToUnsigned(L, -1), c.unsignedValue) << c.expression;
    lua_pop(L, 1);
  }
}

}  // namespace
