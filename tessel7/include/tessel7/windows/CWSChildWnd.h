// CWSChildWnd.h - the native window behind one window sprite: a child window of the movie's host
// window that is either the platform's edit control, subclassed so that it paints a custom
// background, a hint text and a transparent look, or a window of the class
// "WindowSpriteClassName" that hosts Today-screen items (TodayPluginLoader). It makes and
// destroys the native window, shows it when the sprite asks (an opaque edit box at once, with the
// focus; a Today window 200 ms later; a transparent edit box only once a screen snapshot has been
// taken with it listed), handles its messages through two tables of handlers, moves a Today
// window by pen drag, drives the input panel and the input method, and builds the edit box's popup
// menu from the sprite's definition.
//
// Every handler may fire into scripts (the input panel, the focus, a press, a menu choice, the
// Return key, a text change), and any script may detach or delete the sprite: the window reads its
// sprite through a weak link after each such event, and stops working for one that has gone. Its
// window procedure is an engine call from outside (DeferredDelete.h): what its handlers delete, this
// window's own record included, is freed as the message's handling ends.
//
// The host window forwards what it receives from the edit control: its change notifications
// (kCommand) as kForwardedCommand and its colour requests (kCtlColorEdit) as kForwardedColour;
// without that forwarding there is no change event, no custom colour and no hint text.
// UI thread only; the refresh list is changed under the snapshot lock.
#pragma once

#include <cstdint>
#include <memory>

#include <FreeImage.h>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/windows/TodayItem.h"

namespace tessel7 {

class CWindowSprite;
class FontResource;
class TodayPluginLoader;

class TESSEL7_API CWSChildWnd final : public SnapshotViewer {
 public:
  // Messages from outside the engine, and the engine's own.
  static constexpr uint32_t kForwardedCommand = 0xBD11;
  static constexpr uint32_t kForwardedColour = 0xBD33;
  static constexpr uint32_t kSyntheticKey = 0x18E9B;
  static constexpr uint32_t kPopupMenu = 0x18E9C;
  static constexpr uint32_t kPluginHidden = 0x18E9D;
  static constexpr uint32_t kTaskBarActivate = 0x483;
  // Window timers.
  static constexpr uintptr_t kRefreshTimer = 0x2000;
  static constexpr uintptr_t kRevealTimer = 0x2001;
  static constexpr uintptr_t kSipUpTimer = 0x2004;
  static constexpr uintptr_t kPopupSipTimer = 0x2005;
  static constexpr char16_t kClassName[] = u"WindowSpriteClassName";

  explicit CWSChildWnd(CWindowSprite* sprite);
  virtual ~CWSChildWnd();
  CWSChildWnd(const CWSChildWnd&) = delete;
  CWSChildWnd& operator=(const CWSChildWnd&) = delete;

  // Registers the Today windows' class; whether it is registered in this process.
  static bool RegisterWindowClass();
  static bool IsClassRegistered();

  bool Create(int x, int y, int width, int height, platform::window::Handle parent);
  bool CreateEditBox(int x, int y, int width, int height, platform::window::Handle parent);
  void Show(bool on);
  void Hide();
  void Reveal();
  // Reveals the window and gives an edit box whose sprite accepts the focus the system focus.
  void RevealAndFocus();
  void LoadFont(const Bstrlib::BString& path, int size);
  Bstrlib::BString GetText();
  void SetBackgroundFilePath(const Bstrlib::BString& path);
  void PopUpInputPanel();

  // The sprite is gone and the window waits for a safe point to be destroyed: from now on it
  // answers only its own teardown.
  void ForgetSprite() { m_Sprite = {}; }

  platform::window::Handle GetHWnd() const { return m_hWnd; }
  bool IsActive() const { return m_bActive; }
  bool GetUndoFlag() const { return m_bUndo; }
  bool GetAutoPopupSIP() const { return m_bAutoPopupSIP; }
  void SetAutoPopupSIP(bool on) { m_bAutoPopupSIP = on; }
  void SetAutoHideSIP(bool on) { m_bAutoHideSIP = on; }
  bool IsTransparent() const { return m_bTransparentBackground; }
  TodayPluginLoader* GetTodayHost() const { return m_pTPL.get(); }
  // For the snapshot refresh: set by each refresh, cleared by Show (true).
  bool IsSnapshotConsumed() const { return m_bSnapshotConsumed; }
  // Paints again, once, over a new snapshot.
  void SnapshotRefreshed() override;
  FIBITMAP* GetCurrentBackground() const { return m_pCurrentBackground; }

  // The last native-window position and size, process-wide.
  static void SetLastPosition(int x, int y);
  static void SetLastSize(int width, int height);

  static intptr_t WindowProcedure(platform::window::Handle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

 private:
  struct Background {
    Bstrlib::BString path;
    FIBITMAP* image = nullptr;
    platform::LocalTime loadTime;
  };
  using EditHandler = intptr_t (CWSChildWnd::*)(uintptr_t wParam, intptr_t lParam, bool& handled);
  using TodayHandler = intptr_t (CWSChildWnd::*)(uintptr_t wParam, intptr_t lParam);
  struct EditRow {
    uint32_t message;
    EditHandler handler;
  };
  struct TodayRow {
    uint32_t message;
    TodayHandler handler;
  };
  static const EditRow kEditTable[];
  static const TodayRow kTodayTable[];

  // The sprite while it lives and keeps this window; null once it has gone or let go of it.
  CWindowSprite* Sprite() const { return m_Sprite.get(); }
  intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);
  intptr_t CallBase(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // The edit table.
  intptr_t OnTimer(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEditLButtonDown(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEditLButtonUp(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnPopupMenu(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnKeyDown(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnKeyUp(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEditMouseMove(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnSetFocus(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnSetCursor(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnKillFocus(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEditEraseBkGnd(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnColourRequest(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnStartComposition(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEndComposition(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnImeKeyLast(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnImeNotify(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnActivate(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnChangeNotification(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnSyntheticKey(uintptr_t wParam, intptr_t lParam, bool& handled);
  intptr_t OnEditPaint(uintptr_t wParam, intptr_t lParam, bool& handled);

  // The Today table.
  intptr_t OnCreate(uintptr_t wParam, intptr_t lParam);
  intptr_t OnPaint(uintptr_t wParam, intptr_t lParam);
  intptr_t OnDestroy(uintptr_t wParam, intptr_t lParam);
  intptr_t OnLButtonDown(uintptr_t wParam, intptr_t lParam);
  intptr_t OnLButtonUp(uintptr_t wParam, intptr_t lParam);
  intptr_t OnMouseMove(uintptr_t wParam, intptr_t lParam);
  intptr_t OnTodayTimer(uintptr_t wParam, intptr_t lParam);
  intptr_t OnEraseBkGnd(uintptr_t wParam, intptr_t lParam);
  intptr_t OnSize(uintptr_t wParam, intptr_t lParam);

  bool CreateTodayWindow(int x, int y, int width, int height, platform::window::Handle parent);
  intptr_t ContentRedraw(uintptr_t wParam, intptr_t lParam, bool callBase, uint32_t message);
  void EraseBackground(platform::gdi::Dc dc, intptr_t lParam);
  // Draws the current background image at (0, 0), at most w x h of it.
  void DrawBackgroundImage(platform::gdi::Dc dc, int width, int height);
  // The window's rectangle in its parent's client space, copied from the snapshot into the context.
  static void PaintFromSnapshot(platform::window::Handle window, platform::gdi::Dc dc);
  static void DrawWatermark(void* userData, platform::window::Handle window, platform::gdi::Dc dc,
                            const today::TodayDrawWatermarkInfo* info);
  bool BuildMenu(CWindowSprite& sprite, void* menu);
  void MoveByDrag(int x, int y);
  void AddToRefreshList();
  void RemoveFromRefreshList();
  bool TakesKey(CWindowSprite& sprite, uint32_t key);
  void FireKey(bool down, uint32_t key);

  bool m_bUndo = false;
  ostrim::WeakLink<CWindowSprite> m_Sprite;
  platform::window::Procedure m_pBaseProcedure = nullptr;
  bool m_bTransparentBackground;
  bool m_bSnapshotConsumed = false;
  platform::gdi::Object m_hBackgroundBrush = nullptr;
  std::shared_ptr<FontResource> m_pFont;
  bool m_bAutoPopupSIP = true;
  bool m_bAutoHideSIP = true;
  uint32_t m_SavedSelStart = 0, m_SavedSelEnd = 0;
  FIBITMAP* m_pCurrentBackground = nullptr;
  uint32_t m_dwInputLayout = 0;
  bool m_bComposing = false;
  bool m_bCompositionRedraw = false;
  Background m_Backgrounds[2];
  bool m_bActive = false;
  platform::window::Handle m_hWnd = nullptr;
  bool m_bContentDrawing = false;
  bool m_bDragging = false;
  int m_DragX = 0, m_DragY = 0;
  std::unique_ptr<TodayPluginLoader> m_pTPL;
};

}  // namespace tessel7
