// Tests of the script classes of list views: a scene's list view lent to a script, which hands it a
// layout it made (the list view owns it from then on), reads and writes its settings (whole
// integers past 32767 included) and its "Viewport" property object, and asks it for indexes; the
// sequential list view's class stands on its own template instance.
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/lists/TileLayout.h"
#include "tessel7/scene/Movie.h"

namespace {

using bindingtest::ModuleState;

TEST(ListViewBinding, AScriptHandsALayoutOverAndDrivesTheSettings) {
  ModuleState state;
  tessel7::ListView list;
  state.Lend(list, u"list");
  ASSERT_EQ(state.Run("assert(list:TypeOf('ListViewBase') and list:TypeOf('ListView'))\n"
                      "assert(list:GetGenerator() == nil and list:GetLayout() == nil)\n"
                      "assert(not list:HasGenerator() and not list:HasLayout() and not list:HasComponent())\n"
                      "layout = TileLayout()\n"
                      "list:SetLayout(layout)\n"
                      "list.MouseBehavior = 4\n"
                      "list.IndicatorBarOffset = 40000\n"
                      "list.AllowScrollToEnd = true\n"
                      "local v = Vector3Property() v.x = 240 v.y = 320\n"
                      "list.Viewport = v\n"
                      "assert(list.Viewport.y == 320)\n"
                      "assert(list:GetMouseBehavior() == 4 and list:GetIndicatorBarOffset() == 40000)\n"
                      "assert(list:GetIndexAtPoint(1, -1) == -1 and not list:IsScrolling())\n"
                      "assert(list:IndicatorBarVisibility() == false)\n"
                      "assert(list.OnIndicatorBarVisibility.count == 0)\n"
                      "layout = nil collectgarbage('collect')"),
            "");
  ASSERT_NE(list.GetLayoutObject(), nullptr) << "the list view owns the layout the script made";
  EXPECT_TRUE(list.GetLayoutObject()->GetAllowScrollToEnd());
  EXPECT_EQ(list.GetMouseBehavior(), 4);
  EXPECT_EQ(list.GetIndicatorBarOffset(), 40000);
  EXPECT_EQ(list.GetViewport().x, 240);
  EXPECT_EQ(state.Run("assert(list.ComponentLibraryID == -1 and list.ComponentLibraryName == '')"), "");
  EXPECT_EQ(state.Run("list:SetLayout(nil)"), "");
  EXPECT_EQ(list.GetLayoutObject(), nullptr);
}

// In a movie with a script state, the list view keeps the handles of what it was given, and forgets
// them with their objects.
TEST(ListViewBinding, TheKeptHandlesNameTheCurrentGeneratorAndLayoutOnly) {
  ModuleState state;
  tessel7::Movie movie;
  tessel7::ListView list;
  state.Attach(list, &movie);
  state.Lend(list, u"list");
  EXPECT_EQ(state.Run("list:SetGenerator(LibraryGeneratorint(VectorNotifyint(), nil, 'none', 1))\n"
                      "local layout = TileLayout() layout.ItemSize = Vector3F(10, 20, 0)\n"
                      "list:SetLayout(layout)\n"
                      "assert(list:HasGenerator() and list:HasLayout())\n"
                      "assert(list:GetGenerator():GetCount() == 0)\n"
                      "assert(list:GetLayout().ItemSize.y == 20)\n"
                      "list:SetLayout(TileLayout())\n"
                      "assert(list:GetLayout().ItemSize.y == 0, 'the new layout')\n"
                      "list:SetLayout(nil) list:SetGenerator(nil)\n"
                      "assert(list:GetLayout() == nil and list:GetGenerator() == nil)\n"
                      "assert(not list:HasGenerator() and not list:HasLayout())"),
            "");
}

TEST(ListViewBinding, TheSequentialListViewIsANodeAndAnItemHost) {
  ModuleState state;
  tessel7::SequentialListView list;
  state.Lend(list, u"list");
  EXPECT_EQ(state.Run("assert(list:TypeOf('SequentialListView') and list:GetHostObject() ~= nil)\n"
                      "assert(list:GetIndexAtPoint(0, 0) == -1 and list:GetVerticalScrollOffset() == 0)\n"
                      "list:SetLayout(nil)"),
            "");
}

}  // namespace
