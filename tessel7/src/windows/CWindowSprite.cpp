// CWindowSprite.cpp - the window sprite: its properties, loading and unloading its native window,
// the update and render, the capture of the native window into a texture, showing and hiding,
// pointer and key input, and the edit box's operations.
#include "tessel7/windows/CWindowSprite.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "luart/ceiling.h"
#include "luart/limits.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/render/QuadGeometry.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/TextureMemory.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/windows/CWSChildWnd.h"
#include "tessel7/windows/TodayPluginLoader.h"

namespace tessel7 {

using ostrim::fixed;
namespace window = platform::window;
namespace gdi = platform::gdi;

namespace {

constexpr char16_t kSourceFile[] = u".\\src\\WindowSprite";
// The longest side a capture's texture gets. A longer window is cut at this size, not scaled down.
constexpr int32_t kMaxTextureSide = 1024;
// ProcessKey treats the release of a key with a code up to this one as handled, so it goes no
// further up the tree.
constexpr uint32_t kKeyUpSwallowedUpTo = 0xDF;

constexpr EnumChoice kWindowTypes[] = {{CWindowSprite::kTodayPlugin, u"Today Plugin"},
                                       {CWindowSprite::kEditBox, u"Editbox"},
                                       {CWindowSprite::kTodayPluginNoRegistry, u"Today Plugin no registry"}};

// Doubles from 1 until n is reached or the cap stops it: 100 gives 128, 128 stays 128, 0 gives 1,
// and 1500 gives 1024, so the result can be smaller than n.
int32_t PowerOfTwoAtLeast(int32_t n) {
  int32_t p = 1;
  while (p < n && p < kMaxTextureSide) p <<= 1;
  return p;
}

}  // namespace

// --- The window record.

WindowSpriteImpl::WindowSpriteImpl(CWindowSprite* owner) : sprite(owner) {
  // The corners in triangle-strip order, as pairs of raw fixed-point numbers: (0,0), (0,1), (1,0),
  // (1,1). Until a capture narrows them they span the whole texture.
  const int32_t one = fixed::FromInt(1).raw();
  const int32_t coordinates[8] = {0, 0, 0, one, one, 0, one, one};
  std::copy(std::begin(coordinates), std::end(coordinates), texCoords);
}

// The window goes first and its bytes are given back after it. The texture is not deleted here:
// DeleteRecord does that before it hands the record over for deletion.
WindowSpriteImpl::~WindowSpriteImpl() {
  m_pChildWindow.reset();
  ReleaseSurface();
}

// Replaces the child by a new one that has no native window until Create is called. The old window
// is destroyed before its bytes are released, so the count is not lower than what is in use. The
// record keeps ownership of the returned pointer.
CWSChildWnd* WindowSpriteImpl::ResetChildWindow() {
  m_pChildWindow.reset();
  ReleaseSurface();
  m_pChildWindow = std::make_unique<CWSChildWnd>(sprite);
  return m_pChildWindow.get();
}

// Hands the name to the movie's deletion queue, using the room that Upload reserved for it.
// Zeroing the name makes a second call do nothing, so one reservation is used once.
void WindowSpriteImpl::DeleteTexture() {
  if (texture != 0) Movie::DeleteReservedTexture(texture);
  texture = 0;
}

// For 101 x 50 a row takes 202 bytes, rounded up to 204, and the whole 10200. A negative width
// counts as 0 and gives 0 bytes.
size_t WindowSpriteImpl::SurfaceBytes(int width, int height) {
  // The platform's rows of 5-6-5 pixels, each rounded up to 4 bytes; a window without rows has one.
  const size_t row = (static_cast<size_t>(std::max(width, 0)) * 2 + 3) & ~size_t{3};
  return row * static_cast<size_t>(std::max(height, 1));
}

// Brings the held bytes to what the new size needs, moving only the difference: from 10200 to
// 20400 it asks for 10200 more. When that is refused it returns false and the old hold stands, so
// the caller must leave the window at its old size.
bool WindowSpriteImpl::HoldSurface(int width, int height) {
  const size_t bytes = SurfaceBytes(width, height);
  if (bytes > m_surfaceBytes && !luart::Hold(bytes - m_surfaceBytes)) return false;
  if (bytes < m_surfaceBytes) luart::Release(m_surfaceBytes - bytes);
  m_surfaceBytes = bytes;
  return true;
}

// The zero makes a repeated call give nothing back twice.
void WindowSpriteImpl::ReleaseSurface() {
  luart::Release(m_surfaceBytes);
  m_surfaceBytes = 0;
}

// Takes a picture of the native window for Render to draw while the window is hidden. It makes the
// window paint, copies the result into a 5-6-5 bitmap with power-of-two sides, sets the texture
// coordinates to the used part and passes the pixels to Upload. It must run on the UI thread,
// since it sends window messages and works with device contexts.
void WindowSpriteImpl::Capture() {
  // Showing, painting and focusing below run window handlers that can ask for a capture again.
  // Such a nested call returns here, and Done clears the flag on each way out.
  if (busy) return;
  busy = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{busy};
  const window::Handle hwnd = m_pChildWindow ? m_pChildWindow->GetHWnd() : nullptr;
  if (!hwnd) return;
  if (!Movie::IsUIThread()) Debug::AssertFailure(u"Movie::IsUIThread()", kSourceFile, 131);
  const bool foreground = sprite->IsMainWindowAtForeground();
  // With the main window in the background an existing picture is kept. Only a sprite that has
  // none yet goes on, so past this line a background capture has no old texture to lose.
  if (!foreground && texture != 0) return;
  window::Rect rect;
  window::GetScreenRect(hwnd, &rect);
  const int32_t w = rect.Width(), h = rect.Height();
  const int32_t W = PowerOfTwoAtLeast(w), H = PowerOfTwoAtLeast(h);
  // The capture's door: its bitmaps (the texture's pixels, and an edit box's painting at its size)
  // are held for the scene while they live, refused before anything changes.
  const bool today = sprite->GetWindowType() != CWindowSprite::kEditBox;
  // An edit box of 100x100 needs 128x128 pixels for the texture, 32768 bytes, and 20000 for its
  // own painting, together 52768. A Today window needs only the first. An empty window makes no
  // bitmaps and holds 0 bytes.
  const size_t bitmaps = w <= 0 || h <= 0 ? 0 : SurfaceBytes(W, H) + (today ? 0 : SurfaceBytes(w, h));
  if (!luart::Hold(bitmaps)) {
    const Bstrlib::BString instance = sprite->GetInstanceName();
    const std::u16string name = platform::FormatString(
        u"a capture of %dx%d for %s", w, h,
        ProblemTally::ObjectName(CWindowSprite::GetType(), std::u16string_view(instance.CStr(), instance.length()))
            .c_str());
    Debug::Trace(u"Not enough memory: %s would pass the memory limit; it is not made\n", name.c_str());
    ProblemTally::Note(ProblemTally::kRefusedForMemory, name);
    return;
  }
  // Gives the bytes back on each return below, the failed ones included.
  struct Given {
    size_t bytes;
    ~Given() { luart::Release(bytes); }
  } given{bitmaps};
  // The old texture goes before the new one is made, as Upload overwrites the name. If a later
  // step fails the sprite has no picture, and Render then draws nothing.
  if (foreground) DeleteTexture();
  // Keeps a blinking caret out of the picture.
  window::HideCaret(hwnd);
  // A hidden window paints nothing: a Today window is shown while it and its items paint, so that
  // its context holds what they drew.
  const bool wasShown = !today || window::Show(hwnd, true);
  window::Invalidate(hwnd, true);
  window::Update(hwnd);
  if (!wasShown) window::Show(hwnd, false);
  // Tested only here, so that an empty window still gets its repaint although it has nothing to
  // copy.
  if (w <= 0 || h <= 0) return;

  gdi::Dc windowDc = gdi::GetWindowDc(hwnd);
  gdi::Dc memory = windowDc ? gdi::CreateCompatibleDc(windowDc) : nullptr;
  gdi::BitmapInfo info;
  info.width = W;
  // Top-down rows: the first row in memory is the top of the window, which matches texture
  // coordinate 0 at the quad's top.
  info.height = -H;
  void* pixels = nullptr;
  gdi::Object dib = memory ? gdi::CreateDibSection(memory, info, &pixels) : nullptr;
  // One path for a failure at any of the three steps above. Only what was obtained is freed.
  if (!dib) {
    if (memory) gdi::DeleteDc(memory);
    if (windowDc) gdi::ReleaseDc(windowDc);
    return;
  }
  // The edge is left out at the right and bottom. With w = 100, an edge of 2 and W = 128, s is 98
  // / 128 = 0.765625, so the quad shows the copied pixels and not the unused rest of the texture.
  // The cap of 1 serves windows wider or higher than the largest texture.
  const int32_t e = platform::process::GetMetric(platform::process::kEdgeWidth);
  const float s = std::min(1.0f, static_cast<float>(w - e) / static_cast<float>(W));
  const float t = std::min(1.0f, static_cast<float>(h - e) / static_cast<float>(H));
  const int32_t sf = ostrim::FixedFromFloat(s).raw(), tf = ostrim::FixedFromFloat(t).raw();
  const int32_t coordinates[8] = {0, 0, 0, tf, sf, 0, sf, tf};
  std::copy(std::begin(coordinates), std::end(coordinates), texCoords);

  // A Today window has just painted itself on the screen and is copied from its window context. An
  // edit box is instead made to paint into a bitmap of its own, through messages that carry the
  // target context.
  if (sprite->GetWindowType() != CWindowSprite::kEditBox) {
    gdi::Object old = gdi::SelectObject(memory, dib);
    gdi::BitBlt(memory, 0, 0, w - e, h - e, windowDc, 0, 0, gdi::kSourceCopy);
    gdi::SelectObject(memory, old);
  } else {
    gdi::Dc paintDc = gdi::CreateCompatibleDc(windowDc);
    gdi::Object target = gdi::CreateCompatibleBitmap(windowDc, w, h);
    gdi::Object oldTarget = gdi::SelectObject(paintDc, target);
    gdi::Object old = gdi::SelectObject(memory, dib);
    // The result tells whether the window was visible before, so that line of state can be put
    // back after the painting.
    const bool wasVisible = window::ShowWindow(hwnd, window::kShow);
    if (sprite->GetMultiline().Get()) {
      // Taking the focus can bring the caret back, hence the second HideCaret.
      window::SetFocus(hwnd);
      window::HideCaret(hwnd);
    }
    // The background must come before the text: the paint message draws over what the erase
    // message left in the same context.
    window::Send(hwnd, window::msg::kEraseBackground, reinterpret_cast<uintptr_t>(paintDc), 0);
    window::Send(hwnd, window::msg::kPaint, reinterpret_cast<uintptr_t>(paintDc), 0);
    if (!wasVisible) window::ShowWindow(hwnd, window::kHide);
    // An opaque box first fills the whole texture with the window context's brush, including the
    // part beyond the window's size. A transparent one starts from its painted picture instead.
    const bool transparent = sprite->GetTransparentBackground().Get();
    if (transparent)
      gdi::BitBlt(memory, 0, 0, w, h, paintDc, 0, 0, gdi::kSourceCopy);
    else
      gdi::FillRect(memory, {0, 0, W, H}, gdi::GetCurrentObject(windowDc, gdi::kBrushObject));
    // With text, the copy stops short of the last e columns, which keep what the step above put
    // there. An opaque box without text is copied at its full width.
    if (m_pChildWindow->GetText().length() != 0)
      gdi::BitBlt(memory, 0, 0, w - e, h, paintDc, 0, 0, gdi::kSourceCopy);
    else if (!transparent)
      gdi::BitBlt(memory, 0, 0, w, h, paintDc, 0, 0, gdi::kSourceCopy);
    // GDI does not delete a bitmap that is still selected into a context, so both are deselected
    // before the deletions that follow.
    gdi::SelectObject(memory, old);
    gdi::SelectObject(paintDc, oldTarget);
    gdi::DeleteDc(paintDc);
    gdi::DeleteObject(target);
  }
  // The upload must come before the bitmap is deleted, because pixels points into the DIB
  // section's own memory.
  const bool fits = Upload(W, H, pixels);
  gdi::DeleteDc(memory);
  gdi::DeleteObject(dib);
  gdi::ReleaseDc(windowDc);
  if (!fits) TextureMemory::Refused(u"a native window", W, H);
}

// Makes a texture from the pixels and leaves its name in texture, or 0 if that fails. False means
// only that the memory limit refused it, which Capture reports; a GL failure returns true and is
// not reported as a lack of memory.
bool WindowSpriteImpl::Upload(int32_t width, int32_t height, const void* pixels) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  // The name is queued for deletion by the record's destruction too: its room is made first.
  Movie::ReserveTextureDeletion();
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) Movie::DeleteReservedTexture(0);  // no name: its room goes back
  // Stored at once, so that each failure below can clean up through DeleteTexture.
  texture = name;
  cache.glEnableTexture(true, 0);
  if (!BindTextureChecked(texture)) {
    DeleteTexture();
    return true;
  }
  // The bytes are counted before glTexImage2D allocates them, so that a refusal costs no GL
  // memory.
  if (!TextureMemory::Hold(texture, TextureMemory::LevelBytes(width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5))) {
    DeleteTexture();
    return false;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
  if (glGetError() != GL_NO_ERROR) {
    DeleteTexture();
    return true;
  }
  // Clamping keeps filtering at the quad's border from mixing in texels of the opposite side.
  SetBoundTextureSampling(GL_CLAMP_TO_EDGE);
  return true;
}

// --- The node.

SwigTypeInfo* CWindowSprite::s_pvSwigType = nullptr;

// A new sprite is an edit box of 100x100 with black text on white. The record gets this sprite as
// its owner, but no native window exists before OnLoad.
CWindowSprite::CWindowSprite()
    : m_Size(Size{fixed::FromInt(100), fixed::FromInt(100)}),
      m_BackgroundColor(Color{255, 255, 255, 255}),
      m_TransparentBackground(false),
      m_WindowText(Bstrlib::BString(u"WindowText")),
      m_Border(false),
      m_TextColor(Color{0, 0, 0, 255}),
      m_HintTextColor(Color{200, 200, 200, 255}),
      m_FontSize(12),
      m_Bold(false),
      m_Italic(false),
      m_Underline(false),
      m_Strikeout(false),
      m_Multiline(false),
      m_ExtendedString(Bstrlib::BString(u"null")),
      m_AutoResize(false),
      m_Movable(false),
      m_pImpl(std::make_unique<WindowSpriteImpl>(this)) {
  // The type is written to value directly, without a change notification.
  m_WindowType.SetChoices(kWindowTypes, std::size(kWindowTypes));
  m_WindowType.value = kEditBox;
  RegisterProperties();
}

// The copy takes over the property values and the show and foreground flags, but gets a record of
// its own: the native window, texture and mouse listening of the other sprite are not shared. The
// property list holds pointers to members, so it must be filled again with those of the copy.
CWindowSprite::CWindowSprite(const CWindowSprite& other)
    : Node(other),
      m_Size(other.m_Size),
      m_BackgroundColor(other.m_BackgroundColor),
      m_TransparentBackground(other.m_TransparentBackground),
      m_WindowText(other.m_WindowText),
      m_HintText(other.m_HintText),
      m_Border(other.m_Border),
      m_IconFile(other.m_IconFile),
      m_Font(other.m_Font),
      m_BackgroundFile(other.m_BackgroundFile),
      m_TextColor(other.m_TextColor),
      m_HintTextColor(other.m_HintTextColor),
      m_FontSize(other.m_FontSize),
      m_Bold(other.m_Bold),
      m_Italic(other.m_Italic),
      m_Underline(other.m_Underline),
      m_Strikeout(other.m_Strikeout),
      m_Multiline(other.m_Multiline),
      m_WindowType(other.m_WindowType),
      m_ExtendedString(other.m_ExtendedString),
      m_AutoResize(other.m_AutoResize),
      m_Movable(other.m_Movable),
      m_Offset(other.m_Offset),
      m_MenuItem(other.m_MenuItem),
      m_pImpl(std::make_unique<WindowSpriteImpl>(this)),
      m_bShowWindow(other.m_bShowWindow),
      m_bForeground(other.m_bForeground) {
  RegisterProperties();
}

void CWindowSprite::RegisterProperties() {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  PropertyList& properties = GetPropertyList();
  properties.Add(u"Size", &m_Size);
  properties.Add(u"Background Color", &m_BackgroundColor);
  properties.Add(u"Transparent Background", &m_TransparentBackground);
  properties.Add(u"Window Text(EDITBOX)", &m_WindowText);
  properties.Add(u"Hint Text(EDITBOX)", &m_HintText);
  properties.Add(u"Border(EDITBOX)", &m_Border);
  properties.Add(u"Icon File(EDITBOX)", &m_IconFile);
  properties.Add(u"Font(EDITBOX)", &m_Font);
  properties.Add(u"Background File(EDITBOX)", &m_BackgroundFile);
  properties.Add(u"Text Color(EDITBOX)", &m_TextColor);
  properties.Add(u"Hint Text Color(EDITBOX)", &m_HintTextColor);
  properties.Add(u"Font Size(EDITBOX)", &m_FontSize);
  properties.Add(u"Bold(EDITBOX)", &m_Bold);
  properties.Add(u"Italic(EDITBOX)", &m_Italic);
  properties.Add(u"Underline(EDITBOX)", &m_Underline);
  properties.Add(u"Strikeout(EDITBOX)", &m_Strikeout);
  properties.Add(u"Multiline(EDITBOX)", &m_Multiline);
  properties.Add(u"Window Type", &m_WindowType);
  properties.Add(u"Extended String", &m_ExtendedString);
  properties.Add(u"Auto Resize", &m_AutoResize);
  properties.Add(u"Movable", &m_Movable);
  properties.Add(u"Offset", &m_Offset);
  // The change slots are connected only in OnLoad, so the vertices and colours are computed by
  // direct calls here. There is no child window yet, and OnSizeChange therefore stops after the
  // vertices.
  OnSizeChange(m_Size);
  OnColorChange(m_BackgroundColor.Get());
}

// Unloading has to happen while this class is still whole, since it runs OnUnload. The second call
// covers a sprite whose record is still there, and returns at once when OnUnload has already given
// it up.
CWindowSprite::~CWindowSprite() {
  UnloadBeforeDestruction();
  DeleteRecord();
}

ostrim::SwigScriptObject CWindowSprite::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

// Null when there is no record, no child, or a child whose native window was refused or could not
// be created.
window::Handle CWindowSprite::NativeWindow() const {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  return child ? child->GetHWnd() : nullptr;
}

// Queues the texture for deletion, cuts the window's tie to the sprite and gives the record away.
// Afterwards m_pImpl is null, which is why the other methods test it, also in the middle of their
// work after anything that can run handlers. A second call does nothing.
void CWindowSprite::DeleteRecord() {
  if (!m_pImpl) return;
  m_pImpl->DeleteTexture();
  // The native window's handler may be what detached the sprite (a text change, a key): the record
  // and its window are freed once that handler has returned, and the sprite may be gone by then.
  if (CWSChildWnd* child = m_pImpl->GetChildWindow()) child->ForgetSprite();
  WindowSpriteImpl* record = m_pImpl.release();
  ostrim::DeferredDelete::Delete(record, &record->deletionRoom);
}

// The two halves must name the same slots: one connected but not disconnected could be called on a
// sprite that is unloaded or gone.
void CWindowSprite::ConnectSlots(bool connect) {
  if (connect) {
    m_BackgroundFile.changed.ConnectMember(this, &CWindowSprite::OnBackgroundFilePathChange);
    m_Size.changed.ConnectMember(this, &CWindowSprite::OnSizeChange);
    m_BackgroundColor.changed.ConnectMember(this, &CWindowSprite::OnColorChange);
    m_Offset.changed.ConnectMember(this, &CWindowSprite::OnOffsetChange);
    GetPosition().changed.ConnectMember(this, &CWindowSprite::OnPositionChange);
    // The camera of the moment is remembered through a weak link, so that unloading disconnects
    // that camera even if GetCamera answers another by then.
    m_ConnectedCamera = ostrim::WeakLink<GLESBaseCamera>(GetCamera());
    if (GLESBaseCamera* camera = m_ConnectedCamera.get())
      camera->GetPosition().changed.ConnectMember(this, &CWindowSprite::UpdateCoordinateWithValue);
  } else {
    m_BackgroundFile.changed.DisconnectMember(this, &CWindowSprite::OnBackgroundFilePathChange);
    m_Size.changed.DisconnectMember(this, &CWindowSprite::OnSizeChange);
    m_BackgroundColor.changed.DisconnectMember(this, &CWindowSprite::OnColorChange);
    m_Offset.changed.DisconnectMember(this, &CWindowSprite::OnOffsetChange);
    GetPosition().changed.DisconnectMember(this, &CWindowSprite::OnPositionChange);
    // A camera that has gone fires nothing more; its event goes with it.
    if (GLESBaseCamera* camera = m_ConnectedCamera.get())
      camera->GetPosition().changed.DisconnectMember(this, &CWindowSprite::UpdateCoordinateWithValue);
    m_ConnectedCamera = {};
  }
}

// Builds the native window and its first picture. The order matters: the record must exist before
// the slots can use it, the window class must be registered before a Today window is created, and
// the capture comes last, when the background and font are set.
void CWindowSprite::OnLoad() {
  Node::OnLoad();
  // Both blockers count until an update finds them gone.
  m_TextBlockers = kNotFocusable | kNotOpened;
  // A record deleted by an earlier unload is made anew, as the constructor makes it.
  if (!m_pImpl) m_pImpl = std::make_unique<WindowSpriteImpl>(this);
  // Without a remembered position the next UpdateCoordinate moves the window even if the
  // coordinates equal those from before the unload.
  m_bHasLastPosition = false;
  ConnectSlots(true);
  OnSizeChange(m_Size);
  OnColorChange(m_BackgroundColor.Get());
  OnOffsetChange(m_Offset);

  int x = 0, y = 0;
  GetScreenCoordinate(x, y);
  CWSChildWnd* child = m_pImpl->ResetChildWindow();
  if (!CWSChildWnd::IsClassRegistered() && m_WindowType.Get() != kEditBox) CWSChildWnd::RegisterWindowClass();
  if (Movie* movie = GetMovie()) {
    const int width = m_Size.Get().width.ToInt(), height = m_Size.Get().height.ToInt();
    // The surface is paid for before the window is made. If creation fails the bytes go back; if
    // the hold is refused, the child stays without a native window and the sprite loads all the
    // same.
    if (m_pImpl->HoldSurface(width, height)) {
      child->Create(x, y, width, height, movie->GetHWnd());
      if (!child->GetHWnd()) m_pImpl->ReleaseSurface();
    } else {
      NoteRefusedSurface(width, height);
    }
    // Render compares this with the active scene, to hide the window once another scene is shown.
    m_pImpl->sceneAtCreation = movie->GetActiveScene();
  }
  if (m_TransparentBackground.Get()) child->SetBackgroundFilePath(m_BackgroundFile.Get());
  Debug::Trace(u"font path =%s\n", m_Font.Get().CStr());
  child->LoadFont(m_Font.Get(), m_FontSize.Get());
  if (Movie* movie = GetMovie(); movie != nullptr && m_HintText.Get().length() != 0)
    m_HintText.Set(movie->GetLocale()->ProcessString(m_HintText.Get()));
  // The scene shows the new window's look from the first frame on.
  if (child->GetHWnd()) m_pImpl->Capture();
}

// Notes an edit box that could not take text during its life, then tears down in the reverse order
// of OnLoad: the slots are disconnected first, so that no change reaches a sprite without its
// record.
void CWindowSprite::OnUnload() {
  // The note is made here also when the sprite is destroyed: one the process has no memory for
  // is left out, and the unloading goes on.
  if (m_WindowType.Get() == kEditBox && m_TextBlockers != 0) {
    try {
      const Bstrlib::BString instance = GetInstanceName();
      std::u16string name = ProblemTally::ObjectName(GetType(), std::u16string_view(instance.CStr(), instance.length()));
      if (m_TextBlockers & kNotFocusable) name += u", not \"Focusable\"";
      if (m_TextBlockers & kNotOpened) name += u", no onRelease handler";
      ProblemTally::Note(ProblemTally::kEditBoxWithoutText, name);
    } catch (const std::bad_alloc&) {
    }
  }
  ConnectSlots(false);
  DeleteRecord();
  Node::OnUnload();
}

// The mouse listener has to be removed before the record goes, because the listening flag that
// tells of it lives in the record.
bool CWindowSprite::InternalOnDetached() {
  Movie* movie = GetMovie();
  if (movie != nullptr && m_pImpl && m_pImpl->listening) {
    Debug::Trace(u"RemoveHighestPriorityMouseListener\n");
    movie->RemoveHighestPriorityMouseListener(this);
    m_pImpl->listening = false;
  }
  DeleteRecord();
  return Node::InternalOnDetached();
}

// Needs a record and a child; the callers test both. A visible window is captured before it is
// hidden, so that Render has its latest look to draw in its place. A window already hidden keeps
// the picture it has.
void CWindowSprite::CaptureAndHide() {
  CWSChildWnd* child = m_pImpl->GetChildWindow();
  if (window::IsVisible(child->GetHWnd())) m_pImpl->Capture();
  child->Show(false);
  child->Hide();
}

// Per-frame work: it loads the sprite if needed, starts its mouse listening, hides the native
// window of a sprite that has become invisible, updates the children and at last moves the window
// to the sprite's place. Loading and the children can end the sprite's life, hence the two early
// returns.
void CWindowSprite::Update(UpdateContext& context) {
  if (!BeginUpdate(context)) return;
  {
    const UpdateContext::Frame level = EnterNodeLevel(context);
    if (!LoadAndNotify()) return;
    Movie* movie = GetMovie();
    // The flag keeps the sprite from being added as a listener in each frame. It starts listening
    // only once it can be seen.
    if (movie != nullptr && m_pImpl && !m_pImpl->listening && GetRenderOpacity() != fixed() && level.visible) {
      m_pImpl->listening = true;
      Debug::Trace(u"AddHighestPriorityMouseListener\n");
      movie->AddHighestPriorityMouseListener(this);
    }
    // The window's own visibility is asked too, as it can be shown while m_bShowWindow is false.
    if (!CalculateImmediateVisibility() && m_pImpl && m_pImpl->GetChildWindow() != nullptr &&
        (m_bShowWindow || window::IsVisible(NativeWindow()))) {
      m_bShowWindow = false;
      CaptureAndHide();
      UpdateCoordinate();
    }
    UpdateChildren(context);
    if (LifeEnded()) return;
  }
  // Asked again each frame until nothing blocks the text; from then on it stays 0. So the note in
  // OnUnload is made only if no update found the box both focusable and openable.
  if (m_TextBlockers != 0 && m_WindowType.Get() == kEditBox) m_TextBlockers = TextBlockers();
  UpdateCoordinate();
}

// The handlers tested are those that let ProcessMouseButton open the box on a release, so the two
// conditions must be kept in step. A focusable box without such handlers and not shown returns
// kNotOpened alone.
uint8_t CWindowSprite::TextBlockers() {
  InputEvents& input = Input();
  const bool opens = m_bShowWindow || !input.onRelease.empty() || !input.onReleaseOutside.empty() ||
                     GetOnFocusIn()->GetConnectedCount() > 0 || GetOnFocusOut()->GetConnectedCount() > 0;
  return (GetFocusable() ? 0 : kNotFocusable) | (opens ? 0 : kNotOpened);
}

// Draws the captured picture as a textured quad, but only while the native window does not show
// itself: a visible window lies over the scene and needs no picture. A sprite that is fully
// transparent or invisible also hides its window.
void CWindowSprite::Render(RenderContext*) {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  const fixed opacity = GetRenderOpacity();
  if (opacity == fixed() || !GetEffectiveVisibility()) {
    if (child != nullptr && m_bShowWindow) {
      m_bShowWindow = false;
      child->Hide();
    }
    return;
  }
  if (!m_pImpl) return;
  if (child != nullptr && child->IsActive()) {
    Movie* movie = GetMovie();
    // The window was made for another scene than the one now active, so it is hidden and the
    // picture is drawn instead.
    if (movie != nullptr && movie->GetActiveScene() != m_pImpl->sceneAtCreation) {
      child->Show(false);
      child->Hide();
    }
    if (window::IsVisible(child->GetHWnd())) return;
  }
  if (m_pImpl->texture == 0) return;

  const Matrix4& world = GetWorldTransform();
  QuadBatch& batch = QuadBatch::Instance();
  // The batch takes the quad when it can; otherwise the same quad is drawn at once below. Both
  // ways use the same blending and texture coordinates, and a change to one look must be made in
  // the other too.
  if (batch.Takes(world)) {
    QuadBatch::Look look;
    look.texture = m_pImpl->texture;
    look.source = GL_SRC_ALPHA;
    look.destination = GL_ONE_MINUS_SRC_ALPHA;
    batch.Add(world, m_Vertices, m_Colors, opacity.raw(), m_pImpl->texCoords, look);
    return;
  }
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glMatrixMode(GL_MODELVIEW);
  quad::LoadWorldMatrix(world);
  quad::PointVerticesAt(m_Vertices);
  quad::PointColoursAt(m_Colors, opacity.raw());
  cache.glEnableColorArray(true);
  // Neither depth nor facing removes the quad: it is laid over what was drawn before it, and a
  // mirrored one still shows.
  cache.glDepthFunc(false, -1);
  cache.glCullFace(false, -1);
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  cache.glEnableTexture(true, 0);
  quad::PointTexCoordsAt(m_pImpl->texCoords);
  cache.glEnableTextureCoordinateArray(true, 0);
  // Without a bound texture the draw is left out, so the quad does not appear with a wrong
  // picture.
  if (!BindTextureChecked(m_pImpl->texture)) return;
  cache.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CWindowSprite::UpdateTexture() {
  if (m_pImpl && m_pImpl->GetChildWindow() != nullptr) m_pImpl->Capture();
}

// Shows or hides the native window. Showing works only while the main window is in the foreground;
// in the background the call hides the window whatever show says.
void CWindowSprite::SetShowWindowFlag(bool show) {
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr) return;
  CWSChildWnd* child = m_pImpl->GetChildWindow();
  if (IsMainWindowAtForeground()) {
    Movie* movie = GetMovie();
    // A sprite opened before its first visible update is added as a listener here, so that a press
    // outside can close it again.
    if (!m_pImpl->listening && GetOpacity().Get() != fixed() && GetVisible() && show && movie != nullptr &&
        CalculateImmediateVisibility()) {
      Debug::Trace(u"[CWindowSprite] SetShowWindowFlag(%d) -> AddHighestPriorityMouseListener Opacity=%d, Visible =%d\n",
                   show ? 1 : 0, GetOpacity().Get().ToInt(), GetVisible() ? 1 : 0);
      m_pImpl->listening = true;
      movie->AddHighestPriorityMouseListener(this);
    }
    m_bShowWindow = show;
    if (show) {
      child->Show(true);
      UpdateCoordinate();
      return;
    }
  } else {
    m_bShowWindow = false;
  }
  CaptureAndHide();
  UpdateCoordinate();
}

// Makes the native window repaint now. With keepShown false it is shown only for the repaint and a
// capture, then hidden again. Nothing happens while the main window is in the background.
void CWindowSprite::UpdateWindow(bool keepShown) {
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr || !IsMainWindowAtForeground()) return;
  CWSChildWnd* child = m_pImpl->GetChildWindow();
  // The automatic input panel is switched off for the time the window is shown and then set back
  // to what it was, so that a mere repaint does not pop it up.
  const bool autoPopup = child->GetAutoPopupSIP();
  child->SetAutoPopupSIP(false);
  m_bShowWindow = true;
  const window::Handle hwnd = child->GetHWnd();
  window::ShowWindow(hwnd, window::kShowNoActivate);
  window::Invalidate(hwnd, true);
  window::Update(hwnd);
  if (!keepShown) {
    m_bShowWindow = false;
    m_pImpl->Capture();
    child->Hide();
    UpdateCoordinate();
  }
  child->SetAutoPopupSIP(autoPopup);
}

// Projects two opposite corners of the sprite to the screen. The scene's y axis points up, so the
// lower corner of a 100x50 sprite is (100, -50).
void CWindowSprite::GetScreenCoordinate(Point& first, Point& second) {
  const Size& size = m_Size.Get();
  ComputeCoordinate(Vector4F(0.0f, 0.0f, 0.0f, 1.0f), first);
  ComputeCoordinate(Vector4F(static_cast<float>(size.width.ToInt()), static_cast<float>(-size.height.ToInt()), 0.0f,
                             1.0f),
                    second);
}

void CWindowSprite::GetScreenCoordinate(int& x, int& y) {
  Point first, second;
  GetScreenCoordinate(first, second);
  x = first.x;
  y = first.y;
}

// Adds the Offset property to the projected corner: (10, 20) with an offset of (5, -5) puts the
// window at (15, 15). The result is also stored for the whole class through a static call.
void CWindowSprite::MoveNativeWindow(int x, int y) {
  const Vector2& offset = m_Offset.Get();
  const int nx = x + offset.x.ToInt(), ny = y + offset.y.ToInt();
  window::SetPosition(NativeWindow(), window::kNoTopMost, nx, ny, 0, 0, window::kNoSize | window::kNoZOrder);
  CWSChildWnd::SetLastPosition(nx, ny);
}

// Moves the native window when the sprite's place on the screen has changed, called for the
// sprite's moves, the camera's and each update. The property passed in is not read: the place is
// always projected anew.
void CWindowSprite::UpdateCoordinateWithValue(Vector3Property&) {
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr) return;
  int x = 0, y = 0;
  GetScreenCoordinate(x, y);
  // Saves a window move per frame for a sprite at rest. The stored point is without the offset, so
  // a change of the offset alone would stop here; OnOffsetChange therefore moves the window
  // itself.
  if (m_bHasLastPosition && x == m_LastX && y == m_LastY) return;
  m_bHasLastPosition = true;
  m_LastX = x;
  m_LastY = y;
  if (NativeWindow()) MoveNativeWindow(x, y);
}

void CWindowSprite::UpdateCoordinate() { UpdateCoordinateWithValue(GetPosition()); }

void CWindowSprite::OnPositionChange(Vector3Property&) { UpdateCoordinate(); }

void CWindowSprite::OnOffsetChange(Vector2Property&) {
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr || !NativeWindow()) return;
  int x = 0, y = 0;
  GetScreenCoordinate(x, y);
  MoveNativeWindow(x, y);
}

void CWindowSprite::OnBackgroundFilePathChange(const Bstrlib::BString& path) {
  Debug::Trace(u"CWindowSprite::OnBackgroundFilePathChange path=%s\n", path.CStr());
}

// Recomputes the quad and, once there is a child, resizes the native window, puts it in place
// again and takes a new picture. The vertices come first, since an unloaded sprite needs them too.
void CWindowSprite::OnSizeChange(SizeProperty& size) {
  quad::SetVertices(size.Get(), m_Vertices);
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr) return;
  const window::Handle hwnd = NativeWindow();
  const int width = size.Get().width.ToInt(), height = size.Get().height.ToInt();
  // The memory is asked for before the window grows. When it is refused the window keeps its old
  // size and the refusal is noted.
  if (hwnd && !m_pImpl->HoldSurface(width, height)) {
    NoteRefusedSurface(width, height);
  } else if (hwnd) {
    CWSChildWnd::SetLastSize(width, height);
    window::SetPosition(hwnd, window::kNoTopMost, 0, 0, width, height, window::kNoMove | window::kNoZOrder);
    // A non-null plug-in window implies that the child and its Today host exist, so both are used
    // here without a test.
    if (m_WindowType.Get() == kTodayPluginNoRegistry && GetDLLChildHWND() != nullptr &&
        !m_pImpl->GetChildWindow()->GetTodayHost()->ResizeSingleWindow(width, height))
      NoteRefusedSurface(width, height);
  }
  Movie* movie = GetMovie();
  // A multiline box gets the focus after a resize only if the application's own window is in
  // front, so that it does not take the input from another program.
  if (movie != nullptr && window::GetForeground() == movie->GetHWnd() && m_Multiline.Get() && hwnd &&
      m_WindowType.Get() == kEditBox)
    window::SetFocus(hwnd);
  UpdateCoordinate();
  if (m_pImpl) m_pImpl->Capture();  // gone when a focus handler detached the sprite
}

void CWindowSprite::OnColorChange(const Color& color) { quad::SetColours(color, m_Colors); }

// The sprite's origin is its upper left corner, so its height runs downwards to -height.
void CWindowSprite::GetBounds(RectF& bounds) {
  const Size& size = m_Size.Get();
  bounds = RectF(fixed(), fixed(), size.width, -size.height);
}

void CWindowSprite::GetBounds(Vector3 corners[4]) { quad::GetCorners(m_Vertices, corners); }

// Compares the native window's parent with the foreground window. It is false when there is no
// native window, so callers that go on only when it is true have one.
bool CWindowSprite::IsMainWindowAtForeground() {
  const window::Handle hwnd = NativeWindow();
  return hwnd != nullptr && window::Parent(hwnd) == window::GetForeground();
}

// Only the width is compared: a window as wide as the screen counts as full-screen whatever its
// height.
bool CWindowSprite::IsForgroundWndFullScreen() {
  window::Rect rect;
  return window::GetRect(window::GetForeground(), &rect) &&
         rect.Width() == platform::process::GetMetric(platform::process::kScreenWidth);
}

window::Handle CWindowSprite::GetChildHWND() { return NativeWindow(); }

// Gives the single plug-in's window, which only the type without registry has; null for the other
// types and as long as no Today host exists.
window::Handle CWindowSprite::GetDLLChildHWND() {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  if (child == nullptr || m_WindowType.Get() != kTodayPluginNoRegistry || child->GetTodayHost() == nullptr)
    return nullptr;
  return child->GetTodayHost()->GetSingleWindow();
}

void CWindowSprite::SetOnPressed() {
  InputEvents& input = Input();
  bool handled = false;
  input.onPress.Fire(GetScriptObject(), out_param<bool>(&handled));
}

// Changes the size, or throws std::length_error before anything has changed when the memory limit
// would be passed. The new size is set by value and then announced, and for a loaded sprite
// OnSizeChange does the resizing.
void CWindowSprite::SetWindowSize(int width, int height) {
  const Size size{fixed::FromInt(width), fixed::FromInt(height)};
  // Read back from the fixed-point size, so that the check counts the same numbers OnSizeChange
  // will use. Its own HoldSurface call then finds the bytes already held and asks for nothing
  // more.
  const int w = size.width.ToInt(), h = size.height.ToInt();
  // The door of the native window's surface: held here for a window there is, else only checked,
  // the window of an unloaded sprite being held as it is made.
  if (NativeWindow() ? !m_pImpl->HoldSurface(w, h) : !luart::Fits(WindowSpriteImpl::SurfaceBytes(w, h))) {
    constexpr double kMegabyte = 1048576.0;
    char text[200];
    // A refused window of 240 x 320 is 153600 bytes and reads as 0.1 MB. The length given to
    // snprintf cuts a longer text instead of overrunning the buffer.
    std::snprintf(text, sizeof text,
                  "SetWindowSize: not enough memory for a window of %d x %d (%.1f MB): the scene holds %.1f MB of its "
                  "%.1f MB limit",
                  w, h, static_cast<double>(WindowSpriteImpl::SurfaceBytes(w, h)) / kMegabyte,
                  static_cast<double>(luart::MemoryInUse()) / kMegabyte,
                  static_cast<double>(luart::MemoryLimit()) / kMegabyte);
    throw std::length_error(text);
  }
  m_Size.value = size;
  m_Size.FireChanged();
}

void CWindowSprite::NoteRefusedSurface(int width, int height) {
  const Bstrlib::BString instance = GetInstanceName();
  const std::u16string name = platform::FormatString(
      u"a window of %dx%d for %s", width, height,
      ProblemTally::ObjectName(GetType(), std::u16string_view(instance.CStr(), instance.length())).c_str());
  Debug::Trace(u"Not enough memory: %s would pass the memory limit; it is not made\n", name.c_str());
  ProblemTally::Note(ProblemTally::kRefusedForMemory, name);
}

// A press on the sprite fires onPress; a press elsewhere closes the native window. The matching
// release on the sprite opens it, provided that a release or focus handler is connected. The
// result tells whether a handler took the event.
bool CWindowSprite::ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value, const Point& point) {
  InputEvents& input = Input();
  if (!m_pImpl || !m_bForeground) return false;
  bool handled = false;
  // Any slot may retire the node: it then stops working on this input.
  if (event == MouseButtonEvent::Down) {
    input.onMouseDown.Fire(GetScriptObject());
    if (LifeEnded()) return false;
    // Set before the hit test, so a press outside counts too: the release that follows fires
    // onRelease or onReleaseOutside by where the pointer is then.
    m_bPressed = true;
    if (GetCamera() != nullptr && HitTest(point)) {
      input.onPress.Fire(GetScriptObject(), out_param<bool>(&handled));
      Debug::Trace(u"CWindowSprite::ProcessMouseButton-2\n");
      return handled;
    }
    // The press was outside, so editing ends: the typed text goes into the property, the picture
    // is renewed while the window is still visible, and then it is hidden. The record is tested
    // again because the handlers above may have detached the sprite.
    if (CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr) {
      if (window::IsVisible(child->GetHWnd())) {
        m_WindowText.Set(child->GetText());
        m_pImpl->Capture();
      }
      m_bShowWindow = false;
      child->Show(false);
      child->Hide();
    }
    Debug::Trace(u"CWindowSprite::ProcessMouseButton\n");
    return handled;
  }
  if (event == MouseButtonEvent::Up) {
    input.onMouseUp.Fire(GetScriptObject());
    if (LifeEnded()) return false;
    if (m_bPressed &&
        (!input.onRelease.empty() || !input.onReleaseOutside.empty() || GetOnFocusIn()->GetConnectedCount() > 0 ||
         GetOnFocusOut()->GetConnectedCount() > 0)) {
      if (GetCamera() != nullptr && HitTest(point)) {
        input.onRelease.Fire(GetScriptObject(), out_param<bool>(&handled));
        if (LifeEnded()) return handled;
        // Comes after the script's handler, which may still have changed or removed the sprite.
        SetShowWindowFlag(true);
      } else {
        input.onReleaseOutside.Fire(GetScriptObject(), out_param<bool>(&handled));
        if (LifeEnded()) return handled;
      }
    }
    m_bPressed = false;
    Debug::Trace(u"CWindowSprite::ProcessMouseButton(MouseButton Up)\n");
    return handled;
  }
  return false;
}

// Offers the key in turn to the script's handlers, the native window or the focus movement, and at
// last the nearest SceneGraphObject ancestor. The first one that handles it ends the search.
bool CWindowSprite::ProcessKey(KeyboardEvent::Value event, Key& key) {
  InputEvents& input = Input();
  if (!m_pImpl) return false;
  Debug::Trace(u"CWindowSprite::ProcessKey\n");
  bool handled = false;
  if (event == KeyboardEvent::Down)
    input.onKeyDown.Fire(GetScriptObject(), key, out_param<bool>(&handled));
  else if (event == KeyboardEvent::Up)
    input.onKeyUp.Fire(GetScriptObject(), key, out_param<bool>(&handled));
  if (LifeEnded() || !m_pImpl) return handled;
  CWSChildWnd* child = m_pImpl->GetChildWindow();
  if (child == nullptr) Debug::AssertFailure(u"m_pImpl->GetChildWindow() != 0", kSourceFile, 1480);
  const window::Handle hwnd = child ? child->GetHWnd() : nullptr;
  if (!handled && event == KeyboardEvent::Down) {
    const int32_t code = key.Code;
    // Left, up, right and down, in the order of the switch below.
    const bool arrow = code == 0x25 || code == 0x26 || code == 0x27 || code == 0x28;
    if (arrow) {
      // A Today window gets an arrow first, to move within its items. If it does not want it, or
      // for the other types, the arrow moves the scene's focus to the neighbour in that direction.
      if (m_WindowType.Get() == kTodayPlugin && hwnd)
        handled = window::Send(hwnd, window::msg::kKeyDown, static_cast<uintptr_t>(code), 0) != 0;
      if (!handled) {
        SceneGraphObject* target = nullptr;
        FocusMovedDirection::Value direction = FocusMovedDirection::None;
        switch (code) {
          case 0x25: target = FindFocusLeft(), direction = FocusMovedDirection::Left; break;
          case 0x26: target = FindFocusUp(), direction = FocusMovedDirection::Up; break;
          case 0x27: target = FindFocusRight(), direction = FocusMovedDirection::Right; break;
          default: target = FindFocusDown(), direction = FocusMovedDirection::Down; break;
        }
        if (target != nullptr) handled = target->Focus(direction);
      }
    } else if (hwnd) {
      // Other keys go straight to the native window, whose non-zero answer means that it used the
      // key.
      handled = window::Send(hwnd, window::msg::kKeyDown, static_cast<uintptr_t>(code), 0) != 0;
    }
  }
  // Releases in this range stop here even if no handler wanted them; only higher codes go on to
  // the ancestor.
  if (!handled && event == KeyboardEvent::Up && static_cast<uint32_t>(key.Code) <= kKeyUpSwallowedUpTo) handled = true;
  if (handled) return true;
  auto* ancestor = static_cast<SceneGraphObject*>(FindAncestor(u"SceneGraphObject"));
  return ancestor != nullptr && ancestor->ProcessKey(event, key);
}

// Without a child window there is nothing to type into or select, so the focus is refused before
// the node's own rules are asked.
bool CWindowSprite::AcceptsFocus() {
  if (!m_pImpl || m_pImpl->GetChildWindow() == nullptr) return false;
  return Node::AcceptsFocus();
}

bool CWindowSprite::AcceptFocus(FocusMovedDirection::Value direction) {
  if (m_WindowType.Get() == kEditBox && NativeWindow()) {
    window::SetFocus(NativeWindow());
    // The native focus's handlers may have detached or deleted the sprite: it takes no focus then.
    if (LifeEnded() || !m_pImpl) return false;
  }
  return SceneGraphObject::AcceptFocus(direction);
}

void CWindowSprite::NotifyFocusLost() {
  Debug::Trace(u"CWindowSprite::NotifyFocusLost() enter\n");
  if (HasFocus()) SceneGraphObject::NotifyFocusLost();
}

// --- The edit box.

Bstrlib::BString CWindowSprite::GetWindowTextW() {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  if (m_WindowType.Get() == kEditBox && child != nullptr) {
    m_WindowText.value = child->GetText();
    m_WindowText.FireChanged();
  }
  return m_WindowText.Get();
}

void CWindowSprite::SetWindowTextW(Bstrlib::BString text) {
  m_WindowText.Set(text);
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  if (m_WindowType.Get() != kEditBox || child == nullptr) return;
  window::SetText(child->GetHWnd(), std::u16string_view(text.CStr(), text.length()));
  // The change notification's handlers may have detached the sprite, its record going with it.
  child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  // A hidden box is seen only through its picture, which must be renewed for the new text. A
  // visible one shows the text itself.
  if (child != nullptr && !window::IsVisible(child->GetHWnd())) m_pImpl->Capture();
}

unsigned CWindowSprite::GetStyle() {
  const window::Handle hwnd = NativeWindow();
  return hwnd ? static_cast<unsigned>(window::GetLong(hwnd, window::kLongStyle)) : 0;
}

void CWindowSprite::SetStyle(unsigned style) {
  const window::Handle hwnd = NativeWindow();
  if (!hwnd) return;
  // Clears the two highest bits and sets the child bit, so that a caller's style cannot turn the
  // window into a top-level or popup window.
  uint32_t updated = (style & 0x3FFFFFFFu) | window::kStyleChild;
  if (m_WindowType.Get() == kEditBox) {
    updated |= window::kStyleTabStop;
    if (m_Border.Get()) updated |= window::kStyleBorder;
    // The password style alone does not choose the character shown, so it is set here by message.
    if (style & platform::edit::kPassword) window::Send(hwnd, platform::edit::msg::kSetPasswordChar, u'*', 0);
  }
  // The shown flag is the window's own and is kept.
  const uint32_t shown = static_cast<uint32_t>(window::GetLong(hwnd, window::kLongStyle)) & window::kStyleVisible;
  window::SetLong(hwnd, window::kLongStyle,
                  ((updated | platform::edit::kAutoHScroll | platform::edit::kAutoVScroll) & ~window::kStyleVisible) |
                      shown);
}

void CWindowSprite::SetInputTextType(int type) {
  const window::Handle hwnd = NativeWindow();
  if (!hwnd) return;
  const auto style = static_cast<uint32_t>(window::GetLong(hwnd, window::kLongStyle));
  window::SetLong(hwnd, window::kLongStyle,
                  type == 1 ? style | platform::edit::kNumber : style & ~platform::edit::kNumber);
}

// Limits to 0x7FFFFFFE characters for a multiline box and to 65535 for a single line. The limit is
// compared as unsigned, so -1 becomes the largest number and ends at the maximum.
void CWindowSprite::SetInputTextLimit(int limit) {
  uint32_t value = static_cast<uint32_t>(limit);
  if (m_Multiline.Get())
    value = std::min<uint32_t>(value, 0x7FFFFFFE);
  else
    value = std::min<uint32_t>(value, 0xFFFF);
  window::Send(NativeWindow(), platform::edit::msg::kLimitText, value, 0);
}

// Only the first 255 characters are passed on; a longer text is cut.
void CWindowSprite::SetInputContext(Bstrlib::BString text) {
  constexpr size_t kMaxContext = 255;
  const std::u16string_view value(text.CStr(), std::min<size_t>(text.length(), kMaxContext));
  platform::shell::SetInputContext(NativeWindow(), platform::shell::kInputContextClass, value);
}

void CWindowSprite::SetCursorAtEnd() {
  // The length is read before the window is shown. Start and end are the same: for a text of 5
  // characters the selection 5 to 5 is empty and puts the caret after the last one.
  const uintptr_t n = static_cast<uintptr_t>(GetWindowTextW().length());
  SetShowWindowFlag(true);
  window::Post(NativeWindow(), platform::edit::msg::kSetSel, n, static_cast<intptr_t>(n));
}

// Copy, Undo, Paste and SelectAll are posted and take effect when the window's queue reaches them.
// Cut and Clear are sent, so the text has already changed when they return.
void CWindowSprite::Copy() { window::Post(NativeWindow(), window::msg::kCopy, 0, 0); }
void CWindowSprite::Undo() { window::Post(NativeWindow(), window::msg::kUndo, 0, 0); }
void CWindowSprite::Paste() { window::Post(NativeWindow(), window::msg::kPaste, 0, 0); }
void CWindowSprite::Cut() { window::Send(NativeWindow(), window::msg::kCut, 0, 0); }
void CWindowSprite::Clear() { window::Send(NativeWindow(), window::msg::kClear, 0, 0); }
// In an edit control, a selection from 0 to -1 means the whole text.
void CWindowSprite::SelectAll() { window::Post(NativeWindow(), platform::edit::msg::kSetSel, 0, -1); }

// True if characters are selected: 3 to 7 is a selection, 3 to 3 only a caret. An answer of -1
// counts as none, and so does a missing window.
bool CWindowSprite::IsCopyEnable() {
  uint32_t start = 0, end = 0;
  const intptr_t result = window::Send(NativeWindow(), platform::edit::msg::kGetSel, reinterpret_cast<uintptr_t>(&start),
                                       reinterpret_cast<intptr_t>(&end));
  return NativeWindow() != nullptr && result != -1 && start != end;
}

bool CWindowSprite::IsUnDoEnable() {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  return child != nullptr && child->GetUndoFlag();
}

// Needs text that is not empty, not just the right format. Once opened, the clipboard must be
// closed again, or other programs cannot use it; the only early return is taken when it was not
// opened.
bool CWindowSprite::IsPasteEnable() {
  if (!NativeWindow() || !platform::shell::OpenClipboard(NativeWindow())) return false;
  std::u16string text;
  const bool available = platform::shell::IsClipboardFormatAvailable(platform::shell::kUnicodeText) &&
                         platform::shell::GetClipboardText(&text) && !text.empty();
  platform::shell::CloseClipboard();
  return available;
}

bool CWindowSprite::IsSelectAllEnable() {
  const window::Handle hwnd = NativeWindow();
  if (!hwnd) return false;
  uint32_t start = 0, end = 0;
  const intptr_t result =
      window::Send(hwnd, platform::edit::msg::kGetSel, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
  const auto length = static_cast<uint32_t>(window::Send(hwnd, window::msg::kGetTextLength, 0, 0));
  // False when everything is selected already: a text of 10 characters with the selection 0 to 10
  // gives 10 == 10. An empty text gives 0 == 0 and is false as well.
  return result != -1 && length != end - start;
}

// Acts only for an edit box whose parent has a menu bar. The child shows the panel, while hiding
// it goes through the bar. The position is updated in each case, as the panel may have shifted the
// scene's place on the screen.
void CWindowSprite::ShowInputPanel(bool show) {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  const window::Handle hwnd = NativeWindow();
  if (m_WindowType.Get() == kEditBox && hwnd) {
    if (window::Handle bar = platform::shell::FindMenuBar(window::Parent(hwnd))) {
      if (show)
        child->PopUpInputPanel();
      else
        platform::shell::SipPreference(bar, platform::shell::kSipDown);
    }
  }
  UpdateCoordinate();
}

bool CWindowSprite::QueryInputPanelState() {
  platform::shell::SipInfo info;
  return platform::shell::GetSipInfo(platform::shell::kGetSipInfo, &info) && (info.flags & platform::shell::kSipOn);
}

void CWindowSprite::EnableAutoPopupSIP(bool enable) {
  if (CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr) child->SetAutoPopupSIP(enable);
}

void CWindowSprite::EnableAutoHideSIP(bool enable) {
  if (CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr) child->SetAutoHideSIP(enable);
}

// The path goes only to the present child window and not into the Background File property, so a
// later OnLoad does not use it. False means there was no child to take it.
bool CWindowSprite::SetTransparentFilePath(Bstrlib::BString path) {
  CWSChildWnd* child = m_pImpl ? m_pImpl->GetChildWindow() : nullptr;
  if (child == nullptr) return false;
  child->SetBackgroundFilePath(path);
  return true;
}

}  // namespace tessel7
