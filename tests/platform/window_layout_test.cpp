// Tests of what native windows inside the scene need of the window manager: sibling order with
// the show states and SetPosition, screen coordinates, re-parenting, the window under a point, the
// foreground window, the caret, erase requests and key presses for the focused window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"
#include "support/MessagePump.h"

using namespace platform::window;

namespace {

// Every window of these tests has Recorder as its procedure, which appends here. SetUp empties the
// list before creating the root, so it starts with the root's own creation messages; a test that
// reads it clears it again first.
std::vector<Message> g_seen;

// A procedure is not told the message's time, so that field is stored as 0.
intptr_t Recorder(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back({window, message, wParam, lParam, 0});
  return DefaultProcedure(window, message, wParam, lParam);
}

class WindowLayoutTest : public ::testing::Test {
 protected:
  // The class is not unregistered afterwards, so a later test in the same run finds it already
  // there. The root's origin differs in x and y, which exposes swapped axes.
  void SetUp() override {
    RegisterClass({u"LayoutClass", Recorder, 0});
    g_seen.clear();
    m_root = Create(u"LayoutClass", u"", kStyleVisible, 10, 20, 200, 100, nullptr, nullptr);
    ASSERT_NE(m_root, nullptr);
  }
  // Destroying the root takes its descendants along; pumping then empties this thread's queue for
  // the next test.
  void TearDown() override {
    Destroy(m_root);
    t7test::PumpPending();
  }
  // Children start hidden, since kStyleVisible is not given; a null parent means the root.
  Handle Child(int32_t x, int32_t y, Handle parent = nullptr) {
    return Create(u"LayoutClass", u"", kStyleChild, x, y, 30, 40, parent ? parent : m_root, nullptr);
  }
  Handle m_root = nullptr;
};

TEST_F(WindowLayoutTest, SiblingOrderFollowsShowStatesAndSetPosition) {
  // Children lists siblings from bottom to top: a new window goes last, kShow moves a to the end
  // and kBottom moves it to the front.
  Handle a = Child(0, 0), b = Child(0, 0), c = Child(0, 0);
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{a, b, c}));
  ShowWindow(a, kShowNoActivate);  // shown where it is
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{a, b, c}));
  EXPECT_TRUE(IsVisible(a));
  ShowWindow(a, kShow);
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{b, c, a}));
  SetPosition(a, kBottom, 0, 0, 0, 0, kNoMove | kNoSize);
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{a, b, c}));
  SetPosition(c, b, 0, 0, 0, 0, kNoMove | kNoSize);  // just above b
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{a, c, b}));
  // kNoSize makes the zero sizes ignored, so the width stays 30 while the position becomes 5, 6.
  SetPosition(a, kNoTopMost, 5, 6, 0, 0, kNoSize | kHideFlag);
  EXPECT_EQ(Children(m_root), (std::vector<Handle>{a, c, b}));
  Rect r;
  GetRect(a, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.Width(), 30);
  EXPECT_FALSE(IsVisible(a));
  // kNoMove discards 1, 1 and kNoZOrder discards kTop; only the size and the showing take effect.
  SetPosition(b, kTop, 1, 1, 7, 8, kNoMove | kNoZOrder | kShowFlag);
  GetRect(b, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.Width(), 7);
  EXPECT_TRUE(IsVisible(b));
}

TEST_F(WindowLayoutTest, ScreenCoordinatesAddTheParentsOriginsAndReparentingMovesThem) {
  Handle a = Child(5, 6);
  Handle inner = Child(1, 2, a);
  Rect r;
  ASSERT_TRUE(GetScreenRect(inner, &r));
  EXPECT_EQ(r.left, 10 + 5 + 1);
  EXPECT_EQ(r.top, 20 + 6 + 2);
  EXPECT_EQ(r.Width(), 30);
  // The inner window's origin on screen is 16, 28, so 3, 4 becomes 19, 32.
  Point p{3, 4};
  ASSERT_TRUE(ClientToScreen(inner, &p));
  EXPECT_EQ(p.x, 19);
  EXPECT_EQ(p.y, 32);
  ASSERT_TRUE(ScreenToClient(inner, &p));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);

  // The old parent is returned, and inner keeps its offset of 1 within the new one: 10 + 1 = 11.
  EXPECT_EQ(SetParent(inner, m_root), a);
  EXPECT_EQ(Children(m_root).back(), inner);
  EXPECT_TRUE(Children(a).empty());
  GetScreenRect(inner, &r);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(SetParent(m_root, inner), nullptr);  // not under its own descendant
  EXPECT_EQ(Parent(m_root), nullptr);
}

TEST_F(WindowLayoutTest, ChildAtFindsTheTopmostShownWindowUnderAPoint) {
  Handle below = Child(0, 0), above = Child(10, 10);
  Handle inner = Child(2, 2, above);
  EXPECT_EQ(ChildAt(m_root, {12, 12}), nullptr) << "none is shown";
  // In root coordinates below spans x 0 to 30, above 10 to 40, and inner begins at 12, 12. So 11,
  // 11 just misses inner.
  for (Handle w : {below, above, inner}) Show(w, true);
  EXPECT_EQ(ChildAt(m_root, {5, 5}), below);
  EXPECT_EQ(ChildAt(m_root, {11, 11}), above);
  EXPECT_EQ(ChildAt(m_root, {13, 13}), inner);
  EXPECT_EQ(ChildAt(m_root, {100, 5}), nullptr);
  // Hiding above also rules out inner, although inner itself was not hidden.
  Show(above, false);
  EXPECT_EQ(ChildAt(m_root, {13, 13}), below);
}

TEST_F(WindowLayoutTest, ForegroundCaretAndEraseRequests) {
  EXPECT_TRUE(SetForeground(m_root));
  EXPECT_EQ(GetForeground(), m_root);
  Handle other = Create(u"LayoutClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr);
  SetForeground(other);
  Destroy(other);
  EXPECT_EQ(GetForeground(), nullptr);

  EXPECT_TRUE(IsCaretShown(m_root));
  // Hides are counted: after two, one show is not enough and the second brings the caret back.
  HideCaret(m_root);
  HideCaret(m_root);
  ShowCaret(m_root);
  EXPECT_FALSE(IsCaretShown(m_root));
  ShowCaret(m_root);
  ShowCaret(m_root);
  EXPECT_TRUE(IsCaretShown(m_root));

  Invalidate(m_root, true);
  Invalidate(m_root, false);  // does not take the erasing back
  EXPECT_TRUE(TakeEraseRequest(m_root));
  EXPECT_FALSE(TakeEraseRequest(m_root));
}

TEST_F(WindowLayoutTest, KeyEventsGoToTheFocusedWindow) {
  EXPECT_FALSE(KeyEvent(0x41, kKeyEventSilent));
  Handle a = Child(0, 0);
  SetFocus(a);
  g_seen.clear();
  EXPECT_TRUE(KeyEvent(0x41, kKeyEventSilent));
  EXPECT_TRUE(KeyEvent(0x41, kKeyEventUp | kKeyEventSilent));
  t7test::PumpPending();
  std::vector<std::pair<uint32_t, uintptr_t>> keys;
  // The visible root may get a paint during the pump, so only key messages for the focused window
  // are compared.
  for (const Message& m : g_seen)
    if (m.window == a && (m.message == msg::kKeyDown || m.message == msg::kKeyUp)) keys.push_back({m.message, m.wParam});
  EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, uintptr_t>>{{msg::kKeyDown, 0x41}, {msg::kKeyUp, 0x41}}));
}

}  // namespace
