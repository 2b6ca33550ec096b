// Tests of the shell's stand-ins: the clipboard, the input panel with its menu bar and state
// record, tap-and-hold, the composition, popup menus answered by a chooser, input contexts.
#include "platform/shell.h"

#include <gtest/gtest.h>

#include "support/MessagePump.h"

namespace {

namespace shell = platform::shell;
namespace window = platform::window;

// The input panel, the menu chooser and the gesture hook are set through free functions and
// outlive a test object, so the fixture undoes them after each test while giving every test a new
// visible host window.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window::RegisterClass({u"ShellHost", window::DefaultProcedure, 0});
    m_host = window::Create(u"ShellHost", u"", window::kStyleVisible, 0, 0, 10, 10, nullptr, nullptr);
  }
  void TearDown() override {
    shell::StopInputPanel();
    // A chooser may hold references to locals of the test that set it, so it is dropped before
    // another test can open a menu.
    shell::SetMenuChooser(nullptr);
    shell::SetGestureHook(nullptr);
    window::Destroy(m_host);
    // Pumped after the window is destroyed, so that messages left in the queue do not run in the
    // next test.
    t7test::PumpPending();
  }
  window::Handle m_host = nullptr;
};

TEST_F(ShellTest, ClipboardTextNeedsItOpenAndOneOwnerAtATime) {
  EXPECT_FALSE(shell::SetClipboardText(u"closed"));
  ASSERT_TRUE(shell::OpenClipboard(m_host));
  EXPECT_FALSE(shell::OpenClipboard(nullptr));
  EXPECT_TRUE(shell::EmptyClipboard());
  EXPECT_FALSE(shell::IsClipboardFormatAvailable(shell::kUnicodeText));
  EXPECT_TRUE(shell::SetClipboardText(u"text"));
  EXPECT_TRUE(shell::CloseClipboard());
  // Asking for a format works while the clipboard is closed, unlike reading the text, which fails
  // below until it is opened again.
  EXPECT_TRUE(shell::IsClipboardFormatAvailable(shell::kUnicodeText));
  EXPECT_FALSE(shell::IsClipboardFormatAvailable(1));
  std::u16string text;
  EXPECT_FALSE(shell::GetClipboardText(&text));
  shell::OpenClipboard(nullptr);
  EXPECT_TRUE(shell::GetClipboardText(&text));
  shell::CloseClipboard();
  EXPECT_EQ(text, u"text");
}

TEST_F(ShellTest, TheInputPanelGoesUpAndDownThroughTheHostsMenuBar) {
  EXPECT_EQ(shell::FindMenuBar(m_host), nullptr);
  window::Handle bar = shell::CreateMenuBar(m_host);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(shell::FindMenuBar(m_host), bar);
  EXPECT_FALSE(shell::SipPreference(bar, shell::kSipUp));  // no panel yet
  ASSERT_TRUE(shell::StartInputPanel());
  EXPECT_TRUE(window::IsVisible(window::Find(shell::kSipButtonClass)));
  shell::SipInfo info;
  shell::GetSipInfo(shell::kGetSipInfo, &info);
  EXPECT_EQ(info.flags & shell::kSipOn, 0u);
  EXPECT_TRUE(shell::SipPreference(bar, shell::kSipUp));
  shell::GetSipInfo(shell::kGetSipInfo, &info);
  EXPECT_EQ(info.flags & shell::kSipOn, shell::kSipOn);
  EXPECT_TRUE(window::IsVisible(window::Find(shell::kSipWindowClass)));
  shell::SipPreference(bar, shell::kSipDown);
  shell::GetSipInfo(shell::kGetSipInfo, &info);
  EXPECT_EQ(info.flags & shell::kSipOn, 0u);
  // A new SipInfo already carries a size the call accepts, as the reads above show; any caller
  // that changes it to a wrong one is refused.
  info.size = 52;
  EXPECT_FALSE(shell::GetSipInfo(shell::kGetSipInfo, &info));
}

TEST_F(ShellTest, GesturesMenusCompositionAndInputContexts) {
  shell::GestureInfo gesture;
  gesture.window = m_host;
  gesture.flags = shell::kGestureReturnCommand;
  EXPECT_EQ(shell::RecognizeGesture(gesture), 0u);
  shell::SetGestureHook([](const shell::GestureInfo&) { return true; });
  EXPECT_EQ(shell::RecognizeGesture(gesture), shell::kGestureContextMenu);

  shell::Menu menu = shell::CreatePopupMenu();
  shell::AppendMenu(menu, shell::kGreyed, 1, u"Copy");
  shell::AppendMenu(menu, 0, 2, u"Paste");
  // The chooser captures both locals by reference: it copies out the items it was shown, and a
  // later change of the choice alters its answer without setting a new chooser.
  std::vector<shell::MenuItem> seen;
  uint32_t choice = 1;
  shell::SetMenuChooser([&](const std::vector<shell::MenuItem>& items, window::Point, uint32_t) {
    seen = items;
    return choice;
  });
  EXPECT_EQ(shell::TrackPopupMenu(menu, shell::kReturnCommand, 5, 5, m_host), 0u);  // greyed
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].greyed);
  EXPECT_EQ(seen[1].label, u"Paste");
  choice = 2;
  EXPECT_EQ(shell::TrackPopupMenu(menu, shell::kReturnCommand, 5, 5, m_host), 2u);
  EXPECT_TRUE(shell::DestroyMenu(menu));

  // The composition is set without naming a window, and which window sees it is settled on
  // reading, so moving the focus is enough to make the same text appear.
  shell::SetComposition(u"ka");
  EXPECT_EQ(shell::Composition(m_host), u"");  // only the focused window composes
  window::SetFocus(m_host);
  EXPECT_EQ(shell::Composition(m_host), u"ka");
  // TearDown does not reset the composition, so it is emptied here.
  shell::SetComposition(u"");

  EXPECT_TRUE(shell::SetInputContext(m_host, shell::kInputContextClass, u"phone"));
  EXPECT_FALSE(shell::SetInputContext(m_host, 1, u"x"));
  // The refused call must leave the context set before it in place.
  EXPECT_EQ(shell::InputContext(m_host), u"phone");
}

}  // namespace
