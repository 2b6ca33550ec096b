// Child window tests: the edit box and Today window behind window sprites, in a host window that
// forwards the edit control's notifications. The popup menu from its definition (a table) centred
// on the tap, the two cached background images and the background files refused, the keys the
// engine takes from the edit box, the hint text, the edit box's operations for scripts, its whole
// style word through the script attribute, a Today window partly off the screen painting from the
// snapshot, a Today window loading its white-listed items, stacking them and repainting them while
// dragged, and a Today window without the registry showing its one item at the sprite's size.
#include <gtest/gtest.h>

#include "bindings/ModuleState.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "render/SceneRenderTest.h"
#include "support/CapturedTrace.h"
#include "support/MessagePump.h"
#include "support/NativeHost.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/windows/CWindowSprite.h"
#include "tessel7/windows/CWSChildWnd.h"
#include "tessel7/windows/TodayPluginLoader.h"

namespace t7test {
namespace {

using ostrim::fixed;
using tessel7::CWindowSprite;
using Pixel = HeadlessGL::Pixel;
using tessel7::CWSChildWnd;
namespace edit = platform::edit;
namespace shell = platform::shell;
namespace window = platform::window;

// Gathers the ids that a sprite's popup menu event reports, in order. Record is static with the
// receiver as its first parameter, the form in which ConnectMember takes a handler.
struct Chosen {
  std::vector<int> ids;
  static void Record(Chosen* c, int id) { c->ids.push_back(id); }
};

// Gathers the codes of the key events that reach the engine, in order. Record leaves its bool out
// parameter unset, so a test that listens with it gives the sender no answer through that flag.
struct Keys {
  std::vector<int> codes;
  static void Record(Keys* k, ostrim::SwigScriptObject, tessel7::Key& key, out_param<bool>) {
    k->codes.push_back(key.Code);
  }
};

class ChildWindowTest : public SceneRenderTest {
 protected:
  // The host window is a member of this class, so it is already there when this body hands it to
  // the movie.
  ChildWindowTest() { m_movie.Initialize(m_host.Window()); }
  // Both hooks are set through free functions and outlive a test's locals, so they are taken out
  // here. That happens even when an ASSERT ends a test early.
  ~ChildWindowTest() override {
    shell::SetMenuChooser(nullptr);
    shell::SetGestureHook(nullptr);
  }

  // Adds a window sprite used as an edit box and draws one frame after its properties are set.
  // Callers take the child window's handle straight after this call, without drawing a frame
  // themselves.
  CWindowSprite* AddBox(const char16_t* text, bool multiline = false, int width = 60, int height = 40) {
    auto* sprite = Add<CWindowSprite>();
    sprite->GetSize().Set(Size{Fixed(width), Fixed(height)});
    sprite->GetWindowText().Set(text);
    sprite->GetMultiline().Set(multiline);
    Frame();
    return sprite;
  }
  // Gives the end of the selection, which is the caret's place as long as the selection is empty,
  // as it is where the tests call this.
  static uint32_t Caret(window::Handle w) {
    uint32_t start = 0, end = 0;
    window::Send(w, edit::msg::kGetSel, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
    return end;
  }
  // The window's pixels once it is shown and has painted itself.
  static std::vector<uint16_t> ShownAndPainted(window::Handle w) {
    // The order matters: the window is shown, marked dirty and made to paint before its pixels are
    // read. Otherwise the result could be what it held before.
    window::Show(w, true);
    window::Invalidate(w, true);
    window::Update(w);
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    platform::gdi::ReadWindowPixels(w, &pixels, &width, &height);
    return pixels;
  }
  // The old content is emptied before the new text is set, so an empty string leaves no text on
  // the clipboard. Tests use that to clean up after themselves.
  static void SetClipboard(const std::u16string& text) {
    shell::OpenClipboard(nullptr);
    shell::EmptyClipboard();
    if (!text.empty()) shell::SetClipboardText(text);
    shell::CloseClipboard();
  }

  ScopedVirtualClock m_clock{1000};
  NativeHost m_host{kSide, kSide};
};

TEST_F(ChildWindowTest, ThePopupMenuIsBuiltFromTheDefinition) {
  struct Case {
    const char* name;
    const char16_t* definition;
    uint32_t choose;
    std::vector<std::pair<std::u16string, bool>> items;  // label, greyed
    std::vector<int> fired;
  };
  // A definition is a flat list of label and identifier pairs. The selection is empty in these
  // cases, so Copy is greyed. The clipboard holds text, so Paste is not, and Undo is greyed
  // because nothing was typed. An identifier of the script's own, such as MY_OWN, gives an enabled
  // item.
  const Case cases[] = {
      {"copy greyed, paste enabled", u"Copy,EDITBOX_MENU_COPY,Paste,EDITBOX_MENU_PASTE", 2,
       {{u"Copy", true}, {u"Paste", false}}, {2}},
      {"a greyed choice fires nothing", u"Copy,EDITBOX_MENU_COPY,Paste,EDITBOX_MENU_PASTE", 1,
       {{u"Copy", true}, {u"Paste", false}}, {}},
      {"a last label alone is dropped", u"Undo,EDITBOX_MENU_UNDO,Alone", 1, {{u"Undo", true}}, {}},
      {"other identifiers are enabled", u"Mine,MY_OWN,All,EDITBOX_MENU_SELECT_ALL", 1,
       {{u"Mine", false}, {u"All", false}}, {1}},
  };
  CWindowSprite* sprite = AddBox(u"text");
  const window::Handle w = sprite->GetChildHWND();
  Chosen chosen;
  sprite->OnTrackPopupMenu().ConnectMember(&chosen, &Chosen::Record);
  // Answers each gesture query with true, so that the single button press below brings up the menu
  // without the clock being moved on.
  shell::SetGestureHook([](const shell::GestureInfo&) { return true; });
  SetClipboard(u"clip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<shell::MenuItem> shown;
    uint32_t flags = 0;
    // Stands in for the user: it keeps what the menu offered and how it was placed, then returns
    // the case's choice as the picked id.
    shell::SetMenuChooser([&](const std::vector<shell::MenuItem>& items, window::Point, uint32_t placed) {
      shown = items;
      flags = placed;
      return c.choose;
    });
    chosen.ids.clear();
    sprite->SetMenuItem(c.definition);
    // An empty selection at the start of the text is what greys Copy in the first two cases.
    window::Send(w, edit::msg::kSetSel, 0, 0);
    window::Send(w, window::msg::kLButtonDown, 0, window::MakeLong(5, 5));
    PumpPending();
    // This has to end the test on a mismatch, because the loop below indexes the expected items by
    // the number shown.
    ASSERT_EQ(shown.size(), c.items.size());
    // As flags of the Win32 TrackPopupMenu call, 0x114 is 0x100 (return the command) + 0x10
    // (centre vertically) + 0x4 (centre horizontally).
    EXPECT_EQ(flags, 0x114u) << "centred on the tap, the chosen item returned";
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].label, c.items[i].first);
      EXPECT_EQ(shown[i].greyed, c.items[i].second);
      EXPECT_EQ(shown[i].id, i + 1);
    }
    EXPECT_EQ(chosen.ids, c.fired);
  }
  CapturedTrace trace;
  // With an empty definition there is nothing to build a menu from. The message is posted
  // directly, without a tap, and the failure shows only in the trace.
  sprite->SetMenuItem(u"");
  window::Post(w, CWSChildWnd::kPopupMenu, 0, 0);
  PumpPending();
  EXPECT_TRUE(trace.Contains("CreatePopupMenu fail \n"));
  SetClipboard(u"");
}

TEST_F(ChildWindowTest, AThirdBackgroundFileReplacesTheFirstWhileTheSecondStaysCached) {
  const std::u16string a = WriteSolid("a.png", 0xFF0000), b = WriteSolid("b.png", 0x00FF00),
                       c = WriteSolid("c.png", 0x0000FF);
  CWindowSprite* sprite = AddBox(u"");
  CWSChildWnd* child = sprite->GetImpl()->GetChildWindow();
  CapturedTrace trace;
  // With two places in the cache, a takes index 0 and b index 1, so c has to replace a at index 0.
  for (const std::u16string& path : {a, b, c}) child->SetBackgroundFilePath(path.c_str());
  EXPECT_TRUE(trace.Contains("Replace file in list"));
  EXPECT_TRUE(trace.Contains("Load file success !!! (index = 0)"));
  trace.Clear();
  // The trace was cleared just before, so the message found here can only come from this call: b
  // is still cached and is not read again.
  child->SetBackgroundFilePath(b.c_str());
  EXPECT_TRUE(trace.Contains("Find out file !!!"));
  trace.Clear();
  child->SetBackgroundFilePath(a.c_str());
  EXPECT_TRUE(trace.Contains("Load file...")) << "the first file was dropped";
  trace.Clear();
  child->SetBackgroundFilePath(u"\\t\\missing.png");
  EXPECT_TRUE(trace.Contains("Load file fail"));
  // A file that fails to load leaves no background at all, rather than keeping the one shown
  // before it.
  EXPECT_EQ(child->GetCurrentBackground(), nullptr);
}

// Background files are decoded as every picture is, after the checks on what their header claims:
// a picture of more pixels than the engine decodes, or one whose size only decoding would tell,
// is refused and leaves no background.
TEST_F(ChildWindowTest, BackgroundFilesBeyondThePictureLimitsAreRefused) {
  // 8200 x 8200 one-bit pixels: over 64 Mi, in a small file.
  WriteFile("t/vast.png", Encode(FreeImage_Allocate(8200, 8200, 1), FIF_PNG));
  // A 2 x 2 grey SGI picture (magic, storage, bytes per channel, dimensions, x, y, z).
  std::vector<uint8_t> sgi = {0x01, 0xDA, 0, 1, 0, 2, 0, 2, 0, 2, 0, 1};
  // An SGI header takes 512 bytes, and the 2 x 2 picture of one channel adds 2 * 2 * 1 = 4 bytes
  // of pixels. The file is thus complete, and its refusal is not due to missing data.
  sgi.resize(512 + 4, 0);
  WriteFile("t/grey.sgi", sgi);
  CWindowSprite* sprite = AddBox(u"");
  CWSChildWnd* child = sprite->GetImpl()->GetChildWindow();
  for (const char16_t* path : {u"\\t\\vast.png", u"\\t\\grey.sgi"}) {
    // A trace for each path, so that the first file's failure can't satisfy the check for the
    // second.
    CapturedTrace trace;
    child->SetBackgroundFilePath(path);
    EXPECT_TRUE(trace.Contains("Load file fail")) << trace.Text();
    EXPECT_EQ(child->GetCurrentBackground(), nullptr);
  }
}

TEST_F(ChildWindowTest, TheEngineTakesReturnAndTheArrowsAtTheEdgesOfAMultiLineBox) {
  CWindowSprite* sprite = AddBox(u"one\r\ntwo\r\nthree", true);
  const window::Handle w = sprite->GetChildHWND();
  Keys down, up;
  sprite->OnKeyDownEvent().ConnectMember(&down, &Keys::Record);
  sprite->OnKeyUpEvent().ConnectMember(&up, &Keys::Record);
  // Counts the key-down messages the host window has received. Adding the comparison's result adds
  // 1 for a match and 0 for other messages.
  auto hostKeys = [] {
    int count = 0;
    for (const window::Message& m : NativeHost::Received()) count += m.message == window::msg::kKeyDown;
    return count;
  };
  // Messages still queued from creating the box are delivered and then forgotten, so that the
  // counts below start at zero.
  PumpPending();
  NativeHost::Received().clear();
  window::Send(w, edit::msg::kSetSel, 1, 1);
  window::Send(w, window::msg::kKeyDown, edit::key::kDown, 0);  // first line: the caret moves
  // The first line has 3 letters and a 2 character line break, so the second starts at 5. The
  // caret keeps its column 1: 5 + 1 = 6.
  EXPECT_EQ(Caret(w), 6u);
  window::Send(w, window::msg::kKeyDown, edit::key::kDown, 0);
  // The queue is drained before counting. A key posted to the host would otherwise still be
  // waiting, and the zero would prove nothing.
  PumpPending();
  EXPECT_EQ(hostKeys(), 0);
  window::Send(w, window::msg::kKeyDown, edit::key::kDown, 0);  // last line: posted to the host
  PumpPending();
  EXPECT_EQ(hostKeys(), 1);
  // The third line starts at 10, so column 1 is 11. The last press went to the host and left the
  // caret there.
  EXPECT_EQ(Caret(w), 11u);

  window::Send(w, window::msg::kKeyDown, edit::key::kReturn, 0);
  window::Send(w, window::msg::kChar, u'\r', 0);  // what reaches the control is typing, not the key
  window::Send(w, window::msg::kKeyUp, edit::key::kReturn, 0);
  // The list has been filling since before the arrow presses, so a single 13 also shows that
  // neither they nor the typed character raised a key event.
  EXPECT_EQ(down.codes, std::vector<int>{13});
  EXPECT_EQ(up.codes, std::vector<int>{13});
}

TEST_F(ChildWindowTest, AnEmptyBoxShowsItsHintTextInItsColour) {
  auto* sprite = Add<CWindowSprite>();
  sprite->GetSize().Set(Size{Fixed(60), Fixed(30)});
  sprite->GetWindowText().Set(u"");
  sprite->GetHintText().Set(u"MMMM");
  sprite->GetHintTextColor().Set(Color{0, 0, 255, 255});
  Frame();
  int blue = 0;
  // Looks 2 pixels short of the sprite's 60 x 30 on the right and at the bottom. A white pixel has
  // enough blue but fails on its red, while a half-blended letter edge, with red near 127, still
  // counts.
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 58; ++x) {
      const Pixel p = At(x, y);
      blue += p.b > 200 && p.r < 150;
    }
  EXPECT_GT(blue, 10);
}

TEST_F(ChildWindowTest, EditBoxOperationsForScripts) {
  CWindowSprite* single = AddBox(u"abc");
  CWindowSprite* multi = AddBox(u"abc", true);
  single->SetInputTextLimit(100000);
  multi->SetInputTextLimit(100000);
  // The single-line box caps its limit at 65535 (0xFFFF), while the multi-line one takes the
  // 100000 as given.
  EXPECT_EQ(window::Send(single->GetChildHWND(), edit::msg::kGetLimitText, 0, 0), 65535);
  EXPECT_EQ(window::Send(multi->GetChildHWND(), edit::msg::kGetLimitText, 0, 0), 100000);

  const window::Handle w = single->GetChildHWND();
  struct Selection {
    int start, end;
    bool copy, selectAll;
  };
  // An empty selection can't be copied, a part can be both copied and extended, and the whole text
  // (an end of -1) leaves nothing more to select.
  for (const Selection s : {Selection{0, 0, false, true}, Selection{1, 2, true, true}, Selection{0, -1, true, false}}) {
    window::Send(w, edit::msg::kSetSel, s.start, s.end);
    EXPECT_EQ(single->IsCopyEnable(), s.copy) << s.start << "-" << s.end;
    EXPECT_EQ(single->IsCutEnable(), s.copy);
    EXPECT_EQ(single->IsSelectAllEnable(), s.selectAll);
  }

  // Only the password bit is passed, yet the child, tab stop and scroll bits checked below must
  // survive: the sprite adds them itself.
  single->SetStyle(edit::kPassword);
  const unsigned style = single->GetStyle();
  for (uint32_t bit : {window::kStyleChild, window::kStyleTabStop, edit::kAutoHScroll, edit::kAutoVScroll})
    EXPECT_EQ(style & bit, bit);
  // The password character is set: the text no longer reaches the clipboard.
  SetClipboard(u"kept");
  // The whole text is selected, so a copy that went through would replace "kept" with "abc".
  window::Send(w, edit::msg::kSetSel, 0, -1);
  single->Copy();
  PumpPending();
  std::u16string clip;
  shell::OpenClipboard(nullptr);
  shell::GetClipboardText(&clip);
  shell::CloseClipboard();
  EXPECT_EQ(clip, u"kept");
  SetClipboard(u"");

  // Text typed by the user comes back, and its property tells of the change.
  int told = 0;
  // The unary plus turns the lambda into a plain function pointer, with the counter's address as
  // the receiver.
  single->GetWindowText().changed.ConnectMember(&told, +[](int* n, const Bstrlib::BString&) { ++*n; });
  window::Send(w, edit::msg::kSetSel, 3, 3);
  window::Send(w, window::msg::kChar, u'd', 0);
  EXPECT_EQ(single->GetWindowTextW(), Bstrlib::BString(u"abcd"));
  // At least one, since how many times a single typed letter raises the change is not fixed here.
  EXPECT_GE(told, 1);

  single->SetInputTextType(1);
  EXPECT_NE(single->GetStyle() & edit::kNumber, 0u);
  // A context of 300 characters is cut to 255.
  single->SetInputContext(std::u16string(300, u'x').c_str());
  EXPECT_EQ(shell::InputContext(w).size(), 255u);
  single->EnableAutoPopupSIP(false);
  EXPECT_FALSE(single->GetImpl()->GetChildWindow()->GetAutoPopupSIP());
  // With auto-popup off, even an explicit request to show the panel has no effect. The same call
  // works once it is on again.
  single->ShowInputPanel(true);
  EXPECT_FALSE(single->QueryInputPanelState()) << "auto-popup is off";
  single->EnableAutoPopupSIP(true);
  single->ShowInputPanel(true);
  EXPECT_TRUE(single->QueryInputPanelState());
  single->ShowInputPanel(false);
  EXPECT_FALSE(single->QueryInputPanelState());
}

TEST_F(ChildWindowTest, TheStyleAttributeCarriesTheWholeStyleWordForScripts) {
  CWindowSprite* box = AddBox(u"abc");
  bindingtest::ModuleState state;
  // Makes the box known to the script under the name box. The script tests bit 21 by arithmetic:
  // dividing by 0x200000 (2^21) brings it to the lowest place, and % 2 reads it. An empty result
  // from Run means that no assert failed.
  state.Lend(*box, u"box");
  // A bit above the low 16 (0x00200000) set from a script comes back, with the child bit (2^30)
  // the box keeps.
  EXPECT_EQ(state.Run("box.Style = 0x00200020\n"
                      "local style = box.Style\n"
                      "assert(style >= 0x40000000, style)\n"
                      "assert(math.floor(style / 0x200000) % 2 == 1, style)\n"
                      "assert(box:GetStyle() == style)"),
            "");
  // Read from C++ as well, so the bit is known to have reached the sprite and not just to agree
  // with itself inside the script.
  EXPECT_EQ(box->GetStyle() & 0x00200000u, 0x00200000u);
}

TEST_F(ChildWindowTest, ATodayWindowPartlyOffTheScreenPaintsTheSnapshotBehindIt) {
  WindowSpriteSnapshot::Rebuild();
  {
    // Held only while the bitmap is filled. The block ends before the frames are drawn and the
    // window paints from the snapshot.
    std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
    const platform::egl::Bitmap565 snapshot = WindowSpriteSnapshot::Bitmap();
    // The stride is in bytes and a pixel takes two, hence the halving. 0xF800 is pure red in 5-6-5
    // bits.
    for (int y = 0; y < snapshot.height; ++y)
      for (int x = 0; x < snapshot.width; ++x)
        snapshot.bits[y * (snapshot.stride / 2) + x] = 0xF800;
  }
  auto* sprite = Add<CWindowSprite>();
  sprite->GetWindowTypeProperty().Set(CWindowSprite::kTodayPlugin);
  sprite->GetSize().Set(Size{Fixed(20), Fixed(10)});
  sprite->GetOffset().Set(Vector2{Fixed(-8), Fixed(0)});
  Frame();
  Frame();  // the camera's projection is known from the first drawing on
  const window::Handle w = sprite->GetChildHWND();
  ASSERT_NE(w, nullptr);
  window::Rect rect;
  window::GetRect(w, &rect);
  EXPECT_EQ(rect.left, -8);
  namespace gdi = platform::gdi;
  const gdi::Dc dc = gdi::GetWindowDc(w);
  const gdi::Object green = gdi::CreateSolidBrush(gdi::Rgb(0, 255, 0));
  // Green covers the whole window first, so that pixels the later painting leaves alone can be
  // told from the snapshot's red.
  gdi::FillRect(dc, {0, 0, 20, 10}, green);
  gdi::DeleteObject(green);
  gdi::ReleaseDc(dc);
  const std::vector<uint16_t> pixels = ShownAndPainted(w);
  ASSERT_FALSE(pixels.empty());
  // The window starts at -8, so its columns 0 to 7 lie off the screen and column 8 is screen
  // column 0. Index 19 + 9 * 20 is the last pixel of the 20 x 10 window.
  EXPECT_EQ(pixels[0], 0x07E0) << "left of the screen there is nothing to copy: what was there stays";
  EXPECT_EQ(pixels[7], 0x07E0);
  EXPECT_EQ(pixels[8], 0xF800);
  EXPECT_EQ(pixels[19 + 9 * 20], 0xF800);
  WindowSpriteSnapshot::Delete();
}

TEST_F(ChildWindowTest, AMovableTodayWindowIsDraggedAndWithoutASnapshotPaintsGrey) {
  WindowSpriteSnapshot::Delete();
  auto* sprite = Add<CWindowSprite>();
  sprite->GetWindowTypeProperty().Set(CWindowSprite::kTodayPlugin);
  sprite->GetSize().Set(Size{Fixed(20), Fixed(10)});
  sprite->GetMovable().Set(true);
  Frame();
  Frame();
  const window::Handle w = sprite->GetChildHWND();
  ASSERT_NE(w, nullptr);
  window::Rect rect;
  window::GetScreenRect(w, &rect);
  // The sums below take the window to start at the screen's left edge.
  ASSERT_EQ(rect.left, 0);
  window::Send(w, window::msg::kLButtonDown, 0, window::MakeLong(5, 4));  // grabbed at (5, 4)
  EXPECT_EQ(window::GetCapture(), w);
  window::Send(w, window::msg::kMouseMove, 0, window::MakeLong(15, 10));
  window::GetRect(w, &rect);
  // The window moves by the pointer's way from the grab point: 15 - 5 = 10 across and 10 - 4 = 6
  // down. The sprite's y comes out as -6 because its axis points up.
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 6);
  EXPECT_EQ(sprite->GetPosition().Get().x.ToInt(), 10);
  EXPECT_EQ(sprite->GetPosition().Get().y.ToInt(), -6);
  window::Send(w, window::msg::kMouseMove, 0, window::MakeLong(-1, 10));  // ignored
  window::GetRect(w, &rect);
  EXPECT_EQ(rect.left, 10);
  // The release places the window once more, at (7 - 5, 4 - 4) = (2, 0). That offset is not added
  // to the (10, 6) reached before.
  window::Send(w, window::msg::kLButtonUp, 0, window::MakeLong(7, 4));
  EXPECT_EQ(window::GetCapture(), nullptr);
  window::GetRect(w, &rect);
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.top, 0);

  const std::vector<uint16_t> pixels = ShownAndPainted(w);
  ASSERT_FALSE(pixels.empty());
  // 0x8410 is red 16, green 32 and blue 16 in 5-6-5 bits, the middle grey 128, 128, 128.
  EXPECT_EQ(pixels[0], 0x8410) << "the grey stock brush";
}

TEST_F(ChildWindowTest, ATodayWindowWithoutTheRegistryLoadsItsOneItemAndSizesItWithTheSprite) {
  auto* sprite = Add<CWindowSprite>();
  sprite->GetWindowTypeProperty().Set(CWindowSprite::kTodayPluginNoRegistry);
  // For this window type the string names the item's library itself, and no registry entries are
  // set up.
  sprite->GetExtendedString().Set(u"TodayTestItem.dll");
  sprite->GetSize().Set(Size{Fixed(40), Fixed(20)});
  Frame();
  Frame();
  const window::Handle item = sprite->GetDLLChildHWND();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(window::Parent(item), sprite->GetChildHWND());
  // Resizing the sprite must carry through to the item's window inside it, not just to the host
  // window.
  sprite->SetWindowSize(50, 24);
  window::Rect rect;
  window::GetRect(item, &rect);
  EXPECT_EQ(rect.Width(), 50);
  EXPECT_EQ(rect.Height(), 24);

  // The item draws its line of text in the colour it asks its host for.
  window::Show(sprite->GetChildHWND(), true);
  const std::vector<uint16_t> pixels = ShownAndPainted(item);
  ASSERT_EQ(pixels.size(), 50u * 24u);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), uint16_t{0}), 10) << "black text";
}

TEST_F(ChildWindowTest, ATodayWindowLoadsTheWhiteListedItemsStacksThemOnItsTimerAndRepaintsThemWhenDragged) {
  SeededRegistry registry;
  // The items are written in reverse, so the order expected below can't simply be the order of
  // writing: it follows the Order values.
  for (const auto& [name, order] : {std::pair{u"second", 2u}, std::pair{u"first", 1u}}) {
    const std::u16string path = std::u16string(u"Software\\Microsoft\\Today\\Items\\") + name;
    registry.SetString(platform::registry::kLocalMachine, path, u"Dll", u"TodayTestItem.dll");
    registry.SetDword(platform::registry::kLocalMachine, path, u"Order", order);
    registry.SetDword(platform::registry::kLocalMachine, path, u"Options", 8);
  }
  auto* sprite = Add<CWindowSprite>();
  sprite->GetWindowTypeProperty().Set(CWindowSprite::kTodayPlugin);
  // The white list is split at commas and matched without regard to case. Other.dll has no item in
  // the registry and adds none.
  sprite->GetExtendedString().Set(u"Other.dll,TODAYTESTITEM.DLL");
  sprite->GetSize().Set(Size{Fixed(40), Fixed(30)});
  sprite->GetMovable().Set(true);
  Frame();
  Frame();
  const tessel7::TodayPluginLoader* loader = sprite->GetImpl()->GetChildWindow()->GetTodayHost();
  ASSERT_NE(loader, nullptr);
  ASSERT_EQ(loader->GetItems().size(), 2u);
  const window::Handle first = loader->GetItems()[0].item.hwndCustom, second = loader->GetItems()[1].item.hwndCustom;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::u16string(loader->GetItems()[0].item.szName), u"first");

  AdvanceWhilePumping(m_clock, 2100, 50);  // the refresh timer lays them out
  window::Rect rect;
  window::GetRect(second, &rect);
  // Each item is 8 high, so the second starts at 8 and the two add up to 16. Their width is the
  // sprite's 40.
  EXPECT_EQ(rect.top, 8);
  EXPECT_EQ(rect.Width(), 40);
  EXPECT_EQ(loader->GetTotalHeight(), 16);

  const window::Handle w = sprite->GetChildHWND();
  PumpPending();
  // Reading a request also clears it. Those left from the layout are taken here, so the ones found
  // after the move come from the drag.
  for (window::Handle item : {first, second}) window::TakeEraseRequest(item);
  window::Send(w, window::msg::kLButtonDown, 0, window::MakeLong(5, 4));
  window::Send(w, window::msg::kMouseMove, 0, window::MakeLong(9, 6));
  EXPECT_TRUE(window::TakeEraseRequest(first));
  EXPECT_TRUE(window::TakeEraseRequest(second));
  window::Send(w, window::msg::kLButtonUp, 0, window::MakeLong(9, 6));
}

}  // namespace
}  // namespace t7test
