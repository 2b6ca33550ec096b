// Tests of the script class of the scroll physics (its constructors, settings, finger and gesture
// event as a script drives them), of the "ScrollBehavior" class record, and of the out-parameter
// holders over nodes, Vector3 and RectFProperty as a hook's script function uses them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ModuleState.h"
#include "support/CapturedDebugOutput.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/lists/CListViewScrollPhysics.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/WMMessage.h"
#include "tessel7/script/event.h"
#include "tessel7/script/out_param.h"

namespace {

using bindingtest::ModuleState;
using tessel7::CListViewScrollPhysics;

// Run returns the script's error text, or an empty string when the script ends normally, so one
// long script can hold its checks as Lua asserts and C++ need only compare with "". The handler
// notes CurrentBehavior at the moment of each notification, which is how the script proves that
// the states came in the order 4 then 5 and not just that it ended in 5.
TEST(ScrollPhysicsBinding, AScriptFeedsTheFingerAndHearsTheGesture) {
  // Declared before the state, so the virtual clock is in place before the script makes its
  // physics and, as locals are destroyed in reverse order, is still there when the state goes.
  t7test::ScopedVirtualClock clock;
  ModuleState state;
  // The press is at y = 300 and the move to -3.2 is floored to -4, so the movement is 300 - (-4) =
  // 304; cutting the fraction off towards zero would give 303. VelocityFactor is read without
  // having been set, so 2 is its starting value.
  ASSERT_EQ(state.Run("physics = CListViewScrollPhysics()\n"
                      "heard = {}\n"
                      "physics.OnGestureNotify:connect(function() heard[#heard + 1] = physics.CurrentBehavior end)\n"
                      "physics.DistanceToPan = 20\n"
                      "physics:SetInitTimePeriod(300)\n"
                      "physics.FlickUpThreshold = 0.25\n"
                      "assert(physics:GetDistanceToPan() == 20 and physics.InitTimePeriod == 300)\n"
                      "assert(physics.FlickUpThreshold == 0.25 and physics.VelocityFactor == 2)\n"
                      "physics:MouseButtonDown(10, 300)\n"
                      "physics:MouseMove(10.7, -3.2)\n"
                      "assert(physics:GetMovement() == 304)\n"
                      "assert(physics:GetLastPosition() ~= nil and physics:GetFlickDirection() == 2)\n"
                      "physics:MouseButtonUp(10, -3)\n"
                      "assert(#heard == 2 and heard[1] == 4 and heard[2] == 5, table.concat(heard, ','))\n"
                      "assert(physics.Velocity == physics:GetVelocity() and physics.Velocity == 0)\n"
                      "physics.CurrentBehavior = 5\n"
                      "physics:UpdateBehavior()\n"
                      "assert(physics:GetCurrentBehavior() == 5 and not physics:IsFlick())"),
            "");
  // The pointer is borrowed from the object behind the script's global and is good only while that
  // object lives, that is, until the collection at the end of this test.
  auto* physics = state.Object<CListViewScrollPhysics>("physics", state.Type(u"_p_CListViewScrollPhysics"));
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(physics->GetLastPosition(), (tessel7::Point{10, -4})) << "10.7 and -3.2 arrive floored";
  // Both members can be read, as the script above does, but assigning to them is an error that
  // carries the chunk name and line.
  EXPECT_EQ(state.Run("physics.Velocity = 1"), "test:1: Attempt to set immutable variable: Velocity");
  EXPECT_EQ(state.Run("physics.OnGestureNotify = 1"), "test:1: Attempt to set immutable variable: OnGestureNotify");
  // The handler looks physics up as a global each time it runs and captures no object, so clearing
  // the global leaves the connected function holding nothing back. The C++ pointer must not be
  // used after this line.
  EXPECT_EQ(state.Run("physics = nil collectgarbage()"), "");
}

// The point is copied into its script value, so the collector frees it with the value; a point
// made apart from the value would be left behind at every read.
TEST(ScrollPhysicsBinding, TheLastPositionLivesInsideItsScriptValue) {
  ModuleState state;
  ASSERT_EQ(state.Run("physics = CListViewScrollPhysics()\n"
                      "physics:MouseButtonDown(10, 300)\n"
                      "physics:MouseMove(12, 40)\n"
                      "point = physics:GetLastPosition()"),
            "");
  auto* physics = state.Object<CListViewScrollPhysics>("physics", state.Type(u"_p_CListViewScrollPhysics"));
  ASSERT_NE(physics, nullptr);
  // Taken from the C++ object as a separate copy, to be compared with the bytes found inside the
  // script's value.
  const tessel7::Point expected = physics->GetLastPosition();
  lua_getglobal(state.L, "point");
  ASSERT_EQ(lua_type(state.L, -1), LUA_TUSERDATA);
  const auto* value = static_cast<const unsigned char*>(lua_touserdata(state.L, -1));
  // The point's bytes start where the record's ptr field would be, so the fields ahead of ptr keep
  // their usual places and the type and own fields can still be read through SwigObject.
  const size_t head = offsetof(SwigObject, ptr);
  // An exact size is asked for: the head and one Point, with no room for a pointer to a point held
  // elsewhere.
  EXPECT_EQ(lua_objlen(state.L, -1), head + sizeof(tessel7::Point));
  const auto* object = reinterpret_cast<const SwigObject*>(value);
  EXPECT_EQ(object->type, state.Type(u"_p_tessel7__Point"));
  // Zero means the value has no separate object to delete; the point's memory goes when Lua frees
  // the userdata.
  EXPECT_EQ(object->own, 0);
  tessel7::Point held;
  // The bytes are copied out and not read through a Point pointer, because the offset follows from
  // SwigObject's layout and promises nothing about a Point living there.
  std::memcpy(&held, value + head, sizeof held);
  EXPECT_EQ(held, expected);
  // Balances the lua_getglobal above, so that the stack is as it was before the next script runs.
  lua_pop(state.L, 1);
  // Each pass makes a value and drops it at once, so the collector has many points to deal with,
  // along with the kept one and the physics itself.
  EXPECT_EQ(state.Run("for i = 1, 1000 do physics:GetLastPosition() end\n"
                      "point, physics = nil collectgarbage()"),
            "");
}

// Lua strings and numbers are refused as window names even when they look like '123', with the
// position of the bad argument in the message. Nil is accepted in the same places: in the
// two-argument call with nil and 5, the complaint is about argument 2.
TEST(ScrollPhysicsBinding, TheWindowFormsTakeOnlyTheEnginesStringObject) {
  ModuleState state;
  t7test::CapturedDebugOutput output;
  EXPECT_NE(state.Run("CListViewScrollPhysics('123')").find("Invalid argument 1"), std::string::npos);
  EXPECT_NE(state.Run("CListViewScrollPhysics('123', nil)").find("Invalid argument 1"), std::string::npos);
  EXPECT_NE(state.Run("CListViewScrollPhysics(nil, 5)").find("Invalid argument 2"), std::string::npos);
  // Three arguments fit none of the constructors, so the error comes from choosing the overload
  // and names the function instead of an argument position.
  EXPECT_NE(state.Run("CListViewScrollPhysics(nil, nil, nil)")
                .find("test:1: No matching function for overloaded 'new_CListViewScrollPhysics'"),
            std::string::npos);
  // A nil name names no window: an object without the library's instance.
  tessel7::WMMessage message;
  message.msg = 281;
  state.Lend(message, u"message");
  // The object made from a nil name must still take calls: the scroll setting passes without an
  // error and the gesture is answered with false. The complaint about the window goes to the debug
  // output, not to the script.
  EXPECT_EQ(state.Run("local p = CListViewScrollPhysics(nil)\n"
                      "p:SetHScroll(3)\n"
                      "assert(p:OnQuenroGesture(message) == false)"),
            "");
  EXPECT_TRUE(output.Contains("[CListViewScrollPhysics] HWND is invalid!\r\n"));
  // In a method call the object before the colon counts as argument 1, so the nil message is
  // argument 2.
  EXPECT_NE(state.Run("CListViewScrollPhysics():OnQuenroGesture(nil)").find("Invalid argument 2"), std::string::npos);
  EXPECT_NE(state.Type(u"_p_tessel7__ScrollBehavior"), nullptr) << "the class record of the constants' scope";
}

// Fires a C++ event whose arguments are holders over three local variables, lets the Lua handler
// write through them, and then looks at the variables themselves.
TEST(ScrollPhysicsBinding, HoldersOfNodesVectorsAndRectanglesReachTheVariable) {
  ModuleState state;
  ostrim::event<void (*)(out_param<tessel7::Node*>, out_param<Vector3>, out_param<RectFProperty>)> hook;
  state.LendEvent(hook, u"hook");
  tessel7::Node node;
  state.Lend(node, u"node");
  // The two wrong calls go through pcall so that the handler can check their messages and carry
  // on. The vector is written twice on purpose: x is set to 7 through value, and the new Vector3
  // takes its x from value again, so a final x of 7 shows that the first write reached the
  // variable.
  ASSERT_EQ(state.Run("hook:connect(function(nodeSlot, vector, rect)\n"
                      "  assert(nodeSlot.value ~= nil and nodeSlot.value ~= node, 'the address, not the node')\n"
                      "  local ok, message = pcall(nodeSlot.set, nodeSlot, vector)\n"
                      "  assert(not ok and message:find('out_paramNodep_set', 1, true), message)\n"
                      "  ok, message = pcall(vector.set, vector, node)\n"
                      "  assert(not ok and message:find('Invalid argument 2', 1, true), message)\n"
                      "  nodeSlot:set(node)\n"
                      "  vector.value.x = 7\n"
                      "  vector:set(Vector3(vector.value.x, 8, 9))\n"
                      "  local other = RectFProperty()\n"
                      "  rect:set(other)\n"
                      "end)"),
            "");
  // Starts as null, yet the handler sees a nodeSlot.value that is not nil, because value there is
  // the address of this variable and not the node in it.
  tessel7::Node* answer = nullptr;
  Vector3 vector;
  RectFProperty rect(RectF(ostrim::FixedFromFloat(1), ostrim::FixedFromFloat(2), ostrim::FixedFromFloat(3),
                           ostrim::FixedFromFloat(4)));
  int changes = 0;
  // Connected after the rectangle has its first value, so the count covers only what the hook
  // does. The plus sign turns the lambda into a plain function pointer, which receives &changes as
  // its first argument.
  rect.changed.ConnectMember(&changes, +[](int* n, RectFProperty&) { ++*n; });
  // The holders keep addresses of the locals above, which therefore have to outlive the call.
  hook.Fire(out_param<tessel7::Node*>(&answer), out_param<Vector3>(&vector), out_param<RectFProperty>(&rect));
  EXPECT_EQ(answer, &node);
  EXPECT_EQ(vector.x.ToFloat(), 7);
  EXPECT_EQ(vector.z.ToFloat(), 9);
  // The rectangle was built with four nonzero numbers, so a width of 0 can only have come from the
  // script's default RectFProperty.
  EXPECT_EQ(rect.Get().width.ToFloat(), 0) << "the other property's value";
  EXPECT_EQ(changes, 1) << "through the property's assignment";
}

}  // namespace
