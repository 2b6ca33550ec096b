// CWSChildWnd.cpp - the native window of a window sprite: making and destroying it, showing and
// hiding it, its two tables of message handlers (edit box and Today window), the content redraw,
// the input panel and input method, the popup menu, Today painting and dragging, its font and
// its two cached background images.
#include "tessel7/windows/CWSChildWnd.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/edit.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/pictures/FreeImageLibrary.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/text/FontResource.h"
#include "tessel7/windows/CWindowSprite.h"
#include "tessel7/windows/TodayPluginLoader.h"

namespace tessel7 {

namespace window = platform::window;
namespace gdi = platform::gdi;
namespace shell = platform::shell;
namespace wm = platform::window::msg;
using ostrim::fixed;

namespace {

constexpr char16_t kSourceFile[] = u".\\src\\wschildwnd";
constexpr char16_t kTaskBarClass[] = u"HHTaskBar";
constexpr uint32_t kKeyBackslash = 0x5C;
constexpr uint32_t kKeyF4 = 0x73;

bool g_classRegistered = false;
uintptr_t g_popupSipTimer = 0;
int g_lastX = 0, g_lastY = 0, g_lastWidth = 0, g_lastHeight = 0;

gdi::Colour ToColour(const Color& c) { return gdi::Rgb(c.r, c.g, c.b); }

Bstrlib::BString ToBString(const std::u16string& text) { return Bstrlib::BString(text.c_str()); }

// The pieces of the text between the separators.
std::vector<std::u16string> Split(const Bstrlib::BString& text, std::u16string_view separators) {
  std::vector<std::u16string> pieces;
  const std::u16string_view all(text.CStr(), text.length());
  size_t begin = 0;
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || separators.find(all[i]) != std::u16string_view::npos) {
      pieces.emplace_back(all.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

}  // namespace

const CWSChildWnd::EditRow CWSChildWnd::kEditTable[] = {
    {wm::kTimer, &CWSChildWnd::OnTimer},
    {wm::kLButtonDown, &CWSChildWnd::OnEditLButtonDown},
    {wm::kLButtonUp, &CWSChildWnd::OnEditLButtonUp},
    {kPopupMenu, &CWSChildWnd::OnPopupMenu},
    {wm::kKeyDown, &CWSChildWnd::OnKeyDown},
    {wm::kKeyUp, &CWSChildWnd::OnKeyUp},
    {wm::kMouseMove, &CWSChildWnd::OnEditMouseMove},
    {wm::kSetFocus, &CWSChildWnd::OnSetFocus},
    {wm::kSetCursor, &CWSChildWnd::OnSetCursor},
    {wm::kKillFocus, &CWSChildWnd::OnKillFocus},
    {wm::kEraseBackground, &CWSChildWnd::OnEditEraseBkGnd},
    {kForwardedColour, &CWSChildWnd::OnColourRequest},
    {wm::kImeStartComposition, &CWSChildWnd::OnStartComposition},
    {wm::kImeEndComposition, &CWSChildWnd::OnEndComposition},
    {wm::kImeComposition, &CWSChildWnd::OnImeKeyLast},
    {wm::kImeNotify, &CWSChildWnd::OnImeNotify},
    {wm::kActivate, &CWSChildWnd::OnActivate},
    {kForwardedCommand, &CWSChildWnd::OnChangeNotification},
    {kSyntheticKey, &CWSChildWnd::OnSyntheticKey},
    {wm::kPaint, &CWSChildWnd::OnEditPaint},
};

const CWSChildWnd::TodayRow CWSChildWnd::kTodayTable[] = {
    {wm::kCreate, &CWSChildWnd::OnCreate},       {wm::kPaint, &CWSChildWnd::OnPaint},
    {wm::kDestroy, &CWSChildWnd::OnDestroy},     {wm::kLButtonDown, &CWSChildWnd::OnLButtonDown},
    {wm::kLButtonUp, &CWSChildWnd::OnLButtonUp}, {wm::kMouseMove, &CWSChildWnd::OnMouseMove},
    {wm::kTimer, &CWSChildWnd::OnTodayTimer},    {wm::kEraseBackground, &CWSChildWnd::OnEraseBkGnd},
    {wm::kSize, &CWSChildWnd::OnSize},
};

CWSChildWnd::CWSChildWnd(CWindowSprite* sprite)
    : m_Sprite(sprite), m_bTransparentBackground(sprite->GetTransparentBackground().Get()) {
  if (m_bTransparentBackground) Debug::Trace(u"CWSChildWnd::m_bTransparentBackground = true\n");
}

CWSChildWnd::~CWSChildWnd() {
  if (m_hWnd) {
    // The engine's own call, maybe outside any engine call (the movie going): the window's last
    // messages are no safe point for what waits to be freed.
    const ostrim::DeferredDelete::Hold engine;
    window::Destroy(m_hWnd);
  }
  m_hWnd = nullptr;
  RemoveFromRefreshList();
  if (m_pTPL) Debug::AssertFailure(u"m_pTPL == 0", kSourceFile, 250);
  if (m_hBackgroundBrush) gdi::DeleteObject(m_hBackgroundBrush);
  m_pFont.reset();
  for (Background& background : m_Backgrounds) {
    if (background.image) FreeImageLibrary::Get().Unload(background.image);
    background = Background();
  }
  m_pCurrentBackground = nullptr;
}

bool CWSChildWnd::RegisterWindowClass() {
  if (window::RegisterClass({kClassName, &CWSChildWnd::WindowProcedure, 0})) g_classRegistered = true;
  return g_classRegistered;
}

bool CWSChildWnd::IsClassRegistered() { return g_classRegistered; }

void CWSChildWnd::SetLastPosition(int x, int y) {
  g_lastX = x;
  g_lastY = y;
}

void CWSChildWnd::SetLastSize(int width, int height) {
  g_lastWidth = width;
  g_lastHeight = height;
}

bool CWSChildWnd::Create(int x, int y, int width, int height, window::Handle parent) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return false;
  switch (sprite->GetWindowType()) {
    case CWindowSprite::kTodayPlugin:
    case CWindowSprite::kTodayPluginNoRegistry: return CreateTodayWindow(x, y, width, height, parent);
    case CWindowSprite::kEditBox: {
      if (!CreateEditBox(x, y, width, height, parent) || !(sprite = Sprite())) return false;
      if (m_hBackgroundBrush) gdi::DeleteObject(m_hBackgroundBrush);
      m_hBackgroundBrush = gdi::CreateSolidBrush(ToColour(sprite->GetBackgroundColor().Get()));
      return true;
    }
    default: return false;
  }
}

bool CWSChildWnd::CreateTodayWindow(int x, int y, int width, int height, window::Handle parent) {
  m_hWnd = window::Create(kClassName, u"", window::kStyleChild, x, y, width, height, parent, this);
  CWindowSprite* sprite = Sprite();
  if (!m_hWnd || sprite == nullptr) return false;
  const Vector2 offset = sprite->GetOffset().Get();
  const Bstrlib::BString items = sprite->GetExtendedString().Get();
  const bool registered = sprite->GetWindowType() == CWindowSprite::kTodayPlugin;
  if (parent)
    window::SetPosition(m_hWnd, window::kTop, x + offset.x.ToInt(), y + offset.y.ToInt(), 0, 0,
                        window::kNoSize | window::kNoZOrder | window::kHideFlag);
  m_pTPL = std::make_unique<TodayPluginLoader>(m_hWnd);
  for (const std::u16string& piece : Split(items, u",;")) {
    Debug::Trace(u"AddWhiteList:%s\n", piece.c_str());
    m_pTPL->AddWhiteList(platform::ToLower(piece));
  }
  m_pTPL->SetDrawCallback(&CWSChildWnd::DrawWatermark, this);
  if (registered)
    m_pTPL->LoadRegisteredItems();
  else
    m_pTPL->LoadSingleItem(items);
  window::SetTimer(m_hWnd, kRefreshTimer, 2000, nullptr);
  return true;
}

bool CWSChildWnd::CreateEditBox(int x, int y, int width, int height, window::Handle parent) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return false;
  uint32_t style = window::kStyleChild | window::kStyleTabStop | platform::edit::kAutoVScroll;
  style |= sprite->GetMultiline().Get() ? platform::edit::kMultiLine : platform::edit::kAutoHScroll;
  if (sprite->GetBorder().Get()) style |= window::kStyleBorder;
  const Vector2 offset = sprite->GetOffset().Get();
  const Bstrlib::BString text = sprite->GetWindowText().Get();
  m_hWnd = window::Create(platform::edit::kClassName, std::u16string_view(text.CStr(), text.length()), style, x, y,
                          width, height, parent, this);
  if (!m_hWnd) return false;
  SetLastPosition(x, y);
  SetLastSize(width, height);
  Debug::Trace(u"CWSChildWnd::CreateEditBox() x=%d, y=%d, width=%d, height =%d\n", x, y, width, height);
  m_pBaseProcedure = reinterpret_cast<window::Procedure>(window::GetLong(m_hWnd, window::kLongProcedure));
  window::SetLong(m_hWnd, window::kLongUserData, reinterpret_cast<intptr_t>(this));
  window::SetLong(m_hWnd, window::kLongProcedure, reinterpret_cast<intptr_t>(&CWSChildWnd::WindowProcedure));
  if (parent)
    window::SetPosition(m_hWnd, window::kTop, x + offset.x.ToInt(), y + offset.y.ToInt(), 0, 0,
                        window::kNoSize | window::kNoZOrder | window::kHideFlag);
  return true;
}

intptr_t CWSChildWnd::WindowProcedure(window::Handle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) try {
  // A message from outside is an engine call: what its handlers delete (the sprite, the record that
  // holds this very window) is freed as it returns, and not before.
  const ostrim::DeferredDelete::Scope scope;
  CWSChildWnd* self = nullptr;
  if (message == wm::kCreate) {
    const auto* info = reinterpret_cast<const window::CreateInfo*>(lParam);
    self = info ? static_cast<CWSChildWnd*>(info->createParam) : nullptr;
    window::SetLong(hwnd, window::kLongUserData, reinterpret_cast<intptr_t>(self));
  } else {
    self = reinterpret_cast<CWSChildWnd*>(window::GetLong(hwnd, window::kLongUserData));
  }
  if (self == nullptr) return window::DefaultProcedure(hwnd, message, wParam, lParam);
  if (message == wm::kCreate && !self->m_hWnd) self->m_hWnd = hwnd;
  return self->Dispatch(message, wParam, lParam);
} catch (const std::bad_alloc&) {
  Movie::NoteOutOfMemory(u"a native window's message");
  return 0;
}

intptr_t CWSChildWnd::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (m_pTPL) {
    if (const intptr_t answer = m_pTPL->HandleMessage(m_hWnd, message, wParam, lParam))
      return message == today::TODAYM_DRAWWATERMARK ? 0 : answer;
  }
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) {
    if (message == wm::kDestroy) OnDestroy(wParam, lParam);
    return CallBase(message, wParam, lParam);
  }
  switch (sprite->GetWindowType()) {
    case CWindowSprite::kTodayPlugin:
    case CWindowSprite::kTodayPluginNoRegistry:
      for (const TodayRow& row : kTodayTable)
        if (row.message == message) return (this->*row.handler)(wParam, lParam);
      return window::DefaultProcedure(m_hWnd, message, wParam, lParam);
    case CWindowSprite::kEditBox:
      for (const EditRow& row : kEditTable) {
        if (row.message != message) continue;
        bool handled = false;
        const intptr_t result = (this->*row.handler)(wParam, lParam, handled);
        if (handled) return result;
        break;
      }
      return CallBase(message, wParam, lParam);
    default: Debug::AssertFailure(u"0", kSourceFile, 1204); return 0;
  }
}

intptr_t CWSChildWnd::CallBase(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return window::CallProcedure(m_pBaseProcedure ? m_pBaseProcedure : window::DefaultProcedure, m_hWnd, message, wParam,
                               lParam);
}

// --- Showing and hiding.

void CWSChildWnd::Show(bool on) {
  m_bActive = on;
  m_dwInputLayout = 0;
  if (on) {
    window::ShowCaret(m_hWnd);
    window::KillTimer(m_hWnd, kRevealTimer);
    m_bSnapshotConsumed = false;
    // An opaque edit box opens in the frame of the tap that opens it, so that every key typed after
    // the tap reaches it; a Today window is revealed 200 ms later, and a transparent box once a
    // snapshot of the screen behind it has been taken.
    if (CWindowSprite* sprite = Sprite();
        sprite != nullptr && sprite->GetWindowType() == CWindowSprite::kEditBox && !m_bTransparentBackground) {
      RevealAndFocus();
      return;
    }
    window::SetTimer(m_hWnd, kRevealTimer, 200, nullptr);
  } else if (CWindowSprite* sprite = Sprite();
             sprite != nullptr && sprite->GetWindowType() == CWindowSprite::kTodayPluginNoRegistry) {
    if (window::Handle plugin = sprite->GetDLLChildHWND()) window::Send(plugin, kPluginHidden, 0, 0);
  }
}

void CWSChildWnd::Reveal() {
  if (!m_hWnd) return;
  if (m_bTransparentBackground) {
    if (m_bSnapshotConsumed) window::ShowWindow(m_hWnd, window::kShowNormal);
    AddToRefreshList();
  } else {
    window::ShowWindow(m_hWnd, window::kShowNoActivate);
    window::Invalidate(m_hWnd, true);
    window::Update(m_hWnd);
  }
  PopUpInputPanel();
}

void CWSChildWnd::RevealAndFocus() {
  Reveal();
  CWindowSprite* sprite = Sprite();
  if (sprite != nullptr && sprite->GetWindowType() == CWindowSprite::kEditBox && sprite->AcceptsFocus())
    window::SetFocus(m_hWnd);
}

void CWSChildWnd::Hide() {
  if (!m_hWnd) return;
  CWindowSprite* sprite = Sprite();
  if (sprite != nullptr && !sprite->IsMainWindowAtForeground()) {
    if (window::Handle bar = shell::FindMenuBar(window::Parent(m_hWnd))) shell::SipPreference(bar, shell::kSipDown);
    window::ShowWindow(m_hWnd, window::kHide);
    return;
  }
  window::ShowWindow(m_hWnd, window::kHide);
  RemoveFromRefreshList();
}

void CWSChildWnd::SnapshotRefreshed() {
  if (!m_bSnapshotConsumed) window::Invalidate(m_hWnd, false);
  m_bSnapshotConsumed = true;
}

void CWSChildWnd::AddToRefreshList() {
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  auto& list = WindowSpriteSnapshot::RefreshList();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void CWSChildWnd::RemoveFromRefreshList() {
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  auto& list = WindowSpriteSnapshot::RefreshList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CWSChildWnd::PopUpInputPanel() {
  const window::Handle bar = shell::FindMenuBar(window::Parent(m_hWnd));
  const window::Handle button = window::Find(shell::kSipButtonClass);
  if (bar && button && window::IsVisible(button) && m_bAutoPopupSIP) shell::SipPreference(bar, shell::kSipUp);
}

// --- The edit table.

intptr_t CWSChildWnd::OnTimer(uintptr_t wParam, intptr_t, bool&) {
  switch (wParam) {
    case kRevealTimer:
      if (m_bActive) RevealAndFocus();
      if (m_bSnapshotConsumed || !m_bTransparentBackground) window::KillTimer(m_hWnd, kRevealTimer);
      break;
    case kSipUpTimer:
      if (window::Find(shell::kSipWindowClass)) {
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

intptr_t CWSChildWnd::OnEditLButtonDown(uintptr_t wParam, intptr_t lParam, bool&) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || sprite->GetMenuItem().length() == 0) return 0;
  shell::GestureInfo gesture;
  gesture.window = m_hWnd;
  gesture.point = {window::PointX(lParam), window::PointY(lParam)};
  gesture.flags = shell::kGestureReturnCommand;
  if (shell::RecognizeGesture(gesture) == shell::kGestureContextMenu) {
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

bool CWSChildWnd::BuildMenu(CWindowSprite& sprite, void* menu) {
  const Bstrlib::BString items = sprite.GetMenuItem();
  if (items.length() == 0) {
    Debug::Trace(u"wstrItems.length() <= 0\n");
    return false;
  }
  const std::vector<std::u16string> pieces = Split(items, u",");
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const std::u16string& id = pieces[i + 1];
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

bool CWSChildWnd::TakesKey(CWindowSprite& sprite, uint32_t key) {
  if (key != platform::edit::key::kUp && key != platform::edit::key::kDown && key != platform::edit::key::kReturn &&
      key != kKeyBackslash && key != kKeyF4)
    return false;
  if (!sprite.GetMultiline().Get() || (key != platform::edit::key::kUp && key != platform::edit::key::kDown))
    return true;
  const intptr_t lines = window::Send(m_hWnd, platform::edit::msg::kGetLineCount, 0, 0);
  const intptr_t first = window::Send(m_hWnd, platform::edit::msg::kLineIndex, static_cast<uintptr_t>(-1), 0);
  const intptr_t line = window::Send(m_hWnd, platform::edit::msg::kLineFromChar, static_cast<uintptr_t>(first), 0);
  return key == platform::edit::key::kUp ? line == 0 : line == lines - 1;
}

void CWSChildWnd::FireKey(bool down, uint32_t code) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return;
  Key key(static_cast<int32_t>(code));
  bool handled = false;
  auto& event = down ? sprite->OnKeyDownEvent() : sprite->OnKeyUpEvent();
  event.Fire(sprite->GetScriptObject(), key, out_param<bool>(&handled));
}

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
  if (sprite != nullptr && !sprite->HasFocus() && sprite->AcceptsFocus()) {
    sprite->SceneGraphObject::AcceptFocus(FocusMovedDirection::None);
    window::Post(window::Find(kTaskBarClass), kTaskBarActivate, 0, 0);
    if ((sprite = Sprite())) sprite->UpdateCoordinate();
  }
  return 0;
}

intptr_t CWSChildWnd::OnSetCursor(uintptr_t, intptr_t, bool&) {
  if (g_popupSipTimer) window::KillTimer(m_hWnd, kPopupSipTimer);
  g_popupSipTimer = window::SetTimer(m_hWnd, kPopupSipTimer, 150, nullptr);
  return 0;
}

intptr_t CWSChildWnd::OnKillFocus(uintptr_t, intptr_t, bool&) {
  if (m_bAutoHideSIP) {
    if (window::Handle bar = shell::FindMenuBar(window::Parent(m_hWnd))) shell::SipPreference(bar, shell::kSipDown);
  }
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

intptr_t CWSChildWnd::OnEraseBkGnd(uintptr_t wParam, intptr_t lParam) {
  EraseBackground(reinterpret_cast<gdi::Dc>(wParam), lParam);
  return 1;
}

void CWSChildWnd::EraseBackground(gdi::Dc dc, intptr_t lParam) {
  Debug::Trace(u"CWSChildWnd::OnEraseBkGnd enter\n");
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || sprite->GetWindowType() != CWindowSprite::kEditBox) return;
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

void CWSChildWnd::DrawBackgroundImage(gdi::Dc dc, int width, int height) {
  if (!m_pCurrentBackground) return;
  gdi::BitmapInfo info;
  info.width = static_cast<int32_t>(FreeImageLibrary::Get().GetWidth(m_pCurrentBackground));
  info.height = static_cast<int32_t>(FreeImageLibrary::Get().GetHeight(m_pCurrentBackground));  // rows bottom-up
  gdi::SetDibBitsToDevice(dc, 0, 0, std::min(width, info.width), std::min(height, info.height), 0, 0,
                          FreeImageLibrary::Get().GetBits(m_pCurrentBackground), info, gdi::kDibRgbColours);
}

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
      window::Send(m_hWnd, platform::edit::msg::kGetRect, 0, reinterpret_cast<intptr_t>(&format));
      gdi::DrawText(dc, std::u16string_view(hint.CStr(), hint.length()), &format, 0);
    }
  }
  return reinterpret_cast<intptr_t>(gdi::GetStockObject(gdi::kNullBrush));
}

intptr_t CWSChildWnd::OnStartComposition(uintptr_t wParam, intptr_t lParam, bool& handled) {
  Debug::Trace(u"CWSChildWnd::OnStartComposition enter.\n");
  if (CWindowSprite* sprite = Sprite(); sprite == nullptr || !sprite->GetShowWindowFlag()) {
    Debug::Trace(u"[CWSChildWnd]ShowWindowFlag = false\n");
    return 0;
  }
  uint32_t layout = 0;
  if (ReadRegistryDword(platform::registry::kLocalMachine, u"Software\\Quenro\\tapsel", u"CurrActualLayout", &layout) !=
      0)
    layout = 0;
  m_dwInputLayout = layout;
  Debug::Trace(u"[CWSChildWnd] m_dwInputLayout = %d.\n", static_cast<int>(m_dwInputLayout));
  handled = true;
  const intptr_t result = ContentRedraw(wParam, lParam, true, wm::kImeStartComposition);
  m_bComposing = true;
  return result;
}

intptr_t CWSChildWnd::OnEndComposition(uintptr_t wParam, intptr_t lParam, bool& handled) {
  Debug::Trace(u"CWSChildWnd::OnEndComposition enter. m_dwInputLayout=%d\n", static_cast<int>(m_dwInputLayout));
  m_bCompositionRedraw = false;
  m_dwInputLayout = 0;
  m_bComposing = false;
  handled = true;
  return ContentRedraw(wParam, lParam, true, wm::kImeEndComposition);
}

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

intptr_t CWSChildWnd::OnChangeNotification(uintptr_t wParam, intptr_t lParam, bool& handled) {
  handled = true;
  const uint16_t code = window::HighWord(wParam);
  if (code == platform::edit::kChange) {
    CWindowSprite* sprite = Sprite();
    if (sprite != nullptr && m_bTransparentBackground && m_dwInputLayout == 0 && g_lastX >= 0 && g_lastY >= 0 &&
        sprite->GetShowWindowFlag())
      ContentRedraw(wParam, lParam, true, kForwardedCommand);
    m_bUndo = true;
    sprite = Sprite();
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

intptr_t CWSChildWnd::OnSyntheticKey(uintptr_t wParam, intptr_t, bool&) {
  platform::Sleep(200);
  const auto key = static_cast<uint8_t>(window::LowWord(wParam) & 0xFF);
  window::KeyEvent(key, window::kKeyEventSilent);
  window::KeyEvent(key, window::kKeyEventUp | window::kKeyEventSilent);
  return 0;
}

intptr_t CWSChildWnd::OnEditPaint(uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (CWindowSprite* sprite = Sprite(); sprite == nullptr || sprite->GetMultiline().Get()) return 0;
  handled = true;
  if (wParam) return CallBase(wm::kPaint, wParam, lParam);
  if (m_bContentDrawing) Debug::AssertFailure(u"m_bContentDrawing == false", kSourceFile, 1057);
  window::Validate(m_hWnd);
  ContentRedraw(0, 0, false, wm::kPaint);
  return 0;
}

intptr_t CWSChildWnd::ContentRedraw(uintptr_t wParam, intptr_t lParam, bool callBase, uint32_t message) {
  if (m_bContentDrawing) return 0;
  m_bContentDrawing = true;
  const intptr_t result = callBase ? CallBase(message, wParam, lParam) : 0;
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
    window::Send(m_hWnd, wm::kPaint, reinterpret_cast<uintptr_t>(memory), 0);
    gdi::BitBlt(windowDc, 0, 0, client.Width(), client.Height(), memory, 0, 0, gdi::kSourceCopy);
    gdi::SelectObject(memory, old);
  }
  if (bitmap) gdi::DeleteObject(bitmap);
  if (memory) gdi::DeleteDc(memory);
  if (windowDc) gdi::ReleaseDc(windowDc);
  window::ShowCaret(m_hWnd);
  m_bContentDrawing = false;
  return result;
}

// --- The Today table.

intptr_t CWSChildWnd::OnCreate(uintptr_t, intptr_t) {
  Debug::Trace(u"CWSChildWnd::OnCreate\n");
  return 0;
}

void CWSChildWnd::PaintFromSnapshot(window::Handle hwnd, gdi::Dc dc) {
  window::Rect rect;
  window::GetRect(hwnd, &rect);
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  const platform::egl::Bitmap565 snapshot = WindowSpriteSnapshot::Bitmap();
  if (!snapshot.bits) return;
  gdi::BitmapInfo info;
  info.width = snapshot.width;
  info.height = -snapshot.height;
  gdi::StretchDibBits(dc, 0, 0, rect.Width(), rect.Height(), rect.left, rect.top, rect.Width(), rect.Height(),
                      snapshot.bits, info, gdi::kDibRgbColours, gdi::kSourceCopy);
}

intptr_t CWSChildWnd::OnPaint(uintptr_t, intptr_t) {
  Debug::Trace(u"CWSChildWnd::OnPaint\n");
  gdi::PaintInfo paint;
  if (gdi::BeginPaint(m_hWnd, &paint)) {
    if (WindowSpriteSnapshot::Bitmap().bits) {
      PaintFromSnapshot(m_hWnd, paint.dc);
    } else {
      gdi::FillRect(paint.dc, paint.paint, gdi::GetStockObject(gdi::kGreyBrush));
      gdi::SetTextColour(paint.dc, gdi::Rgb(255, 0, 255));
      window::Rect box{12, 12, 120, 30};
      gdi::DrawText(paint.dc, u"This is a test", &box, gdi::kCentre);
    }
    gdi::EndPaint(m_hWnd, paint);
  }
  if (m_pTPL) {
    for (const TodayPluginLoader::Item& item : m_pTPL->GetItems())
      if (item.item.fEnabled && item.item.hwndCustom && item.item.cyp == 0) window::Invalidate(item.item.hwndCustom, true);
  }
  return 0;
}

void CWSChildWnd::DrawWatermark(void*, window::Handle hwnd, gdi::Dc dc, const TodayDrawWatermarkInfo*) {
  PaintFromSnapshot(hwnd, dc);
}

intptr_t CWSChildWnd::OnDestroy(uintptr_t, intptr_t) {
  CWindowSprite* sprite = Sprite();
  const Bstrlib::BString name = sprite ? sprite->GetExtendedString().Get() : Bstrlib::BString(u"WindowSprite invalid");
  Debug::Trace(u"CWSChildWnd::OnDestroy(%s) begin\n", name.CStr());
  if (m_pTPL) {
    window::KillTimer(m_hWnd, kRefreshTimer);
    window::KillTimer(m_hWnd, kRevealTimer);
    m_pTPL->UnloadAll();
    m_pTPL.reset();
  }
  Debug::Trace(u"CWSChildWnd::OnDestroy end\n");
  return 0;
}

intptr_t CWSChildWnd::OnLButtonDown(uintptr_t, intptr_t lParam) {
  Debug::Trace(u"CWSChildWnd::OnLButtonDown\n");
  CWindowSprite* sprite = Sprite();
  if (m_bDragging || sprite == nullptr || !sprite->GetMovable().Get()) return 0;
  window::Rect rect;
  window::GetScreenRect(m_hWnd, &rect);
  m_DragX = window::PointX(lParam) - rect.left;
  m_DragY = window::PointY(lParam) - rect.top;
  m_bDragging = true;
  window::SetCapture(m_hWnd);
  Debug::Trace(u"CWSChildWnd::OnLButtonDown. x=%d y=%d\n", m_DragX, m_DragY);
  return 0;
}

void CWSChildWnd::MoveByDrag(int x, int y) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return;
  const Vector2 offset = sprite->GetOffset().Get();
  const int nx = offset.x.ToInt() + x - m_DragX, ny = offset.y.ToInt() + y - m_DragY;
  window::SetPosition(m_hWnd, window::kTop, nx, ny, 0, 0, window::kNoSize | window::kNoZOrder);
  if ((sprite = Sprite())) {
    sprite->GetPosition().value.x = fixed::FromInt(nx);
    sprite->GetPosition().FireChanged();
  }
  if ((sprite = Sprite())) {
    sprite->GetPosition().value.y = fixed::FromInt(-ny);
    sprite->GetPosition().FireChanged();
  }
  if (m_pTPL) m_pTPL->InvalidateItems();
}

intptr_t CWSChildWnd::OnMouseMove(uintptr_t, intptr_t lParam) {
  if (!m_bDragging) return 0;
  Debug::Trace(u"CWSChildWnd::OnMouseMove\n");
  const int x = window::PointX(lParam), y = window::PointY(lParam);
  if (x < 0 || y < 0) return 0;
  MoveByDrag(x, y);
  return 0;
}

intptr_t CWSChildWnd::OnLButtonUp(uintptr_t, intptr_t lParam) {
  if (!m_bDragging) return 0;
  m_bDragging = false;
  window::ReleaseCapture();
  MoveByDrag(window::PointX(lParam), window::PointY(lParam));
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return 0;
  const Vector2& offset = sprite->GetOffset().Get();
  Debug::Trace(u"CWSChildWnd::OnLButtonUp. x=%d y=%d\n", offset.x.ToInt() + window::PointX(lParam) - m_DragX,
               offset.y.ToInt() + window::PointY(lParam) - m_DragY);
  return 0;
}

intptr_t CWSChildWnd::OnTodayTimer(uintptr_t wParam, intptr_t lParam) {
  if (wParam != kRefreshTimer) {
    bool handled = false;
    return OnTimer(wParam, lParam, handled);
  }
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr || sprite->GetWindowType() == CWindowSprite::kTodayPluginNoRegistry || !m_pTPL) return 0;
  m_pTPL->RefreshItems();
  window::Rect client;
  window::GetClientRect(m_hWnd, &client);
  sprite = Sprite();
  if (sprite != nullptr && m_pTPL && sprite->GetAutoResize().Get() && client.Height() != m_pTPL->GetTotalHeight())
    window::SetPosition(m_hWnd, window::kTop, 0, 0, client.Width(), m_pTPL->GetTotalHeight(),
                        window::kNoMove | window::kNoZOrder);
  return 0;
}

intptr_t CWSChildWnd::OnSize(uintptr_t, intptr_t lParam) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return 1;
  sprite->GetSize().Set(
      Size{fixed::FromInt(window::LowWord(static_cast<uintptr_t>(lParam))), fixed::FromInt(window::HighWord(static_cast<uintptr_t>(lParam)))});
  return 1;
}

// --- Text, font and background images.

Bstrlib::BString CWSChildWnd::GetText() {
  const intptr_t length = window::Send(m_hWnd, wm::kGetTextLength, 0, 0);
  if (length <= 0) return Bstrlib::BString(u"");
  return ToBString(window::GetText(m_hWnd));
}

void CWSChildWnd::LoadFont(const Bstrlib::BString& path, int size) {
  if (m_pFont && m_hWnd) window::Send(m_hWnd, wm::kSetFont, 0, 0);
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return;
  m_pFont = std::make_shared<FontResource>();
  if (m_pFont->Load(path, Bstrlib::BString(u""), size, sprite->GetBold().Get(), sprite->GetItalic().Get(),
                    sprite->GetUnderline().Get(), sprite->GetStrikeout().Get())) {
    window::Send(m_hWnd, wm::kSetFont, reinterpret_cast<uintptr_t>(static_cast<gdi::Object>(*m_pFont)), 1);
  } else {
    platform::DebugOutput(u"Cannot load font.\n");
    if (path.length() > 0) ProblemTally::Note(ProblemTally::kFontNotFound, FontResource::FileRead(path));
  }
}

void CWSChildWnd::SetBackgroundFilePath(const Bstrlib::BString& path) {
  Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath path=%s\n", path.CStr());
  if (path.length() == 0) return;
  Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- Search file...\n");
  for (Background& background : m_Backgrounds) {
    if (background.path.length() == 0 || !(background.path == path)) continue;
    if (background.image) {
      m_pCurrentBackground = background.image;
      Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- Find out file !!!\n");
    } else {
      Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- file did not exist !!! \n");
    }
    return;
  }
  Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- Load file...\n");
  int index = m_Backgrounds[0].path.length() == 0 ? 0 : m_Backgrounds[1].path.length() == 0 ? 1 : -1;
  if (index < 0) {
    Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- Replace file in list...\n");
    if (m_pCurrentBackground == m_Backgrounds[0].image) m_pCurrentBackground = nullptr;
    if (m_Backgrounds[0].image) FreeImageLibrary::Get().Unload(m_Backgrounds[0].image);
    m_Backgrounds[0] = Background();
    index = 0;
  }
  // Decoded as every picture is, through the checks on what its header claims.
  FIBITMAP* image = nullptr;
  Image picture;
  if (picture.LoadFile(path) && picture.GetBitmap())
    image = FreeImageLibrary::Get().ConvertTo16Bits565(picture.GetBitmap());  // the form the contexts draw
  m_pCurrentBackground = image;
  if (image) {
    m_Backgrounds[index] = {path, image, platform::GetLocalTime()};
    Debug::Trace(u"CWSChildWnd::SaveFileInBkgDataList-  Load file success !!! (index = %d) \n", index);
  } else {
    Debug::Trace(u"CWSChildWnd::SaveFileInBkgDataList- Load file fail !!! (index = %d) \n", index);
    m_Backgrounds[index] = Background();
  }
}

}  // namespace tessel7
