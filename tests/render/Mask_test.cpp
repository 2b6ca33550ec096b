// Mask tests: a mask clips its children to its rectangle, nested masks to the intersection (empty
// when they are apart, and when they only touch), the scissor test is off once the last mask of a
// frame has popped, and the rectangle follows the enclosing transform, or with MovingByPosition the
// mask's own, also for a mask attached under a parent that no longer moves.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "SceneRenderTest.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESSprite2D.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESMask;
using tessel7::GLESSprite2D;
using tessel7::Rect;

constexpr HeadlessGL::Pixel kRed{255, 0, 0, 255};
constexpr HeadlessGL::Pixel kGreen{0, 255, 0, 255};

class MaskTest : public SceneRenderTest {
 protected:
  GLESMask* AddMask(Rect rectangle, tessel7::Node* parent = nullptr) {
    GLESMask* mask = Add<GLESMask>(parent);
    mask->GetRectangle().Set(rectangle);
    return mask;
  }
  // A sprite over the whole surface.
  GLESSprite2D* Fill(tessel7::Node* parent, Color colour = Color{255, 0, 0, 255}) {
    GLESSprite2D* sprite = Add<GLESSprite2D>(parent);
    sprite->GetSize().Set(Size{Fixed(kSide), Fixed(kSide)});
    sprite->SetColor(colour);
    return sprite;
  }
};

TEST_F(MaskTest, ClipsItsChildrenToItsRectangle) {
  Fill(AddMask(Rect{8, 12, 20, 10}));
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{8, 12, 20, 10, 200}));
  EXPECT_TRUE(m_context.GetRectangles().empty());
}

struct NestedCase {
  const char* name;
  Rect outer;
  Rect inner;
  Coverage drawn;
};

class NestedMaskTest : public MaskTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedMaskTest, ClipToTheIntersection) {
  const NestedCase& c = GetParam();
  Fill(AddMask(c.inner, AddMask(c.outer)));
  Frame();
  EXPECT_EQ(CoverageOf(kRed), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, NestedMaskTest,
    ::testing::Values(NestedCase{"Overlapping", {8, 8, 20, 20}, {18, 12, 20, 30}, {18, 12, 10, 16, 160}},
                      NestedCase{"InnerInside", {4, 4, 40, 40}, {10, 10, 5, 6}, {10, 10, 5, 6, 30}},
                      NestedCase{"Apart", {0, 0, 10, 10}, {30, 30, 10, 10}, {}},
                      NestedCase{"TouchingEdges", {0, 0, 10, 10}, {10, 0, 10, 10}, {}},
                      NestedCase{"NegativeExtentClipsAll", {0, 0, 30, 30}, {5, 5, -10, 10}, {}}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

TEST_F(MaskTest, IntersectionOfTouchingRectanglesIsEmptyNotDisjoint) {
  // Touching: the place is where they meet; apart: the new rectangle's own place.
  EXPECT_EQ(GLESMask::Intersect(Rect{10, 0, 10, 10}, Rect{0, 0, 10, 10}), (Rect{10, 0, 0, 10}));
  EXPECT_EQ(GLESMask::Intersect(Rect{30, 30, 10, 10}, Rect{0, 0, 10, 10}), (Rect{30, 30, 0, 0}));
}

TEST_F(MaskTest, ScissorTestIsOffAfterTheLastMask) {
  Fill(AddMask(Rect{0, 0, 8, 8}, AddMask(Rect{0, 0, 16, 16})));
  GLESSprite2D* after = Fill(nullptr, Color{0, 255, 0, 255});
  after->GetPosition().Set(Vector3(Fixed(32), fixed(), fixed()));
  Frame();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(CoverageOf(kGreen), (Coverage{32, 0, 32, 64, 32 * 64}));
  EXPECT_EQ(CoverageOf(kRed).count, 8 * 8);
}

TEST_F(MaskTest, PlacementFollowsTheEnclosingTransformUnlessMovingByPosition) {
  tessel7::Node* parent = Add<tessel7::Node>();
  parent->GetPosition().Set(Vector3(Fixed(10), Fixed(-5), fixed()));
  GLESMask* mask = AddMask(Rect{0, 0, 8, 8}, parent);
  mask->GetPosition().Set(Vector3(Fixed(20), Fixed(-20), fixed()));
  Fill(mask);
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{10, 5, 8, 8, 64})) << "the mask's own position has no effect";

  mask->SetMovingByPosition(true);
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{30, 25, 8, 8, 64}));
  EXPECT_EQ(mask->GetScreenRectangle().Get(), (Rect{30, 25, 8, 8}));
}

TEST_F(MaskTest, AttachedUnderASettledParentClipsAndDrawsAtItsPlace) {
  tessel7::Node* parent = Add<tessel7::Node>();
  parent->GetPosition().Set(Vector3(Fixed(10), Fixed(-5), fixed()));
  Frame();
  Frame();  // the parent has stopped moving
  // The child starts inside the clip and runs past its right and bottom edges.
  GLESSprite2D* child = Add<GLESSprite2D>(AddMask(Rect{0, 0, 8, 8}, parent));
  child->GetSize().Set(Size{Fixed(16), Fixed(16)});
  child->GetPosition().Set(Vector3(Fixed(4), Fixed(-4), fixed()));
  child->SetColor(Color{255, 0, 0, 255});
  Frame();
  EXPECT_EQ(CoverageOf(kRed), (Coverage{14, 9, 4, 4, 16}));
}

TEST_F(MaskTest, FixedRectangleSetsTheWholeRectangle) {
  struct Counter {
    int fired = 0;
    void Hit() { ++fired; }
  } counter;
  GLESMask mask;
  mask.GetRectangle().changed.ConnectMember(&counter, &Counter::Hit);
  mask.GetFRectangle().Set(RectF(ostrim::FixedFromFloat(10.7f), ostrim::FixedFromFloat(20.2f),
                                 ostrim::FixedFromFloat(100.9f), ostrim::FixedFromFloat(50.5f)));
  EXPECT_EQ(mask.GetRectangle().Get(), (Rect{10, 20, 100, 50}));
  EXPECT_EQ(counter.fired, 1);
  mask.GetRectangle().Set(Rect{1, 2, 3, 4});
  EXPECT_EQ(mask.GetFRectangle().Get().x, ostrim::FixedFromFloat(10.7f)) << "no writing back";
}

}  // namespace
}  // namespace t7test
