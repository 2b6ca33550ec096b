// A bound call or attribute write that refuses what a script gave it says so where the script made
// the mistake, in Lua's form: the script's file and line, the argument's position, the member
// refused (with the object, for an attribute and for a method of an engine object), the class or
// kind it takes and what it got. The script's own
// pcall gets that message, and so do the engine's error handler and the run's summary. Called by a
// native function (pcall itself), a wrapper says no place, as Lua's own functions do.
#include <gtest/gtest.h>

#include <string>

#include "ModuleState.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace {

struct ArgumentErrors : ::testing::Test {
  ArgumentErrors() {
    full.SetInstanceName(u"Full");
    state.Lend(full, u"Full");
    state.Lend(plain, u"Plain");
  }

  bindingtest::ModuleState state;
  tessel7::GLESSprite2D full;
  tessel7::GLESSprite2D plain;  // no instance name
};

TEST_F(ArgumentErrors, SayWhereWhichMemberWhatItTakesAndWhatItGot) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"Full.Position:Interpolate('left', 8, 0, 0)",
       "test:1: Invalid argument 2 to 'Interpolate' (Vector3 expected, got string)"},
      {"\nFull.Color = 'red'", "test:2: Invalid argument 2 to 'Color' of GLESSprite2D 'Full' (Color expected, got string)"},
      {"Plain.Color = Full", "test:1: Invalid argument 2 to 'Color' of a GLESSprite2D (Color expected, got GLESSprite2D)"},
      {"Full.Position = Vector3(0, 0, 0)",
       "test:1: Invalid argument 2 to 'Position' of GLESSprite2D 'Full' (Vector3Property expected, got Vector3)"},
      {"Full:SetColor()", "test:1: Invalid argument 2 to 'SetColor' of GLESSprite2D 'Full' (Color expected, got no value)"},
      {"local paint = Full.SetColor\npaint(Full, nil)",
       "test:2: Invalid argument 2 to 'paint' of GLESSprite2D 'Full' (Color expected, got nil)"},
      {"Full.GetColor({})", "test:1: Invalid argument 1 to 'GetColor' (GLESSprite2D expected, got table)"},
      {"Full.Position:Interpolate()", "test:1: No matching function for overloaded 'Vector3Property_Interpolate'"},
      {"Full.onPress = print", "test:1: Attempt to set immutable variable: onPress"},
      // Through pcall, a native function: no place, and the member named by the object's class.
      {"local ok, e = pcall(Full.SetColor, Full, 'red') error(e, 0)",
       "Invalid argument 2 to 'SetColor' of GLESSprite2D 'Full' (Color expected, got string)"},
  };
  for (const auto& c : cases) EXPECT_EQ(state.Run(c.code), c.error) << c.code;
}

// Where a number or a string is read, a value of another kind is refused like an object of the
// wrong class, naming the kind read; nil reads 0 or empty, and Lua's own conversions hold (a number
// where a string is read is its text, a string that reads as a number is that number).
TEST_F(ArgumentErrors, ANumberOrStringOfAnotherKindIsRefusedWithItsPlaceAndKind) {
  ASSERT_EQ(state.Run("text = GLESText() vector = Vector3(0, 0, 0) floats = Vector3F(0, 0, 0)"), "");
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      // A path: the last of SetTexture's overloads, once the picture and texture do not take it.
      {"\nFull:SetTexture({})",
       "test:2: Invalid argument 2 to 'SetTexture' of GLESSprite2D 'Full' (string expected, got table)"},
      {"Full:SetTexture(true)",
       "test:1: Invalid argument 2 to 'SetTexture' of GLESSprite2D 'Full' (string expected, got boolean)"},
      {"text:SetString(print)", "test:1: Invalid argument 2 to 'SetString' of a GLESText (string expected, got function)"},
      {"text:SetFontSize('big')",
       "test:1: Invalid argument 2 to 'SetFontSize' of a GLESText (number expected, got string)"},
      {"text:SetFontSize({})", "test:1: Invalid argument 2 to 'SetFontSize' of a GLESText (number expected, got table)"},
      {"vector.x = false", "test:1: Invalid argument 2 to 'x' of Vector3 (number expected, got boolean)"},
      {"floats.y = 'up'", "test:1: Invalid argument 2 to 'y' of Vector3F (number expected, got string)"},
      {"local ok, e = pcall(text.SetString, text, {}) error(e, 0)",
       "Invalid argument 2 to 'SetString' of a GLESText (string expected, got table)"},
      // Read as Lua reads them.
      {"text:SetString(12) assert(text:GetString() == '12', text:GetString())", ""},
      {"text:SetString(nil) assert(text:GetString() == '', text:GetString())", ""},
      {"text:SetFontSize('14') assert(text:GetFontSize() == 14, text:GetFontSize())", ""},
      {"text:SetFontSize() assert(text:GetFontSize() == 0, text:GetFontSize())", ""},
      {"vector.x = '1.5' assert(vector.x == 1.5, vector.x)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(state.Run(c.code), c.error) << c.code;
}

// A handle whose object the engine deleted is named as such.
TEST_F(ArgumentErrors, AHandleOfADeletedObjectSaysSo) {
  // Its parent takes it along.
  ASSERT_EQ(state.Run("kept = GLESText() do local p = Node() p:Attach(kept) end collectgarbage()"), "");
  EXPECT_EQ(state.Run("kept:SetString('x')"),
            "test:1: Invalid argument 1 to 'SetString' (GLESText expected, got a GLESText that was deleted)");
  EXPECT_EQ(state.Run("local x = kept.Position"),
            "test:1: Invalid argument 1 to 'Position' (Node expected, got a GLESText that was deleted)");
}

// The engine runs a chunk through its error handler: the trace, the summary and the message the
// script's own pcall got all say the same.
TEST_F(ArgumentErrors, TheEnginesHandlerAndTheScriptsPcallGetTheWholeMessage) {
  const std::string code = "local ok, e = pcall(function() Full.Color = 'red' end)\ntrace(e)\nFull.Color = 'red'";
  ASSERT_EQ(luaL_loadbuffer(state.L, code.data(), code.size(), "=gallery.lua"), 0);
  const int chunk = luaL_ref(state.L, LUA_REGISTRYINDEX);
  ProblemTally::Reset();
  t7test::CapturedTrace trace;
  const int status = LuaProtectedCall(
      LuaContext::Of(state.L),
      [chunk](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        return 0;
      },
      0);
  luaL_unref(state.L, LUA_REGISTRYINDEX, chunk);
  ASSERT_NE(status, 0);
  lua_pop(state.L, 1);
  const std::string refused = "Invalid argument 2 to 'Color' of GLESSprite2D 'Full' (Color expected, got string)";
  EXPECT_TRUE(trace.Contains("gallery.lua:1: " + refused)) << "the pcall's message: " << trace.Text();
  EXPECT_TRUE(trace.Contains("Error in lua code: gallery.lua:3: " + refused)) << trace.Text();
  EXPECT_EQ(ProblemTally::Summary(), "1 script error: gallery.lua:3: " + refused);
  ProblemTally::Reset();
}

}  // namespace
