// Tests of dialogs from templates and the soft-key bar: controls are reached by id, the dialog
// procedure sees kInitDialog once its controls exist and answers before the default handling; a
// bar sends its commands to its owner, and a key it takes over reaches a dialog as kHotKey through
// IsDialogMessage; SHInitDialog fills the screen; an owned dialog goes with its owner; a window
// brought forward is shown and focused.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/process.h"
#include "platform/shell.h"

namespace {

namespace window = platform::window;
namespace shell = platform::shell;

// One message as the dialog procedure got it.
struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};
// Globals, since the dialog procedure is a plain function and has no object of the test to write
// to; the fixture empties the list for each test.
std::vector<Seen> g_seen;
std::u16string g_textAtInit;

// Records three kinds of message and answers them with 1, which keeps them from the default
// handling. Tests count the entries of g_seen, so recording another kind here would shift their
// indexes.
intptr_t RecordingProcedure(window::Handle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The text is read during the message itself, which proves that control 7 already exists at that
  // moment.
  if (message == window::msg::kInitDialog) g_textAtInit = window::GetDlgItemText(dialog, 7);
  if (message == window::msg::kInitDialog || message == window::msg::kCommand || message == window::msg::kHotKey) {
    g_seen.push_back({message, wParam, lParam});
    return 1;
  }
  return 0;  // the rest to the default handling: kClose destroys
}

// Two controls with ids of their own, 7 visible and 9 hidden, and a label between them that
// carries the shared id kStaticLabel.
window::DialogTemplate TwoControls() {
  return {u"Panel", 100, 80, {{7, u"seven", 0, 0, 50, 20, true}, {window::kStaticLabel, u"label", 0, 20, 50, 20, true},
                              {9, u"nine", 50, 0, 50, 20, false}}};
}

class Dialogs : public ::testing::Test {
 protected:
  Dialogs() {
    // Must come before CreateDialog, which sends kInitDialog before it returns; that message is
    // therefore g_seen[0] in every test here.
    g_seen.clear();
    m_dialog = window::CreateDialog(TwoControls(), &RecordingProcedure, 42);
  }
  ~Dialogs() override {
    // Some tests destroy the dialog themselves, so it is destroyed here only if it is still a
    // window.
    if (window::IsWindow(m_dialog)) window::Destroy(m_dialog);
  }
  window::Handle m_dialog = nullptr;
};

TEST_F(Dialogs, ControlsAreMadeFromTheTemplateAndReachedById) {
  ASSERT_NE(m_dialog, nullptr);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, window::msg::kInitDialog);
  EXPECT_EQ(g_seen[0].lParam, 42);
  EXPECT_EQ(g_textAtInit, u"seven") << "the controls exist at kInitDialog";
  EXPECT_EQ(window::GetText(m_dialog), u"Panel");
  EXPECT_FALSE(window::IsVisible(m_dialog)) << "shown by its maker";
  window::Show(m_dialog, true);
  // Showing the dialog does not show a control that its template made hidden: 7 can be seen, 9 can
  // not.
  EXPECT_TRUE(window::IsVisible(window::GetDlgItem(m_dialog, 7)));
  EXPECT_FALSE(window::IsVisible(window::GetDlgItem(m_dialog, 9)));
  EXPECT_EQ(window::GetLong(window::GetDlgItem(m_dialog, 9), window::kLongId), 9);
  // The shared label id can not be looked up, even though a control with it exists.
  EXPECT_EQ(window::GetDlgItem(m_dialog, window::kStaticLabel), nullptr);
  EXPECT_EQ(window::GetDlgItem(m_dialog, 8), nullptr);
  EXPECT_TRUE(window::SetDlgItemText(m_dialog, 9, u"changed"));
  EXPECT_EQ(window::GetDlgItemText(m_dialog, 9), u"changed");
  EXPECT_FALSE(window::SetDlgItemText(m_dialog, 8, u"none"));
  EXPECT_EQ(window::CreateDialog(TwoControls(), nullptr), nullptr);

  // The procedure returns 0 for kClose, so it falls through to the default handling, which
  // destroys the dialog and its controls.
  window::Send(m_dialog, window::msg::kClose, 0, 0);
  EXPECT_FALSE(window::IsWindow(m_dialog)) << "the default handling closed it";
  EXPECT_EQ(window::GetDlgItem(m_dialog, 7), nullptr);
}

TEST_F(Dialogs, TheBarSendsItsCommandsAndHandsTheKeyItTakesOverToTheDialog) {
  shell::MenuBarTemplate keys;
  keys.left = {u"Quit", 1, {}};
  // The right key has no command of its own and opens a menu of three entries; the empty one in
  // the middle is the separator.
  keys.right = {u"Menu", 0, {{40, u"= Forty"}, {}, {41, u"Forty-one"}}};
  const window::Handle bar = shell::CreateMenuBar(m_dialog, keys);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(shell::FindMenuBar(m_dialog), bar);
  EXPECT_EQ(shell::MenuBarKeys(bar)->right.menu.size(), 3u);

  EXPECT_TRUE(shell::PressSoftKey(bar, 0));
  EXPECT_TRUE(shell::PressSoftKey(bar, 1)) << "opens the menu, no command";
  EXPECT_FALSE(shell::PressSoftKey(bar, 2));
  EXPECT_TRUE(shell::ChooseMenuItem(bar, 41));
  EXPECT_FALSE(shell::ChooseMenuItem(bar, 1)) << "a key's command is not a menu item";
  EXPECT_FALSE(shell::ChooseMenuItem(bar, 0)) << "nor is the separator";
  // kInitDialog, the left key's command 1 and the menu's 41. Opening the menu and the refused
  // calls sent nothing.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[1].wParam, 1u);
  EXPECT_EQ(g_seen[2].wParam, 41u);

  // Before the bar takes the Back key over, its press is the dialog's like any message.
  const window::Message press{m_dialog, window::msg::kKeyDown, shell::kKeyBack, 0, 0};
  EXPECT_TRUE(window::IsDialogMessage(m_dialog, press));
  // The press was consumed, as the call returned true, but the count stays at 3 because the
  // procedure does not record kKeyDown.
  EXPECT_EQ(g_seen.size(), 3u);
  constexpr uint32_t kFlags = shell::kOverrideNoDefault | shell::kOverrideNotify;
  // The flags go in both halves of the parameter, one being the mask of the bits to change and the
  // other their new values. The shift binds tighter than the |, so no brackets are needed.
  window::Send(bar, shell::SHCMBM_OVERRIDEKEY, shell::kKeyBack, kFlags | kFlags << 16);
  EXPECT_TRUE(shell::TakesOverKey(m_dialog, shell::kKeyBack));
  EXPECT_TRUE(window::IsDialogMessage(m_dialog, press));
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[3].message, window::msg::kHotKey);
  // A kHotKey carries the key's code in the high 16 bits of lParam.
  EXPECT_EQ((uint32_t(g_seen[3].lParam) >> 16) & 0xFFFF, shell::kKeyBack);
  const window::Message elsewhere{nullptr, window::msg::kKeyDown, shell::kKeyBack, 0, 0};
  EXPECT_FALSE(window::IsDialogMessage(m_dialog, elsewhere)) << "not the dialog's";

  window::Destroy(m_dialog);
  EXPECT_EQ(shell::FindMenuBar(m_dialog), nullptr) << "the bar went with its owner";
  EXPECT_FALSE(shell::PressSoftKey(bar, 0));
}

TEST_F(Dialogs, AFullScreenDialogTakesTheScreensSize) {
  // A size unlike both the template's 100 by 80 and the usual 480 by 640, so that only the real
  // screen size can satisfy the checks. It outlives the test and is set back at the end.
  platform::process::SetScreenSize(240, 320);
  EXPECT_TRUE(shell::SHInitDialog(m_dialog, shell::kInitFullScreen));
  window::Rect rect;
  window::GetRect(m_dialog, &rect);
  EXPECT_EQ(rect.Width(), 240);
  EXPECT_EQ(rect.Height(), 320);
  platform::process::SetScreenSize(480, 640);
}

// Owner and parent are separate links: the owned dialog has no parent, yet destroying its owner
// destroys it too. A handle whose window is gone is then refused as an owner.
TEST_F(Dialogs, AnOwnedDialogGoesWithItsOwner) {
  EXPECT_EQ(window::Owner(m_dialog), nullptr);
  window::RegisterClass({u"DialogOwner", &window::DefaultProcedure, 0});
  const window::Handle owner = window::Create(u"DialogOwner", u"", 0, 0, 0, 10, 10, nullptr, nullptr);
  const window::Handle owned = window::CreateDialog(TwoControls(), &RecordingProcedure, 0, owner);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(window::Owner(owned), owner);
  EXPECT_EQ(window::Parent(owned), nullptr) << "owned, not a child";
  window::Destroy(owner);
  EXPECT_FALSE(window::IsWindow(owned));
  EXPECT_EQ(window::CreateDialog(TwoControls(), &RecordingProcedure, 0, owner), nullptr) << "the owner is gone";
}

TEST_F(Dialogs, AWindowBroughtForwardIsShownAndFocused) {
  EXPECT_TRUE(window::BringToFront(m_dialog));
  EXPECT_TRUE(window::IsVisible(m_dialog));
  EXPECT_EQ(window::GetFocus(), m_dialog);
  EXPECT_EQ(window::GetForeground(), m_dialog);
  // Destroying the foreground window leaves none in front, not a stale handle.
  window::Destroy(m_dialog);
  EXPECT_EQ(window::GetForeground(), nullptr);
  EXPECT_FALSE(window::BringToFront(m_dialog));
}

}  // namespace
