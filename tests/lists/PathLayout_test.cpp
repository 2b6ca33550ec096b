// PathLayout_test.cpp - the path layout over a generator of plain items and a stand-in list:
// placement without handlers, paths answered by handlers, smoothing and its snap, new items placed
// at once, the realized viewport and degenerate viewports and factors.
#include <gtest/gtest.h>

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ListLayoutContract.h"
#include "ListTestDoubles.h"
#include "tessel7/lists/PathLayout.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using namespace listtest;

// The shared contract tests run against PathLayout as well, so the tests below cover only what the
// paths, smoothing and realized viewport add.
INSTANTIATE_TYPED_TEST_SUITE_P(Path, ListLayoutContract, MakeWithRows<PathLayout>);

// A position path that moves every item `shift` pixels right of its cell.
void Shifted(float* shift, unsigned, const Vector3F& position, const Vector3F&, out_param<Vector3F> answer,
             out_param<bool> handled) {
  // The shift is read through the pointer on each call, so a test moves every target by changing
  // its own local and then asking for a pass.
  answer.set(Vector3F(position.x + *shift, position.y, position.z));
  handled.set(true);
}

// SetUp leaves the layout uninitialized, so each test first sets its switches, handlers and
// viewport and then calls Initialize itself.
class PathLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collection->count = 12;
    generator.Initialize(&host, &platform, &library);
    layout.SetItemSize(120, 80, 0);
  }
  // The layout is finalized while the generator it was initialized with is still usable, and only
  // if the test got as far as initializing it.
  void TearDown() override {
    if (layout.IsInitialized()) layout.Finalize();
    generator.Reset();
  }
  Node* Item(unsigned index) { return generator.GetItem(index); }
  // The item is dereferenced unchecked, so the index must be realized.
  Vector3F Position(unsigned index) { return Vector3F(Item(index)->GetPosition().Get()); }
  // Passes until the layout stops asking for one (at most `limit`); the number run.
  int Settle(int limit) {
    // Returning the limit itself means the layout may still want passes, so callers compare the
    // result with a lower number to prove that it settled.
    int passes = 0;
    while (layout.RequiresLayout() && passes < limit) {
      layout.PerformLayout();
      ++passes;
    }
    return passes;
  }

  StandInHost host;
  StandInPlatform platform;
  Library library;
  // Declared before the generator, whose initializer takes the raw pointer from it.
  boost::intrusive_ptr<ScriptedCollection> collection{new ScriptedCollection};
  TestGenerator generator{collection.get()};
  PathLayout layout;
};

TEST_F(PathLayoutTest, WithoutHandlersEveryPathLeavesTheGridPlacement) {
  layout.UsePositionPath = layout.UseOpacityPath = layout.UseScalePath = layout.UseRotationPath = true;
  layout.SmoothPosition = layout.SmoothOpacity = layout.SmoothScale = layout.SmoothRotation = true;
  layout.Initialize(&generator, &host);
  layout.SetScrollOffset({0, 30, 0});
  layout.PerformLayout();
  EXPECT_FALSE(layout.RequiresLayout()) << "nothing moves";
  // Four lines of two columns fill the viewport, and scrolling by 30 brings in part of a fifth,
  // hence ten items.
  for (unsigned index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    const Vector3F grid = layout.CalculateItemPosition(index);
    EXPECT_EQ(Position(index).x, grid.x);
    // Lines run towards negative y, so scrolling down raises the items: index 2, at -80 on the
    // grid, stands at -50.
    EXPECT_EQ(Position(index).y, grid.y + 30);
    EXPECT_EQ(Item(index)->GetOpacity().Get().ToFloat(), 100);
    EXPECT_EQ(Vector3F(Item(index)->GetScale().Get()).x, 1);
    EXPECT_EQ(Vector3F(Item(index)->GetRotation().Get()).z, 0);
  }
  EXPECT_EQ(layout.GetIndexAtPoint(130, -60), 3) << "hit testing stays on the grid";
}

TEST_F(PathLayoutTest, ASmoothedPositionApproachesByAFactorThenSnaps) {
  float shift = 0;
  layout.ExtendGetPositionAtPoint.ConnectMember(&shift, &Shifted);
  layout.UsePositionPath = layout.SmoothPosition = true;
  layout.Initialize(&generator, &host);
  layout.PerformLayout();
  EXPECT_EQ(Position(2).x, 0);
  shift = 120;
  layout.UseScalePath = true;
  EXPECT_FALSE(layout.RequiresLayout()) << "a written switch alone asks for nothing";
  layout.NotifyPathChanged();
  layout.PerformLayout();
  // Each pass covers a twelfth of the remaining distance: 120 / 12 = 10, which leaves 110 for the
  // next pass.
  EXPECT_EQ(Position(2).x, 10);
  layout.PerformLayout();
  EXPECT_NEAR(Position(2).x, 10 + 110.0f / 12, 1e-3);
  EXPECT_LT(Settle(200), 200);
  // Exact equality needs the snap, as dividing the remainder alone only brings the item ever
  // closer.
  EXPECT_EQ(Position(2).x, 120) << "snapped onto the target";
}

TEST_F(PathLayoutTest, ANewItemIsPlacedAtOnceWhileItsOpacityStillApproaches) {
  float shift = 50;
  layout.ExtendGetPositionAtPoint.ConnectMember(&shift, &Shifted);
  // The bound float only satisfies the handler's signature; the opacity answer is a constant 40.
  layout.ExtendGetOpacityAtPoint.ConnectMember(
      &shift, +[](float*, unsigned, const Vector3F&, const Vector3F&, out_param<float> answer, out_param<bool> handled) {
        answer.set(40);
        handled.set(true);
      });
  layout.UsePositionPath = layout.SmoothPosition = layout.UseOpacityPath = layout.SmoothOpacity = true;
  layout.Initialize(&generator, &host);
  layout.PerformLayout();
  EXPECT_EQ(Position(1).x, 120 + 50);
  const float opacity = Item(1)->GetOpacity().Get().ToFloat();
  // After one pass the opacity lies strictly between its initial 100 and the target, while the
  // position above is already exact.
  EXPECT_GT(opacity, 40);
  EXPECT_LT(opacity, 100);
  EXPECT_TRUE(layout.RequiresLayout());
  Settle(500);
  EXPECT_EQ(Item(1)->GetOpacity().Get().ToFloat(), 40);
}

TEST_F(PathLayoutTest, AFactorBelowOneReachesTheTargetInsteadOfRunningAway) {
  float shift = 0;
  layout.ExtendGetPositionAtPoint.ConnectMember(&shift, &Shifted);
  layout.UsePositionPath = layout.SmoothPosition = true;
  layout.Initialize(&generator, &host);
  layout.PerformLayout();
  // Used as plain divisors, these would misbehave: 0.5 turns a distance of 60 into a step of 120,
  // which overshoots by 60 again and again, -3 steps away from the target, and 0 and NaN give no
  // finite step.
  for (float factor : {0.0f, 0.5f, -3.0f, NAN}) {
    SCOPED_TRACE(factor);
    layout.PositionSmoothFactor = factor;
    // Each factor gets a fresh distance of 60, because the previous one has already brought the
    // items to their target.
    shift += 60;
    layout.NotifyPathChanged();
    EXPECT_LE(Settle(10), 2);
    EXPECT_EQ(Position(0).x, shift);
  }
}

TEST_F(PathLayoutTest, AViewportWithoutWidthStillLaysItemsOutAtPointXZero) {
  // Set before Initialize; without width the list falls back to a single column, so four lines of
  // 80 hold four items.
  host.viewport = {0, 320, 0};
  std::vector<float> points;
  layout.OnItemArranged.ConnectMember(
      &points, +[](std::vector<float>* seen, unsigned, Node*, const Vector3F&, const Vector3F& point) {
        seen->push_back(point.x);
      });
  layout.Initialize(&generator, &host);
  layout.PerformLayout();
  EXPECT_EQ(layout.GetVisibleCount(), 4);
  ASSERT_EQ(points.size(), 8u) << "each new item is arranged when made and again by the pass";
  // A NaN from dividing by the zero width would fail this comparison too.
  for (float x : points) EXPECT_EQ(x, 0);
  EXPECT_EQ(Position(3).y, -240);
}

TEST_F(PathLayoutTest, TheRealizedViewportCanBeWidenedByAScript) {
  // The handler edits the proposed origin and size in place and leaves the handled flag unset; the
  // change still counts. Here y grows downwards, so subtracting 80 adds a line above and the extra
  // 160 of height leaves one more below.
  layout.ExtendGetRealizedViewport.ConnectMember(
      &layout, +[](PathLayout*, out_param<Vector3F> origin, out_param<Vector3F> size, out_param<bool>) {
        origin.get().y -= 80;
        size.get().y += 160;
      });
  layout.Initialize(&generator, &host);
  layout.SetScrollOffset({0, 160, 0});
  layout.PerformLayout();
  // Lines 1 to 6 of two columns instead of lines 2 to 5.
  EXPECT_EQ(layout.GetVisibleHeadIndex(), 2);
  // Six lines of two would reach index 13, but the collection ends at index 11, so indexes 2 to 11
  // remain.
  EXPECT_EQ(layout.GetVisibleCount(), 10);
  EXPECT_NE(Item(2), nullptr);
}

}  // namespace
