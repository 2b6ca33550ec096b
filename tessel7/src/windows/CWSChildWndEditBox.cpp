// CWSChildWndEditBox.cpp - CWSChildWnd's edit table: the handlers of the native edit box of a
// window sprite: its timers, taps and the popup menu, keys, focus and the input panel, the input
// method, its colours and background, and the content redraw. The table itself (kEditTable) is in
// CWSChildWnd.cpp, beside the dispatch that walks it.
#include "tessel7/windows/CWSChildWnd.h"

#include <algorithm>
#include <vector>

#include "platform/edit.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/pictures/FreeImageLibrary.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/windows/CWindowSprite.h"

#include "CWSChildWndDetail.h"

namespace tessel7 {

namespace window = platform::window;
namespace gdi = platform::gdi;
namespace shell = platform::shell;
namespace wm = platform::window::msg;
using namespace cwschildwnd_detail;

namespace {

// Window class looked up by OnSetFocus and OnActivate, which post kTaskBarActivate to the window
// found.
constexpr char16_t kTaskBarClass[] = u"HHTaskBar";
constexpr uint32_t kKeyBackslash = 0x5C;
constexpr uint32_t kKeyF4 = 0x73;

// Nonzero while the delay started by OnSetCursor is pending. It is one variable for all windows,
// not a member, and OnTimer sets it back to 0 when the delay ends.
uintptr_t g_popupSipTimer = 0;

}  // namespace

// Serves three timers with different lives: the reveal timer repeats until its condition is met,
// the kSipUpTimer polls until the input panel's window exists, and the kPopupSipTimer fires once.
intptr_t CWSChildWnd::OnTimer(uintptr_t wParam, intptr_t, bool&) {
  switch (wParam) {
    case kRevealTimer:
      if (m_bActive) RevealAndFocus();
      // The timer keeps running only while the background is transparent and the snapshot has not
      // been consumed, so RevealAndFocus may run on several ticks.
      if (m_bSnapshotConsumed || !m_bTransparentBackground) window::KillTimer(m_hWnd, kRevealTimer);
      break;
    case kSipUpTimer:
      if (window::Find(shell::kSipWindowClass)) {
        // Stopped before the event fires, so the handlers run once for each wait begun in
        // OnSetFocus.
        window::KillTimer(m_hWnd, kSipUpTimer);
        if (CWindowSprite* sprite = Sprite()) sprite->OnSIPUP().Fire();
      }
      break;
    case kPopupSipTimer:
      window::KillTimer(m_hWnd, kPopupSipTimer);
      g_popupSipTimer = 0;
      PopUpInputPanel();
      break;
    default: break;
  }
  return 0;
}

// Turns a press-and-hold into the popup menu. A box whose sprite has no menu items skips the
// gesture test, and handled is left as it came in every case.
intptr_t CWSChildWnd::OnEditLButtonDown(uintptr_t wParam, intptr_t lParam, bool&) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || sprite->GetMenuItem().length() == 0) return 0;
  shell::GestureInfo gesture;
  gesture.window = m_hWnd;
  gesture.point = {window::PointX(lParam), window::PointY(lParam)};
  gesture.flags = shell::kGestureReturnCommand;
  if (shell::RecognizeGesture(gesture) == shell::kGestureContextMenu) {
    // The selection is saved now because the menu opens later, from a posted message; OnPopupMenu
    // puts it back before showing the menu. lParam travels along because it holds the tap
    // position.
    window::Send(m_hWnd, platform::edit::msg::kGetSel, reinterpret_cast<uintptr_t>(&m_SavedSelStart),
                 reinterpret_cast<intptr_t>(&m_SavedSelEnd));
    window::Post(m_hWnd, kPopupMenu, wParam, lParam);
  }
  return 0;
}

intptr_t CWSChildWnd::OnEditLButtonUp(uintptr_t, intptr_t, bool&) {
  if (m_bTransparentBackground) window::Invalidate(m_hWnd, true);
  return 0;
}

// Fills the menu from a comma-separated list of label and identifier pairs. Returns false, with
// nothing appended, when the list is empty; the caller still owns the menu and destroys it.
bool CWSChildWnd::BuildMenu(CWindowSprite& sprite, void* menu) {
  const Bstrlib::BString items = sprite.GetMenuItem();
  if (items.length() == 0) {
    Debug::Trace(u"wstrItems.length() <= 0\n");
    return false;
  }
  const std::vector<std::u16string> pieces = Split(items, u",");
  // Takes two pieces at a time and ignores a last label without an identifier. Commands count from
  // 1, because 0 from the menu means nothing was chosen: pieces Copy, EDITBOX_MENU_COPY, Paste,
  // EDITBOX_MENU_PASTE give command 1 at i = 0 and command 2 at i = 2.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const std::u16string& id = pieces[i + 1];
    // An identifier not listed below stays enabled, so a script can add entries of its own.
    bool enabled = true;
    if (id == u"EDITBOX_MENU_COPY" || id == u"EDITBOX_MENU_CUT" || id == u"EDITBOX_MENU_CLEAR")
      enabled = sprite.IsCopyEnable();
    else if (id == u"EDITBOX_MENU_PASTE")
      enabled = sprite.IsPasteEnable();
    else if (id == u"EDITBOX_MENU_UNDO")
      enabled = m_bUndo;
    else if (id == u"EDITBOX_MENU_SELECT_ALL")
      enabled = sprite.IsSelectAllEnable();
    shell::AppendMenu(static_cast<shell::Menu>(menu), enabled ? 0 : shell::kGreyed, static_cast<uint32_t>(i / 2 + 1),
                      pieces[i]);
  }
  return true;
}

// Shows the menu asked for by OnEditLButtonDown and reports the choice to the sprite as a number
// from 1, in the order of the pairs read by BuildMenu. The commands themselves are left to the
// event's handlers.
intptr_t CWSChildWnd::OnPopupMenu(uintptr_t, intptr_t lParam, bool&) {
  window::Send(m_hWnd, platform::edit::msg::kSetSel, m_SavedSelStart, m_SavedSelEnd);
  CWindowSprite* sprite = Sprite();
  shell::Menu menu = sprite != nullptr ? shell::CreatePopupMenu() : nullptr;
  if (!menu) return 0;
  if (!BuildMenu(*sprite, menu)) {
    shell::DestroyMenu(menu);
    Debug::Trace(u"CreatePopupMenu fail \n");
    return 0;
  }
  window::Point at{window::PointX(lParam), window::PointY(lParam)};
  // TrackPopupMenu expects screen coordinates, while lParam holds the tap relative to this window.
  window::ClientToScreen(m_hWnd, &at);
  // Centred on the tap, the chosen item returned (0x114).
  const uint32_t flags = shell::kReturnCommand | shell::kCentreAlign | shell::kVCentreAlign;
  const uint32_t chosen = shell::TrackPopupMenu(menu, flags, at.x, at.y, m_hWnd);
  shell::DestroyMenu(menu);
  // The menu's loop handled other messages meanwhile: the sprite is read again.
  sprite = Sprite();
  if (chosen > 0 && sprite != nullptr) sprite->OnTrackPopupMenu().Fire(static_cast<int>(chosen));
  return 0;
}

// Decides whether a key belongs to the sprite rather than to the edit box. A single-line box gives
// up all five keys tested here; a multi-line box gives up Up and Down only when the caret has no
// further line to move to.
bool CWSChildWnd::TakesKey(CWindowSprite& sprite, uint32_t key) {
  if (key != platform::edit::key::kUp && key != platform::edit::key::kDown && key != platform::edit::key::kReturn &&
      key != kKeyBackslash && key != kKeyF4)
    return false;
  if (!sprite.GetMultiline().Get() || (key != platform::edit::key::kUp && key != platform::edit::key::kDown))
    return true;
  const intptr_t lines = window::Send(m_hWnd, platform::edit::msg::kGetLineCount, 0, 0);
  // An index of -1 asks for the first character of the line holding the caret; the next call turns
  // that character into a zero-based line number.
  const intptr_t first = window::Send(m_hWnd, platform::edit::msg::kLineIndex, static_cast<uintptr_t>(-1), 0);
  const intptr_t line = window::Send(m_hWnd, platform::edit::msg::kLineFromChar, static_cast<uintptr_t>(first), 0);
  // With three lines and the caret on the last, line is 2: Down is taken since 2 == 3 - 1, while
  // Up stays with the edit box to move the caret.
  return key == platform::edit::key::kUp ? line == 0 : line == lines - 1;
}

// Fires the sprite's key-down or key-up event directly, without a window message. Both key
// handlers use it for Return, and it does nothing once the sprite is gone.
void CWSChildWnd::FireKey(bool down, uint32_t code) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return;
  Key key(static_cast<int32_t>(code));
  bool handled = false;
  auto& event = down ? sprite->OnKeyDownEvent() : sprite->OnKeyUpEvent();
  event.Fire(sprite->GetScriptObject(), key, out_param<bool>(&handled));
}

// A key claimed by TakesKey is marked handled and kept from the edit box: Return goes to the
// sprite's own event, the others are posted to the parent window. Without a parent the key is
// still consumed.
intptr_t CWSChildWnd::OnKeyDown(uintptr_t wParam, intptr_t lParam, bool& handled) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || !TakesKey(*sprite, static_cast<uint32_t>(wParam))) return 0;
  if (window::Handle parent = window::Parent(m_hWnd)) {
    if (wParam == platform::edit::key::kReturn)
      FireKey(true, platform::edit::key::kReturn);
    else
      window::Post(parent, wm::kKeyDown, wParam, lParam);
  }
  handled = true;
  return 1;
}

// Unlike OnKeyDown, this marks each key-up as handled, whoever takes the key. The edit box still
// receives it, through the base call inside ContentRedraw.
intptr_t CWSChildWnd::OnKeyUp(uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (m_bTransparentBackground && m_bCompositionRedraw) m_bCompositionRedraw = false;
  if (CWindowSprite* sprite = Sprite(); sprite != nullptr && TakesKey(*sprite, static_cast<uint32_t>(wParam))) {
    if (window::Handle parent = window::Parent(m_hWnd)) {
      if (wParam == platform::edit::key::kReturn)
        FireKey(false, platform::edit::key::kReturn);
      else
        window::Post(parent, wm::kKeyUp, wParam, lParam);
    }
  }
  handled = true;
  return ContentRedraw(wParam, lParam, true, wm::kKeyUp);
}

intptr_t CWSChildWnd::OnEditMouseMove(uintptr_t, intptr_t, bool&) {
  m_bComposing = false;
  if (m_bTransparentBackground) window::Invalidate(m_hWnd, true);
  return 0;
}

// Brings the sprite's focus in line with the native focus and announces the input panel: at once
// if its window exists, otherwise through a timer that looks for it every 200 ms.
intptr_t CWSChildWnd::OnSetFocus(uintptr_t, intptr_t, bool&) {
  // Each event's handlers may detach or delete the sprite: it is read again after each.
  if (!window::Find(shell::kSipWindowClass)) {
    window::KillTimer(m_hWnd, kSipUpTimer);
    window::SetTimer(m_hWnd, kSipUpTimer, 200, nullptr);
  } else if (CWindowSprite* sprite = Sprite()) {
    sprite->OnSIPUP().Fire();
  }
  if (CWindowSprite* sprite = Sprite()) sprite->SetOnPressed();
  CWindowSprite* sprite = Sprite();
  // The HasFocus test keeps a sprite that already holds the focus from accepting it again when the
  // native focus follows.
  if (sprite != nullptr && !sprite->HasFocus() && sprite->AcceptsFocus()) {
    // The qualified name calls the SceneGraphObject version itself, bypassing any override in the
    // sprite's class.
    sprite->SceneGraphObject::AcceptFocus(FocusMovedDirection::None);
    window::Post(window::Find(kTaskBarClass), kTaskBarActivate, 0, 0);
    if ((sprite = Sprite())) sprite->UpdateCoordinate();
  }
  return 0;
}

// Restarts a 150 ms delay on each message, so a burst on one window leads to a single
// PopUpInputPanel call, 150 ms after the last of them.
intptr_t CWSChildWnd::OnSetCursor(uintptr_t, intptr_t, bool&) {
  if (g_popupSipTimer) window::KillTimer(m_hWnd, kPopupSipTimer);
  g_popupSipTimer = window::SetTimer(m_hWnd, kPopupSipTimer, 150, nullptr);
  return 0;
}

intptr_t CWSChildWnd::OnKillFocus(uintptr_t, intptr_t, bool&) {
  if (m_bAutoHideSIP) {
    if (window::Handle bar = shell::FindMenuBar(window::Parent(m_hWnd))) shell::SipPreference(bar, shell::kSipDown);
  }
  // The sprite is told only if it still believes it has the focus; a loss that began on the
  // sprite's side is not reported back to it.
  if (CWindowSprite* sprite = Sprite(); sprite != nullptr && sprite->HasFocus()) {
    Debug::Trace(u"CWSChildWnd::OnKillFocus. ShowWindowFlag = %d\n", sprite->GetShowWindowFlag() ? 1 : 0);
    sprite->NotifyFocusLost();
  }
  return 0;
}

intptr_t CWSChildWnd::OnEditEraseBkGnd(uintptr_t wParam, intptr_t lParam, bool& handled) {
  handled = true;
  return OnEraseBkGnd(wParam, lParam);
}

// Returns 1, which tells the system the background is done, even where EraseBackground chose to
// draw nothing.
intptr_t CWSChildWnd::OnEraseBkGnd(uintptr_t wParam, intptr_t lParam) {
  EraseBackground(reinterpret_cast<gdi::Dc>(wParam), lParam);
  return 1;
}

// Paints the background picture or the brush into the given device context and sets the text
// colour there. It serves both the erase message and the off-screen bitmap of ContentRedraw, so it
// must draw only through dc.
void CWSChildWnd::EraseBackground(gdi::Dc dc, intptr_t lParam) {
  Debug::Trace(u"CWSChildWnd::OnEraseBkGnd enter\n");
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || sprite->GetWindowType() != CWindowSprite::kEditBox) return;
  // An opaque box without the focus is skipped unless lParam is nonzero; ContentRedraw passes 0. A
  // transparent box passes this test in every case.
  if (window::GetFocus() != m_hWnd && lParam == 0 && !m_bTransparentBackground) return;
  if (m_bTransparentBackground) {
    window::Rect rect;
    window::GetRect(m_hWnd, &rect);
    Debug::Trace(u"CWSChildWnd::OnEraseBkGnd left=%d, top=%d, right=%d, bottom=%d\n", rect.left, rect.top, rect.right,
                 rect.bottom);
    DrawBackgroundImage(dc, rect.Width(), rect.Height());
  } else {
    window::Rect client;
    window::GetClientRect(m_hWnd, &client);
    gdi::FillRect(dc, client, m_hBackgroundBrush);
  }
  gdi::SetTextColour(dc, ToColour(sprite->GetTextColor().Get()));
}

// Copies the picture unscaled from the top left corner, limited to the smaller of the two sizes: a
// 200-wide box with a 180-wide picture gets 180 columns. Without a picture nothing is drawn.
void CWSChildWnd::DrawBackgroundImage(gdi::Dc dc, int width, int height) {
  if (!m_pCurrentBackground) return;
  gdi::BitmapInfo info;
  info.width = static_cast<int32_t>(FreeImageLibrary::Get().GetWidth(m_pCurrentBackground));
  info.height = static_cast<int32_t>(FreeImageLibrary::Get().GetHeight(m_pCurrentBackground));  // rows bottom-up
  gdi::SetDibBitsToDevice(dc, 0, 0, std::min(width, info.width), std::min(height, info.height), 0, 0,
                          FreeImageLibrary::Get().GetBits(m_pCurrentBackground), info, gdi::kDibRgbColours);
}

// Answers the edit box's request for colours and a background brush. With text present it only
// sets up the context; with no text it also draws the background and the hint itself, then returns
// the null brush so that the box does not paint over them.
intptr_t CWSChildWnd::OnColourRequest(uintptr_t wParam, intptr_t, bool& handled) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return 0;
  handled = true;
  const auto dc = reinterpret_cast<gdi::Dc>(wParam);
  const gdi::Colour text = ToColour(sprite->GetTextColor().Get());
  const Color background = sprite->GetBackgroundColor().Get();
  const Bstrlib::BString hint = sprite->GetHintText().Get();
  const gdi::Colour hintColour = ToColour(sprite->GetHintTextColor().Get());
  if (GetText().length() != 0) {
    gdi::SetTextColour(dc, text);
    if (m_bTransparentBackground) {
      gdi::SetBackgroundMode(dc, gdi::kTransparent);
      return reinterpret_cast<intptr_t>(gdi::GetStockObject(gdi::kNullBrush));
    }
    gdi::SetBackgroundColour(dc, ToColour(background));
    return reinterpret_cast<intptr_t>(m_hBackgroundBrush);
  }
  window::Rect client;
  window::GetClientRect(m_hWnd, &client);
  // Text still being composed is not yet part of GetText, so an empty box may be showing it; the
  // background and the hint are then left out.
  const bool composing = !shell::Composition(m_hWnd).empty();
  gdi::SetTextColour(dc, text);
  if (!composing) {
    if (m_bTransparentBackground) {
      DrawBackgroundImage(dc, client.Width(), client.Height());
      gdi::SetBackgroundMode(dc, gdi::kTransparent);
    } else {
      gdi::FillRect(dc, client, m_hBackgroundBrush);
    }
    if (hint.length() != 0) {
      gdi::SetTextColour(dc, hintColour);
      window::Rect format;
      // The formatting rectangle is where the box lays out its own text, so the hint appears where
      // typing will start.
      window::Send(m_hWnd, platform::edit::msg::kGetRect, 0, reinterpret_cast<intptr_t>(&format));
      gdi::DrawText(dc, std::u16string_view(hint.CStr(), hint.length()), &format, 0);
    }
  }
  return reinterpret_cast<intptr_t>(gdi::GetStockObject(gdi::kNullBrush));
}

// Notes the keyboard layout in use and redraws the box with the message passed on. Handled stays
// untouched when there is no sprite or its window is not shown.
intptr_t CWSChildWnd::OnStartComposition(uintptr_t wParam, intptr_t lParam, bool& handled) {
  Debug::Trace(u"CWSChildWnd::OnStartComposition enter.\n");
  if (CWindowSprite* sprite = Sprite(); sprite == nullptr || !sprite->GetShowWindowFlag()) {
    Debug::Trace(u"[CWSChildWnd]ShowWindowFlag = false\n");
    return 0;
  }
  uint32_t layout = 0;
  // A nonzero result means the value could not be read. Layout 0 also stands for no composition in
  // progress, and it lets OnChangeNotification redraw on text changes.
  if (ReadRegistryDword(platform::registry::kLocalMachine, u"Software\\Quenro\\tapsel", u"CurrActualLayout", &layout) !=
      0)
    layout = 0;
  m_dwInputLayout = layout;
  Debug::Trace(u"[CWSChildWnd] m_dwInputLayout = %d.\n", static_cast<int>(m_dwInputLayout));
  handled = true;
  const intptr_t result = ContentRedraw(wParam, lParam, true, wm::kImeStartComposition);
  // Set after the redraw, so the base call and the painting above still see the previous value.
  m_bComposing = true;
  return result;
}

intptr_t CWSChildWnd::OnEndComposition(uintptr_t wParam, intptr_t lParam, bool& handled) {
  Debug::Trace(u"CWSChildWnd::OnEndComposition enter. m_dwInputLayout=%d\n", static_cast<int>(m_dwInputLayout));
  // The state is cleared before the redraw, so a change notification raised by the base call
  // already finds layout 0 and no composition.
  m_bCompositionRedraw = false;
  m_dwInputLayout = 0;
  m_bComposing = false;
  handled = true;
  return ContentRedraw(wParam, lParam, true, wm::kImeEndComposition);
}

// Passes the composition message on and redraws, for transparent boxes only. The
// m_bCompositionRedraw set here lasts until the next key-up, text change or end of composition.
intptr_t CWSChildWnd::OnImeKeyLast(uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (!m_bTransparentBackground) return 0;
  Debug::Trace(u"CWSChildWnd::OnImeKeyLast enter. m_dwInputLayout=%d\n", static_cast<int>(m_dwInputLayout));
  if (CWindowSprite* sprite = Sprite(); sprite == nullptr || !sprite->GetShowWindowFlag()) {
    Debug::Trace(u"[CWSChildWnd]ShowWindowFlag = false\n");
    return 0;
  }
  m_bComposing = true;
  m_bCompositionRedraw = true;
  handled = true;
  return ContentRedraw(wParam, lParam, true, wm::kImeComposition);
}

intptr_t CWSChildWnd::OnImeNotify(uintptr_t wParam, intptr_t, bool&) {
  Debug::Trace(u"CWSChildWnd::OnImeNotify enter (Command = %d)\n", static_cast<int>(wParam));
  return 0;
}

intptr_t CWSChildWnd::OnActivate(uintptr_t wParam, intptr_t, bool&) {
  const uint16_t state = window::LowWord(wParam);
  if (state == window::kActive || state == window::kClickActive)
    window::Post(window::Find(kTaskBarClass), kTaskBarActivate, 0, 0);
  return 0;
}

// Handles the edit box's own notifications, whose code is in the high word of wParam. The update
// code comes before the new text is displayed and the change code after it; a transparent box can
// redraw on both.
intptr_t CWSChildWnd::OnChangeNotification(uintptr_t wParam, intptr_t lParam, bool& handled) {
  handled = true;
  const uint16_t code = window::HighWord(wParam);
  if (code == platform::edit::kChange) {
    CWindowSprite* sprite = Sprite();
    // The change redraw is held back while a composition has recorded a layout, and until a window
    // has been given a position with neither coordinate negative.
    if (sprite != nullptr && m_bTransparentBackground && m_dwInputLayout == 0 && g_lastX >= 0 && g_lastY >= 0 &&
        sprite->GetShowWindowFlag())
      ContentRedraw(wParam, lParam, true, kForwardedCommand);
    // Makes the menu's undo entry available the next time BuildMenu runs.
    m_bUndo = true;
    sprite = Sprite();
    // A box whose window is not shown cannot be redrawn on screen, so its content is captured
    // instead, before the text event tells the handlers of the change.
    if (sprite != nullptr && !sprite->GetShowWindowFlag() && sprite->GetWindowTextW().length() != 0 &&
        sprite->GetImpl())
      sprite->GetImpl()->Capture();
    // The capture may give a multi-line box the native focus, whose handlers may detach or delete
    // the sprite.
    if ((sprite = Sprite())) sprite->OnTextChanged().Fire();
    m_bCompositionRedraw = false;
  } else if (code == platform::edit::kUpdate && m_bTransparentBackground) {
    if (CWindowSprite* sprite = Sprite(); sprite != nullptr && sprite->GetShowWindowFlag())
      ContentRedraw(wParam, lParam, true, kForwardedCommand);
  }
  return 0;
}

// Simulates a press and release of the key in the low byte of wParam: 0x1002E gives 0x2E. The 200
// ms sleep blocks the thread handling this message.
intptr_t CWSChildWnd::OnSyntheticKey(uintptr_t wParam, intptr_t, bool&) {
  platform::Sleep(200);
  const auto key = static_cast<uint8_t>(window::LowWord(wParam) & 0xFF);
  window::KeyEvent(key, window::kKeyEventSilent);
  window::KeyEvent(key, window::kKeyEventUp | window::kKeyEventSilent);
  return 0;
}

// Single-line boxes paint through ContentRedraw to avoid flicker; for multi-line ones handled is
// left as it came. The method is entered twice per paint: first with wParam 0, then from
// ContentRedraw with the memory context in wParam, which goes to the base.
intptr_t CWSChildWnd::OnEditPaint(uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (CWindowSprite* sprite = Sprite(); sprite == nullptr || sprite->GetMultiline().Get()) return 0;
  handled = true;
  if (wParam) return CallBase(wm::kPaint, wParam, lParam);
  if (m_bContentDrawing) Debug::AssertFailure(u"m_bContentDrawing == false", kSourceFile, 1057);
  // Nothing here calls BeginPaint, so the update region must be cleared by hand, or the system
  // would keep sending paint messages.
  window::Validate(m_hWnd);
  ContentRedraw(0, 0, false, wm::kPaint);
  return 0;
}

// Optionally lets the base window procedure handle the message, then composes background and text
// in a bitmap and copies it to the window in one step. Returns the base's result, or 0 when
// callBase is false.
intptr_t CWSChildWnd::ContentRedraw(uintptr_t wParam, intptr_t lParam, bool callBase, uint32_t message) {
  // The base call and the paint below can raise notifications that lead back here. Such a nested
  // call ends at once, without its own base call, which stops endless recursion. An early return
  // added further down would have to clear the flag, or the box would stop redrawing.
  if (m_bContentDrawing) return 0;
  m_bContentDrawing = true;
  // Runs before drawing so that the bitmap shows the text as the message left it.
  const intptr_t result = callBase ? CallBase(message, wParam, lParam) : 0;
  // The caret must be off the screen while its pixels are replaced. Hide calls add up, so each
  // needs the matching ShowCaret at the end.
  window::HideCaret(m_hWnd);
  if (!m_hWnd) Debug::AssertFailure(u"m_hWnd != 0", kSourceFile, 1016);
  window::Rect client;
  window::GetClientRect(m_hWnd, &client);
  gdi::Dc windowDc = gdi::GetWindowDc(m_hWnd);
  gdi::Dc memory = gdi::CreateCompatibleDc(windowDc);
  gdi::Object bitmap = gdi::CreateCompatibleBitmap(windowDc, client.Width(), client.Height());
  if (windowDc && memory && bitmap) {
    gdi::Object old = gdi::SelectObject(memory, bitmap);
    EraseBackground(memory, 0);
    // Arrives at OnEditPaint with a nonzero wParam, so a single-line box draws its text into the
    // bitmap and does not start another redraw.
    window::Send(m_hWnd, wm::kPaint, reinterpret_cast<uintptr_t>(memory), 0);
    gdi::BitBlt(windowDc, 0, 0, client.Width(), client.Height(), memory, 0, 0, gdi::kSourceCopy);
    // A bitmap cannot be deleted while selected into a context, so the old one goes back first.
    // The releases below test each handle separately, because any of the three creations may have
    // failed.
    gdi::SelectObject(memory, old);
  }
  if (bitmap) gdi::DeleteObject(bitmap);
  if (memory) gdi::DeleteDc(memory);
  if (windowDc) gdi::ReleaseDc(windowDc);
  window::ShowCaret(m_hWnd);
  m_bContentDrawing = false;
  return result;
}

}  // namespace tessel7
