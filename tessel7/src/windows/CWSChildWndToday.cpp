// CWSChildWndToday.cpp - CWSChildWnd's Today table: the handlers of a Today window, which shows
// the plug-ins' items over the snapshot of the scene behind it, refreshes them on a timer, and is
// moved by dragging. The table itself (kTodayTable) is in CWSChildWnd.cpp, beside the dispatch that
// walks it.
#include "tessel7/windows/CWSChildWnd.h"

#include <mutex>

#include "tessel7/foundation/Debug.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/windows/CWindowSprite.h"
#include "tessel7/windows/TodayPluginLoader.h"

namespace tessel7 {

namespace window = platform::window;
namespace gdi = platform::gdi;
using ostrim::fixed;

intptr_t CWSChildWnd::OnCreate(uintptr_t, intptr_t) {
  Debug::Trace(u"CWSChildWnd::OnCreate\n");
  return 0;
}

// Copies the part of the scene snapshot that lies under the window into dc, so that the window
// seems transparent. The window's rectangle gives the source origin: a window of 100x50 at (20,
// 30) takes the snapshot's pixels from (20, 30), unscaled. The lock is held until the copy is
// done, because the bits belong to the shared snapshot. Without bits nothing is drawn.
void CWSChildWnd::PaintFromSnapshot(window::Handle hwnd, gdi::Dc dc) {
  window::Rect rect;
  window::GetRect(hwnd, &rect);
  std::lock_guard<platform::CriticalSection> guard(WindowSpriteSnapshot::Lock());
  const platform::egl::Bitmap565 snapshot = WindowSpriteSnapshot::Bitmap();
  if (!snapshot.bits) return;
  gdi::BitmapInfo info;
  info.width = snapshot.width;
  // The negative height marks the rows as top-down, so that the source origin counts from the top
  // of the picture.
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
    // The timers stop before the loader goes, so that no refresh is due for items that are being
    // unloaded.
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
  // A second press during a drag is ignored too, which keeps the first press's anchor.
  if (m_bDragging || sprite == nullptr || !sprite->GetMovable().Get()) return 0;
  window::Rect rect;
  window::GetScreenRect(m_hWnd, &rect);
  m_DragX = window::PointX(lParam) - rect.left;
  m_DragY = window::PointY(lParam) - rect.top;
  m_bDragging = true;
  // With the capture, moves and the release still reach this window when the pointer has left it.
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
  // The sprite is asked for again before each change: handlers run by the move or by FireChanged
  // may detach or delete it, and a pointer kept from above could dangle.
  if ((sprite = Sprite())) {
    sprite->GetPosition().value.x = fixed::FromInt(nx);
    sprite->GetPosition().FireChanged();
  }
  if ((sprite = Sprite())) {
    // The scene's y axis points up and the window's down, so a window at y = 30 puts the sprite at
    // -30.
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
  // Cleared before the capture is released and the window moved, so that a mouse move arriving
  // meanwhile stops at OnMouseMove's first test.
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

// Serves the refresh timer here and hands other timers to OnTimer. A refresh updates the items and
// then, if the sprite resizes itself, fits the window's height to their total: a client area of
// 240x60 with items 80 high becomes 240x80, the width staying as it is.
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
  // Refreshing runs the plug-ins' code, which may take the sprite or the loader away, so both are
  // tested again.
  sprite = Sprite();
  if (sprite != nullptr && m_pTPL && sprite->GetAutoResize().Get() && client.Height() != m_pTPL->GetTotalHeight())
    window::SetPosition(m_hWnd, window::kTop, 0, 0, client.Width(), m_pTPL->GetTotalHeight(),
                        window::kNoMove | window::kNoZOrder);
  return 0;
}

// Carries the window's new size back into the sprite's Size property. The low word of lParam is
// the width and the high word the height: 0x005000F0 gives 240 x 80.
intptr_t CWSChildWnd::OnSize(uintptr_t, intptr_t lParam) {
  CWindowSprite* sprite = Sprite();
  if (sprite == nullptr) return 1;
  sprite->GetSize().Set(
      Size{fixed::FromInt(window::LowWord(static_cast<uintptr_t>(lParam))), fixed::FromInt(window::HighWord(static_cast<uintptr_t>(lParam)))});
  return 1;
}

}  // namespace tessel7
