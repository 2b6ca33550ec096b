// Tests of the script classes of the grid layouts: a path layout made and tuned by a script whose
// hooks answer through the out-parameter objects and move the items of a real pass, and the tile
// layout's size forms, options and snapping constants as scripts read and write them.
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "lists/ListTestDoubles.h"
#include "ModuleState.h"
#include "tessel7/lists/PathLayout.h"
#include "tessel7/scene/Library.h"

namespace {

using bindingtest::ModuleState;
using namespace listtest;

TEST(LayoutBinding, PathHooksAnsweredByAScriptMoveTheItems) {
  ModuleState state;
  // The layout is a global because the C++ code below looks it up by name after the chunk has
  // ended. The hooks fill their out-parameters in both ways scripts may use, by assigning value
  // and by calling set.
  ASSERT_EQ(state.Run("layout = PathLayout()\n"
                      "layout:SetItemSize(120, 80, 0)\n"
                      "layout.UsePositionPath, layout.UseOpacityPath = true, true\n"
                      "layout.SmoothPosition, layout.PositionSmoothFactor = true, 0\n"
                      "layout.ExtendGetPositionAtPoint:connect(function(index, position, point, answer, handled)\n"
                      "  answer.value = Vector3F(position.x + 15, position.y, 0)\n"
                      "  handled.value = true\n"
                      "end)\n"
                      "layout.ExtendGetOpacityAtPoint:connect(function(index, position, point, answer, handled)\n"
                      "  answer:set(point.y * 100) handled:set(true)\n"
                      "end)\n"
                      "assert(layout.PositionSmoothFactor == 0 and layout.ItemSize.x == 120)"),
            "");
  auto* layout = state.Object<tessel7::PathLayout>("layout", state.Type(u"_p_tessel7__PathLayout"));
  ASSERT_NE(layout, nullptr);
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<ScriptedCollection> collection{new ScriptedCollection};
  collection->count = 6;
  TestGenerator generator(collection.get());
  generator.Initialize(&host, &platform, &library);
  layout->Initialize(&generator, &host);
  for (int pass = 0; pass < 3; ++pass) layout->PerformLayout();
  EXPECT_FALSE(layout->RequiresLayout()) << "a factor of 0 reaches the target at once";
  // The viewport is 240 wide, so two items of 120 fit in a row and index 3 is the second item of
  // the second row, at (120, -80). The position hook adds 15 to x, which gives 135.
  const Vector3F third(generator.GetItem(3)->GetPosition().Get());
  EXPECT_EQ(third.x, 135);
  EXPECT_EQ(third.y, -80);
  // The hook gets the point as a share of the viewport: 80 / 320 is 0.25, and times 100 that is
  // 25.
  EXPECT_EQ(generator.GetItem(3)->GetOpacity().Get().ToFloat(), 25) << "80 of a 320-pixel viewport";
  // The layout is unbound first and the generator reset after it, while the host, library and
  // collection they were given still exist.
  layout->Finalize();
  generator.Reset();
}

TEST(LayoutBinding, TileLayoutOptionsAndSizeForms) {
  ModuleState state;
  // The numbers compared, 2.5 and 0.5, are exact in binary, so equality holds even if they pass
  // through a float. The last calls go to a layout that was not bound to a generator, which must
  // answer with no items and index -1.
  EXPECT_EQ(state.Run("local t = TileLayout()\n"
                      "t:SetItemSize(Vector3F(10, 20, 0))\n"
                      "assert(t:GetItemSize().y == 20)\n"
                      "t.ItemSize = Vector3F(30, 40, 0)\n"
                      "assert(t.ItemSize.x == 30)\n"
                      "t.ScrollBehavior = ScrollBehavior_Snake\n"
                      "assert(t:GetScrollBehavior() == 1)\n"
                      "assert(t.SnapDelta == 10 and t.MinDistanceMultiplier == 2.5)\n"
                      "t.MinSnapVelocity = 0.5\n"
                      "assert(t.MinSnapVelocity == 0.5)\n"
                      "assert(t.DisableScrollClamping == false and t.BringSelectedIntoView == true)\n"
                      "assert(t.SelectionNode == nil and t.ExtendShowSelector.count == 0)\n"
                      "assert(t:CalculateItemPosition(3).x == 0)\n"
                      "assert(t:GetItemCount() == 0 and t:GetIndexAtPoint(1, -1) == -1)"),
            "");
  // An item size is given as one vector or as three numbers, so two numbers match no overload.
  EXPECT_NE(state.Run("TileLayout():SetItemSize(1, 2)").find("TileLayout_SetItemSize"), std::string::npos);
}

}  // namespace
