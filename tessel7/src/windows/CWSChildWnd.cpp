// CWSChildWnd.cpp - the native window of a window sprite: making and destroying it, showing and
// hiding it, its two tables of message handlers (edit box and Today window) and the dispatch that
// walks them, the input panel, its font and its two cached background images. The handlers of each
// table are in a file of their own: CWSChildWndEditBox.cpp and CWSChildWndToday.cpp.
#include "tessel7/windows/CWSChildWnd.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/edit.h"
#include "platform/files.h"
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

#include "CWSChildWndDetail.h"

namespace tessel7 {

namespace window = platform::window;
namespace gdi = platform::gdi;
namespace shell = platform::shell;
namespace wm = platform::window::msg;

using namespace cwschildwnd_detail;

namespace cwschildwnd_detail {

// Gives a window sprite its native child window, which is either a system edit control with its
// procedure replaced or a window of the class registered here that hosts Today items. Messages
// enter through WindowProcedure, which finds the object in the window's user data, and go on to
// Dispatch, which tries the plugin loader, then the handler table of the sprite's window type,
// then the base or default procedure. Show starts the reveal, and a transparent window also waits
// on the snapshot refresh list until SnapshotRefreshed is called. The class must be registered
// before a Today window is created.
int g_lastX = 0, g_lastY = 0;

// The pieces of the text between the separators.
std::vector<std::u16string> Split(const Bstrlib::BString& text, std::u16string_view separators) {
  std::vector<std::u16string> pieces;
  const std::u16string_view all(text.CStr(), text.length());
  size_t begin = 0;
  // The loop runs one step past the end so that the last piece is emitted too. Empty pieces are
  // kept: "a,,b" gives "a", "" and "b".
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || separators.find(all[i]) != std::u16string_view::npos) {
      pieces.emplace_back(all.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return pieces;
}

}  // namespace cwschildwnd_detail

namespace {

// Stays true after one success, so a later attempt that fails still reports the class as
// registered.
bool g_classRegistered = false;
int g_lastWidth = 0, g_lastHeight = 0;

Bstrlib::BString ToBString(const std::u16string& text) { return Bstrlib::BString(text.c_str()); }

}  // namespace

// Dispatch runs the first row whose message matches. A handler that leaves its handled flag false
// passes the message on to the edit control's own procedure.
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

// These handlers have no handled flag: their result is the final answer, and default processing
// happens only for messages without a row.
const CWSChildWnd::TodayRow CWSChildWnd::kTodayTable[] = {
    {wm::kCreate, &CWSChildWnd::OnCreate},       {wm::kPaint, &CWSChildWnd::OnPaint},
    {wm::kDestroy, &CWSChildWnd::OnDestroy},     {wm::kLButtonDown, &CWSChildWnd::OnLButtonDown},
    {wm::kLButtonUp, &CWSChildWnd::OnLButtonUp}, {wm::kMouseMove, &CWSChildWnd::OnMouseMove},
    {wm::kTimer, &CWSChildWnd::OnTodayTimer},    {wm::kEraseBackground, &CWSChildWnd::OnEraseBkGnd},
    {wm::kSize, &CWSChildWnd::OnSize},
};

// The sprite must not be null here, although later code tests Sprite() before use. The
// transparency setting is read once, so a change of the sprite's property does not reach an
// existing window.
CWSChildWnd::CWSChildWnd(CWindowSprite* sprite)
    : m_Sprite(sprite), m_bTransparentBackground(sprite->GetTransparentBackground().Get()) {
  if (m_bTransparentBackground) Debug::Trace(u"CWSChildWnd::m_bTransparentBackground = true\n");
}

CWSChildWnd::~CWSChildWnd() {
  if (m_hWnd) {
    // The engine's own call, maybe outside any engine call (the movie going): the window's last
    // messages are no safe point for what waits to be freed.
    const ostrim::DeferredDelete::Hold engine;
    // Destroying the window sends it messages that still arrive at this object, so it comes before
    // the members are released. The brush and the font also go only after the window that used
    // them.
    window::Destroy(m_hWnd);
  }
  m_hWnd = nullptr;
  // The refresh list holds plain pointers, so an entry left behind would point to a dead object.
  RemoveFromRefreshList();
  if (m_pTPL) Debug::AssertFailure(u"m_pTPL == 0", kSourceFile, 250);
  if (m_hBackgroundBrush) gdi::DeleteObject(m_hBackgroundBrush);
  m_pFont.reset();
  // The two slots own their images. m_pCurrentBackground only points at one of them and is
  // therefore just cleared.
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
      // The sprite is fetched again because creating and placing the window sends messages, and a
      // handler may have deleted it.
      if (!CreateEditBox(x, y, width, height, parent) || !(sprite = Sprite())) return false;
      if (m_hBackgroundBrush) gdi::DeleteObject(m_hBackgroundBrush);
      m_hBackgroundBrush = gdi::CreateSolidBrush(ToColour(sprite->GetBackgroundColor().Get()));
      return true;
    }
    default: return false;
  }
}

bool CWSChildWnd::CreateTodayWindow(int x, int y, int width, int height, window::Handle parent) {
  // The object travels as the creation parameter, so WindowProcedure can store it and set m_hWnd
  // before this call returns.
  m_hWnd = window::Create(kClassName, u"", window::kStyleChild, x, y, width, height, parent, this);
  CWindowSprite* sprite = Sprite();
  if (!m_hWnd || sprite == nullptr) return false;
  const Vector2 offset = sprite->GetOffset().Get();
  const Bstrlib::BString items = sprite->GetExtendedString().Get();
  const bool registered = sprite->GetWindowType() == CWindowSprite::kTodayPlugin;
  // The flags make the call move the window only: the zero size and kTop are ignored, and the
  // window stays hidden. With x at 10 and an offset of 5 it lands at 15.
  if (parent)
    window::SetPosition(m_hWnd, window::kTop, x + offset.x.ToInt(), y + offset.y.ToInt(), 0, 0,
                        window::kNoSize | window::kNoZOrder | window::kHideFlag);
  m_pTPL = std::make_unique<TodayPluginLoader>(m_hWnd);
  // The white list and the draw callback are set before any item is loaded. For the type without
  // registry the same string, unsplit, also names the single item to load.
  for (const std::u16string& piece : Split(items, u",;")) {
    Debug::Trace(u"AddWhiteList:%s\n", piece.c_str());
    m_pTPL->AddWhiteList(platform::ToLower(piece));
  }
  m_pTPL->SetDrawCallback(&CWSChildWnd::DrawWatermark, this);
  if (registered)
    m_pTPL->LoadRegisteredItems();
  else
    m_pTPL->LoadSingleItem(items);
  // Without a callback the timer arrives as a kTimer message, which kTodayTable sends to
  // OnTodayTimer.
  window::SetTimer(m_hWnd, kRefreshTimer, 2000, nullptr);
  return true;
}

bool CWSChildWnd::CreateEditBox(int x, int y, int width, int height, window::Handle parent) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return false;
  uint32_t style = window::kStyleChild | window::kStyleTabStop | platform::edit::kAutoVScroll;
  // A multi-line box has no horizontal scrolling and so wraps its text at its width; a single-line
  // box scrolls sideways instead.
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
  // The order of these three steps matters. The control's procedure must be read before it is
  // replaced, or CallBase would call back into WindowProcedure. The user data must be set before
  // the replacement, or messages would find no object and bypass the edit control.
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
  // Messages sent before kCreate find no user data yet and get default processing.
  if (message == wm::kCreate) {
    const auto* info = reinterpret_cast<const window::CreateInfo*>(lParam);
    self = info ? static_cast<CWSChildWnd*>(info->createParam) : nullptr;
    window::SetLong(hwnd, window::kLongUserData, reinterpret_cast<intptr_t>(self));
  } else {
    self = reinterpret_cast<CWSChildWnd*>(window::GetLong(hwnd, window::kLongUserData));
  }
  if (self == nullptr) return window::DefaultProcedure(hwnd, message, wParam, lParam);
  // window::Create has not returned at this point, so the handle is stored here for the kCreate
  // handler and for what it calls.
  if (message == wm::kCreate && !self->m_hWnd) self->m_hWnd = hwnd;
  return self->Dispatch(message, wParam, lParam);
} catch (const std::bad_alloc&) {
  // The exception ends here because it must not pass through the window system's own frames. The
  // message is answered with 0.
  Movie::NoteOutOfMemory(u"a native window's message");
  return 0;
}

intptr_t CWSChildWnd::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The plugin loader sees messages before the tables do. A nonzero answer ends the dispatch, and
  // for TODAYM_DRAWWATERMARK it is turned into 0; a zero answer lets the tables go on.
  if (m_pTPL) {
    if (const intptr_t answer = m_pTPL->HandleMessage(m_hWnd, message, wParam, lParam))
      return message == today::TODAYM_DRAWWATERMARK ? 0 : answer;
  }
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) {
    // Without a sprite there is no window type to choose a table by, but the destroy handler must
    // still run.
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
        // An unhandled message leaves the loop for CallBase, which reads members of this object.
        // That holds even if the handler deleted it, since the Scope in WindowProcedure delays the
        // freeing.
        break;
      }
      return CallBase(message, wParam, lParam);
    default: Debug::AssertFailure(u"0", kSourceFile, 1204); return 0;
  }
}

intptr_t CWSChildWnd::CallBase(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Only CreateEditBox sets m_pBaseProcedure, so a Today window falls back to the default
  // procedure.
  return window::CallProcedure(m_pBaseProcedure ? m_pBaseProcedure : window::DefaultProcedure, m_hWnd, message, wParam,
                               lParam);
}

// --- Showing and hiding.

void CWSChildWnd::Show(bool on) {
  m_bActive = on;
  m_dwInputLayout = 0;
  if (on) {
    window::ShowCaret(m_hWnd);
    // A reveal still pending from an earlier Show is cancelled, so an opaque edit box is not
    // revealed a second time by the timer.
    window::KillTimer(m_hWnd, kRevealTimer);
    // A transparent window has to wait for a new snapshot each time it is shown, as the screen
    // behind it may have changed.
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
    // Show(false) does not hide the window itself, which is left to Hide; it only tells the
    // plugin's child window.
    if (window::Handle plugin = sprite->GetDLLChildHWND()) window::Send(plugin, kPluginHidden, 0, 0);
  }
}

void CWSChildWnd::Reveal() {
  if (!m_hWnd) return;
  if (m_bTransparentBackground) {
    // Until SnapshotRefreshed has set the flag, a call only puts the window on the refresh list
    // and leaves it hidden, so it does not appear without its background.
    if (m_bSnapshotConsumed) window::ShowWindow(m_hWnd, window::kShowNormal);
    AddToRefreshList();
  } else {
    window::ShowWindow(m_hWnd, window::kShowNoActivate);
    window::Invalidate(m_hWnd, true);
    // Paints at once instead of waiting for the next paint message.
    window::Update(m_hWnd);
  }
  PopUpInputPanel();
}

void CWSChildWnd::RevealAndFocus() {
  Reveal();
  // Looked up after Reveal, because showing the window sends messages that may delete the sprite.
  CWindowSprite* sprite = Sprite();
  if (sprite != nullptr && sprite->GetWindowType() == CWindowSprite::kEditBox && sprite->AcceptsFocus())
    window::SetFocus(m_hWnd);
}

void CWSChildWnd::Hide() {
  if (!m_hWnd) return;
  CWindowSprite* sprite = Sprite();
  // With the main window in the background, the input panel is lowered as well and the window
  // keeps its place on the refresh list. Otherwise, or when the sprite is gone, the window leaves
  // the list.
  if (sprite != nullptr && !sprite->IsMainWindowAtForeground()) {
    if (window::Handle bar = shell::FindMenuBar(window::Parent(m_hWnd))) shell::SipPreference(bar, shell::kSipDown);
    window::ShowWindow(m_hWnd, window::kHide);
    return;
  }
  window::ShowWindow(m_hWnd, window::kHide);
  RemoveFromRefreshList();
}

void CWSChildWnd::SnapshotRefreshed() {
  // Only the first snapshot after Show asks for a repaint here, and it does so without erasing the
  // background.
  if (!m_bSnapshotConsumed) window::Invalidate(m_hWnd, false);
  m_bSnapshotConsumed = true;
}

void CWSChildWnd::AddToRefreshList() {
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  auto& list = WindowSpriteSnapshot::RefreshList();
  // Reveal may run several times for one window, so an entry already present is not added again.
  // The lock guards the list against its other users.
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
  // The panel is raised only if the menu bar exists, the panel's button is visible and automatic
  // popup is on.
  if (bar && button && window::IsVisible(button) && m_bAutoPopupSIP) shell::SipPreference(bar, shell::kSipUp);
}

// --- Text, font and background images.

Bstrlib::BString CWSChildWnd::GetText() {
  const intptr_t length = window::Send(m_hWnd, wm::kGetTextLength, 0, 0);
  // A negative answer is treated like an empty text.
  if (length <= 0) return Bstrlib::BString(u"");
  return ToBString(window::GetText(m_hWnd));
}

void CWSChildWnd::LoadFont(const Bstrlib::BString& path, int size) {
  // The window must let go of the old font before the assignment below can release it. A zero
  // handle puts the control back on the system font.
  if (m_pFont && m_hWnd) window::Send(m_hWnd, wm::kSetFont, 0, 0);
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return;
  m_pFont = std::make_shared<FontResource>();
  if (m_pFont->Load(path, Bstrlib::BString(u""), size, sprite->GetBold().Get(), sprite->GetItalic().Get(),
                    sprite->GetUnderline().Get(), sprite->GetStrikeout().Get())) {
    window::Send(m_hWnd, wm::kSetFont, reinterpret_cast<uintptr_t>(static_cast<gdi::Object>(*m_pFont)), 1);
  } else {
    // After a failure m_pFont holds a resource without a loaded font, and the window is not given
    // it.
    platform::DebugOutput(u"Cannot load font.\n");
    if (path.length() > 0) ProblemTally::Note(ProblemTally::kFontNotFound, FontResource::FileRead(path));
  }
}

void CWSChildWnd::SetBackgroundFilePath(const Bstrlib::BString& path) {
  Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath path=%s\n", path.CStr());
  // An empty path changes nothing: the current image stays.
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
  // The first empty slot is used; with both full, slot 0 is replaced. After loading a, b, c and d
  // in turn, the slots hold d and b.
  int index = m_Backgrounds[0].path.length() == 0 ? 0 : m_Backgrounds[1].path.length() == 0 ? 1 : -1;
  if (index < 0) {
    Debug::Trace(u"CWSChildWnd::SetBackgroundFilePath- Replace file in list...\n");
    // Cleared before the unload, so that the current image never points to freed memory.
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
    // A failed load leaves the slot empty and no image current, so the next call with the same
    // path tries the file again.
    m_Backgrounds[index] = Background();
  }
}

}  // namespace tessel7
