// Tests of groups drawn headless: a collecting group draws its subtree exactly as the direct
// drawing would, at its own place among its siblings; a hidden or transparent group draws none of
// it; each collected node is drawn by its own "Visible" and "Opacity" (what its ancestors hide is
// left to the node); a node taken away between the update and the drawing is not drawn; and the
// lookup of the framebuffer-object entry points waits for a current context.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneRenderTest.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/Group.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::GLESSprite2D;
using tessel7::Group;
using tessel7::Node;

constexpr HeadlessGL::Pixel kRed{255, 0, 0, 255};
constexpr HeadlessGL::Pixel kGreen{0, 255, 0, 255};

class GroupTest : public SceneRenderTest {
 protected:
  GLESSprite2D* AddSprite(Node* parent, int x, int y, int side, Color colour) {
    GLESSprite2D* sprite = Add<GLESSprite2D>(parent);
    sprite->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    sprite->GetSize().Set(Size{Fixed(side), Fixed(side)});
    sprite->SetColor(colour);
    return sprite;
  }

  // Overlapping sprites before, inside (two levels deep, one of them under a hidden node) and after
  // the group, so that any change of drawing order or visibility changes the picture.
  void BuildScene() {
    AddSprite(nullptr, 0, 0, 40, Color{255, 0, 0, 255});
    m_group = Add<Group>();
    m_group->GetPosition().Set(Vector3(Fixed(8), Fixed(-8), fixed()));
    AddSprite(m_group, 0, 0, 30, Color{0, 255, 0, 255});
    Node* inner = Add<Node>(m_group);
    inner->GetOpacity().Set(Fixed(50));
    AddSprite(inner, 10, 10, 30, Color{0, 0, 255, 255});
    Node* hidden = Add<Node>(m_group);
    hidden->SetVisible(false);
    AddSprite(hidden, 0, 0, 60, Color{255, 255, 255, 255});
    AddSprite(nullptr, 30, 30, 20, Color{255, 255, 0, 255});
  }

  std::vector<HeadlessGL::Pixel> Picture() const { return m_gl.ReadPixels(0, 0, kSide, kSide); }

  Group* m_group = nullptr;
};

TEST_F(GroupTest, ACollectingGroupDrawsItsSubtreeLikeTheDirectDrawingFromItsOwnList) {
  BuildScene();
  Frame();
  const std::vector<HeadlessGL::Pixel> direct = Picture();
  ASSERT_GT(CoverageOf(kGreen).count, 0);
  for (Node* node : m_clip.GetDisplayList()) EXPECT_NE(node, m_group) << "a plain group is in no list";

  m_group->SetFBO(true);
  Frame();
  EXPECT_EQ(Picture(), direct);
  const tessel7::DisplayList& list = m_clip.GetDisplayList();
  ASSERT_EQ(list.size(), 4u) << "camera, sprite, the group in place of its subtree, sprite";
  EXPECT_EQ(list[2], m_group);
  EXPECT_TRUE(m_group->GetGroupDisplayList().empty()) << "drawing empties the group's list";
}

TEST_F(GroupTest, AHiddenOrTransparentCollectingGroupDrawsNoneOfItsSubtree) {
  BuildScene();
  m_group->SetFBO(true);
  m_group->SetVisible(false);
  Frame();
  EXPECT_EQ(CoverageOf(kGreen).count, 0);
  m_group->SetVisible(true);
  m_group->GetOpacity().Set(fixed());
  Frame();
  EXPECT_EQ(CoverageOf(kGreen).count, 0);
  EXPECT_GT(CoverageOf(kRed).count, 0) << "its siblings draw";
}

// A node that counts its drawings and never looks at its own visibility.
class RecordingNode : public Node {
 public:
  void Render(tessel7::RenderContext*) override { ++renders; }
  int renders = 0;
};

struct OwnValuesCase {
  const char* name;
  bool parentVisible;
  int parentOpacity;
  bool visible;
  int opacity;
  bool drawn;
};

class GroupOwnValuesTest : public GroupTest, public ::testing::WithParamInterface<OwnValuesCase> {};

TEST_P(GroupOwnValuesTest, ACollectedNodeIsDrawnByItsOwnVisibleAndOpacity) {
  const OwnValuesCase& c = GetParam();
  m_group = Add<Group>();
  m_group->SetFBO(true);
  Node* parent = Add<Node>(m_group);
  parent->SetVisible(c.parentVisible);
  parent->GetOpacity().Set(Fixed(c.parentOpacity));
  RecordingNode* node = Add<RecordingNode>(parent);
  node->SetVisible(c.visible);
  node->GetOpacity().Set(Fixed(c.opacity));
  Frame();
  EXPECT_EQ(node->renders, c.drawn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupOwnValuesTest,
                         ::testing::Values(OwnValuesCase{"Shown", true, 100, true, 100, true},
                                           OwnValuesCase{"UnderAHiddenParent", false, 100, true, 100, true},
                                           OwnValuesCase{"UnderATransparentParent", true, 0, true, 100, true},
                                           OwnValuesCase{"Hidden", true, 100, false, 100, false},
                                           OwnValuesCase{"Transparent", true, 100, true, 0, false}),
                         [](const ::testing::TestParamInfo<OwnValuesCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(GroupTest, ANodeTakenAwayAfterTheUpdateIsNotDrawnFromTheGroupsList) {
  m_group = Add<Group>();
  m_group->SetFBO(true);
  GLESSprite2D* doomed = AddSprite(m_group, 0, 0, 64, Color{0, 255, 0, 255});
  GLESSprite2D* moved = AddSprite(m_group, 0, 0, 64, Color{0, 255, 0, 255});
  // One frame step: what a script deletes meanwhile is freed once the step is over.
  const ostrim::DeferredDelete::Scope frameStep;
  m_update.BeginPass();
  m_clip.Update(m_update);
  ASSERT_EQ(m_group->GetGroupDisplayList().size(), 2u);
  ostrim::DeferredDelete::Discard(doomed);
  m_group->Detach(moved);
  m_clip.Attach(moved);
  glClear(GL_COLOR_BUFFER_BIT);
  m_clip.Render(&m_context);
  glFinish();
  EXPECT_EQ(CoverageOf(kGreen).count, 0);
}

bool ExtensionListed(const char* name) {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return list != nullptr && (" " + std::string(list) + " ").find(" " + std::string(name) + " ") != std::string::npos;
}

TEST(GroupFramebufferProbe, WaitsForACurrentContext) {
  Group::ForgetFramebufferObjects();
  {
    Group early;  // scenes load before the stage makes a context
    EXPECT_FALSE(Group::IsFramebufferProbeDone());
    EXPECT_FALSE(Group::HasFramebufferObjects());
  }
  HeadlessGL gl(16, 16);
  Group later;
  EXPECT_TRUE(Group::IsFramebufferProbeDone());
  EXPECT_EQ(Group::HasFramebufferObjects(), ExtensionListed("GL_OES_framebuffer_object"));
}

}  // namespace
}  // namespace t7test
