// Tests of out-parameters kept by scripts past the call that received them: the out-parameter and
// the vector it handed out expire when that call returns, so later uses raise script errors and
// leave the caller's variables alone; within nested calls they live as long as their own call.
#include <gtest/gtest.h>

#include <string>

#include "ListScriptTest.h"
#include "tessel7/lists/ListEvents.h"

namespace {

using listtest::StandInItem;

using OutParameters = listtest::ListScriptTest;

TEST_F(OutParameters, KeptOutParametersExpireWhenTheHandlerReturns) {
  ostrim::PointHook hook;
  ostrim::GeneratorEvents<int, StandInItem>::CreateHook factory;
  Connect(hook,
          "function(index, first, second, value, handled)\n"
          "  keptValue, keptFlag, keptVector = value, handled, value.value\n"
          "  keptVector.x = 1 handled.value = true\n"
          "end");
  Connect(factory, "function(entry, item, handled) keptItem = item end");
  Vector3F answer;
  bool handled = false;
  hook.Fire(0, Vector3F(), Vector3F(), out_param<Vector3F>(&answer), out_param<bool>(&handled));
  StandInItem* item = nullptr;
  bool made = false;
  factory.Fire(5, out_param<StandInItem*>(&item), out_param<bool>(&made));
  ASSERT_EQ(answer.x, 1);
  ASSERT_TRUE(handled);

  EXPECT_NE(Run("keptValue:set(Vector3F(9, 9, 9))").find("Invalid argument 1"), std::string::npos);
  for (const char* use : {"keptValue.value = Vector3F(9, 9, 9)", "keptVector.y = 9", "return keptVector.x",
                          "keptFlag.value = false", "keptFlag:set(false)", "keptItem:set(nil)"})
    EXPECT_NE(Run(use), "") << use;
  EXPECT_EQ(answer.x, 1);
  EXPECT_EQ(answer.y, 0);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Run("collectgarbage()"), "");
}

int FireNotify(lua_State* L) {
  static_cast<ostrim::NotifyEvent*>(lua_touserdata(L, lua_upvalueindex(1)))->Fire();
  return 0;
}

TEST_F(OutParameters, AnOutParameterLivesAsLongAsItsOwnCallAcrossNestedCalls) {
  ostrim::NotifyEvent inner;
  lua_pushlightuserdata(L, &inner);
  lua_pushcclosure(L, FireNotify, 1);
  lua_setglobal(L, "fireInner");
  Connect(inner, "function() innerVector = outerValue:get() innerVector.x = 5 end");
  ostrim::PointHook outer;
  Connect(outer,
          "function(index, first, second, value, handled)\n"
          "  outerValue = value fireInner()\n"
          "  note(innerVector.x) innerVector.y = 6 handled.value = true\n"
          "end");
  const Vector3F answer = ostrim::AskHook<Vector3F>(outer, Vector3F(), Vector3F(), 0u, Vector3F(), Vector3F());
  EXPECT_EQ(answer.x, 5);
  EXPECT_EQ(answer.y, 6);
  EXPECT_EQ(Log(), "5");
  EXPECT_NE(Run("innerVector.z = 7"), "");
  EXPECT_NE(Run("outerValue:get()"), "");
}

}  // namespace
