// Tests of node transforms: parent and child transforms compose into the expected world
// transforms (translation, scale, rotation, centre and position centering), opacity multiplies
// down the tree, a transparent node takes no input, and a change reaches the children at the next
// update.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTreeTest.h"
#include "tessel7/scene/NodeTransform.h"

namespace t7test {
namespace {

using ostrim::fixed;
using ostrim::FixedFromFloat;
using tessel7::MovieClip;
using tessel7::Node;

struct Transform {
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float rotationZ = 0;
  float center[3] = {0, 0, 0};
  bool centering = false;
};

Vector3 V(const float (&v)[3]) { return Vector3(FixedFromFloat(v[0]), FixedFromFloat(v[1]), FixedFromFloat(v[2])); }

// Writes all five properties, defaults included, so the outcome depends on the case alone. The
// rotation is in degrees, about z only.
void Apply(Node& node, const Transform& t) {
  node.GetPosition().Set(V(t.position));
  node.GetScale().Set(V(t.scale));
  node.GetRotation().Set(Vector3(fixed(), fixed(), FixedFromFloat(t.rotationZ)));
  node.GetCenter().Set(V(t.center));
  node.GetPositionCentering().Set(t.centering);
}

// Where the matrix takes the point (x, y, 0).
void Map(const Matrix4& m, float x, float y, float& outX, float& outY) {
  // Rows are stored one after another with the translation in the fourth column, at indices 3 and
  // 7. The z terms are left out because z is 0.
  const Matrix4F f = tessel7::ToFloat(m);
  outX = f.m[0] * x + f.m[1] * y + f.m[3];
  outY = f.m[4] * x + f.m[5] * y + f.m[7];
}

TEST_F(SceneTreeTest, ParentAndChildTransformsComposeIntoTheWorldTransform) {
  struct Case {
    const char* what;
    Transform parent;
    Transform child;
    float point[2];     // in the child's space
    float expected[2];  // in the world
  };
  // The transforms below build on one another by copying, so changing an earlier one also changes
  // those copied from it.
  Transform moved;
  moved.position[0] = 5;
  moved.position[1] = 7;
  Transform childAt10;
  childAt10.position[0] = 10;
  Transform doubled;
  doubled.scale[0] = doubled.scale[1] = 2;
  Transform turned;
  turned.rotationZ = 90;
  Transform movedAndTurned = turned;
  movedAndTurned.position[0] = 100;
  // Doubling about (10, 10) sends the origin to (0 - 10) * 2 + 10 = -10 on both axes and leaves
  // (10, 10) in place.
  Transform aboutCenter = doubled;
  aboutCenter.center[0] = aboutCenter.center[1] = 10;
  Transform centered = aboutCenter;
  // With centering on, the centre lands on the position itself: (10 - 10) * 2 + 50 = 50.
  centered.centering = true;
  centered.position[0] = centered.position[1] = 50;
  const Transform none;
  // The child's transform applies first and the parent's second. In the scale case x = 1 becomes
  // 11 in the parent and 22 in the world. In the last rotation case (10, 0) turns to (0, 10) and
  // then moves to (100, 10); translating before rotating would give (0, 110).
  const Case cases[] = {
      {"translations add", moved, childAt10, {0, 0}, {15, 7}},
      {"the parent's scale acts on the child's offset", doubled, childAt10, {1, 0}, {22, 0}},
      {"the parent's rotation turns the child's offset", turned, childAt10, {0, 0}, {0, 10}},
      {"rotation before translation", movedAndTurned, childAt10, {0, 0}, {100, 10}},
      {"scale about the centre keeps the centre", none, aboutCenter, {10, 10}, {10, 10}},
      {"scale about the centre moves the origin", none, aboutCenter, {0, 0}, {-10, -10}},
      {"position centering puts the centre on the position", none, centered, {10, 10}, {50, 50}},
  };
  for (const Case& c : cases) {
    MovieClip clip;
    auto* parent = new Node();
    auto* child = new Node();
    clip.Attach(parent);
    parent->Attach(child);
    AttachScene(clip);
    Apply(*parent, c.parent);
    Apply(*child, c.child);
    Update(clip);
    float x = 0, y = 0;
    Map(child->GetWorldTransform(), c.point[0], c.point[1], x, y);
    // The tolerance absorbs the rounding of fixed-point values and of the rotation.
    EXPECT_NEAR(x, c.expected[0], 0.01) << c.what;
    EXPECT_NEAR(y, c.expected[1], 0.01) << c.what;
  }
}

TEST_F(SceneTreeTest, ChangesReachTheChildrenAtTheNextUpdate) {
  MovieClip clip;
  auto* parent = new Node();
  auto* child = new Node();
  clip.Attach(parent);
  parent->Attach(child);
  AttachScene(clip);
  Update(clip);
  // Element 3 is the x translation.
  EXPECT_EQ(child->GetWorldTransform().m[3], fixed());
  parent->GetPosition().Set(Vector3(fixed::FromInt(30), fixed(), fixed()));
  EXPECT_EQ(child->GetWorldTransform().m[3], fixed()) << "not before the update";
  Update(clip);
  EXPECT_EQ(child->GetWorldTransform().m[3], fixed::FromInt(30));

  // Unloaded, a change waits for the load.
  clip.SetCurrentFrame(50);
  Update(clip);
  ASSERT_FALSE(parent->IsLoaded());
  // No update runs between this change and the return to frame 1, so the single update after it
  // has to both load the nodes and bring the 40 down to the child.
  parent->GetPosition().Set(Vector3(fixed::FromInt(40), fixed(), fixed()));
  clip.SetCurrentFrame(1);
  Update(clip);
  EXPECT_EQ(child->GetWorldTransform().m[3], fixed::FromInt(40));
}

TEST_F(SceneTreeTest, OpacityMultipliesDownTheTreeAndTransparentNodesTakeNoInput) {
  MovieClip clip;
  auto* parent = new Node();
  auto* child = new Node();
  clip.Attach(parent);
  parent->Attach(child);
  AttachScene(clip);
  parent->GetOpacity().Set(fixed::FromInt(50));
  child->GetOpacity().Set(fixed::FromInt(50));
  Update(clip);
  // Opacity is set in percent and rendered as a fraction of 65536: 50 gives 32768, and half of
  // that again gives 16384 for the child.
  EXPECT_EQ(parent->GetRenderOpacity().raw(), 32768);
  EXPECT_EQ(child->GetRenderOpacity().raw(), 16384);
  EXPECT_TRUE(m_movie.GetMouseListeners().empty()) << "no pointer slots, no listener";


  // The name is given after the first attach, so the clip is detached and attached again before
  // the script looks up the global "target".
  child->SetInstanceName(u"target");
  clip.OnDetached();
  AttachScene(clip);
  ASSERT_EQ(m_state.Run("target.onPress:connect(function() end)"), "");
  // Connecting the slot is enough for this to be true; the listener itself is registered by the
  // update that follows.
  EXPECT_TRUE(child->HandlesMouse());
  Update(clip);
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 1u);
  // Only the parent becomes transparent. The child keeps its own 50, yet its product is 0.
  parent->GetOpacity().Set(fixed());
  Update(clip);
  EXPECT_EQ(child->GetRenderOpacity(), fixed());
  // The entry from the earlier update is still listed, so a second registration would make this 2.
  EXPECT_EQ(m_movie.GetMouseListeners().size(), 1u) << "a transparent node does not register again";
}

TEST(NodeTransform, ProductsTakeTheirIdentityShortCutsAndPutTheLeftFactorFirst) {
  Matrix4 m = tessel7::TranslationMatrix(Vector3(fixed::FromInt(1), fixed(), fixed()));
  const Matrix4 identity = Matrix4::m_Identity;
  EXPECT_EQ(tessel7::MultiplyInPlace(m, identity).m[3], fixed::FromInt(1));
  // A copy, because the product is written into the first argument and the shared identity must
  // stay intact.
  Matrix4 i = Matrix4::m_Identity;
  tessel7::MultiplyInPlace(i, m);
  EXPECT_EQ(i.m[3], fixed::FromInt(1));
  // n x m: scaling after translating doubles the translation.
  tessel7::MultiplyInPlace(m, tessel7::ScaleMatrix(Vector3(fixed::FromInt(2), fixed::FromInt(2), fixed::FromInt(1))));
  // The x translation of 1 is doubled to 2; with the factors the other way round it would stay 1.
  EXPECT_EQ(m.m[3], fixed::FromInt(2));
  EXPECT_EQ(tessel7::RotationMatrix(Vector3()).m[0], fixed::FromInt(1));
}

}  // namespace
}  // namespace t7test
