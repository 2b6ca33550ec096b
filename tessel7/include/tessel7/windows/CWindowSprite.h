// CWindowSprite.h - a node that hosts a native window of the platform inside the scene (scene type
// "WindowSprite"): an edit box built on the platform's edit control, or a Today window that shows
// Today-screen items. The native window is a child of the movie's host window, owned by a
// CWSChildWnd made when the node loads. Most of the time it is hidden and the node draws a
// texture captured from it, placed, tinted by "Background Color" and faded by the opacity like
// any node. A tap released on the node shows the real window at the node's screen position (plus
// "Offset") for direct input; a tap elsewhere captures its new look and hides it again.
//
// The captured texture is a power of two of at most 1024 x 1024 in 5-6-5, made only on demand:
// load (once the native window is made), size change, text change while hidden, hide,
// UpdateTexture and UpdateWindow, and only while the host window is the foreground window
// (otherwise the last texture stays). A hidden Today window is shown for the moment while it and
// its items paint, so that the capture holds what its items drew. While a node is visible it is
// the movie's highest-priority pointer listener, so a tap anywhere reaches it first.
//
// The node also carries the edit box's interface for scripts: text, hint text, style, input type
// and limit, input context, caret, edit commands and their queries, the input panel, the popup
// menu definition ("label,ID,label,ID,...") and the background image of a transparent box. Without
// a native window these do nothing and answer false, 0 or the stored property value.
//
// A node loaded again after an unload makes a new window record, and a copy gets a record of its
// own: no record is ever shared or used after it was deleted. UI thread only.
//
// The native window's surface (the platform keeps its pixels in 5-6-5 at the window's size, 8 MB at
// 2000 x 2000) is held against the memory ceiling (luart/ceiling.h) while the window lives, and
// refused at its doors before anything changes: SetWindowSize raises a script error naming the size
// and the scene's sum against its limit; a load whose window would pass the ceiling makes no native
// window, and a size set otherwise (a keyframe, the property) leaves the window at the size it had;
// both are noted for the run's summary line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/render/WindowSpriteSnapshot.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/Vector2Property.h"

namespace tessel7 {

class CWindowSprite;
class CWSChildWnd;
class MovieClip;

// The window record of a window sprite: its captured texture and its native window. A record the
// sprite lets go of (unloading, detaching) is freed at the next safe point (DeferredDelete.h), after
// the native window's handler that may have caused it.
class TESSEL7_API WindowSpriteImpl {
 public:
  explicit WindowSpriteImpl(CWindowSprite* sprite);
  ~WindowSpriteImpl();
  WindowSpriteImpl(const WindowSpriteImpl&) = delete;
  WindowSpriteImpl& operator=(const WindowSpriteImpl&) = delete;

  CWSChildWnd* GetChildWindow() const { return m_pChildWindow.get(); }
  // Deletes the child window (and with it the native window) and makes a new one for the sprite.
  CWSChildWnd* ResetChildWindow();
  // Queues the texture for deletion and forgets it.
  void DeleteTexture();
  // Captures the native window into the texture.
  void Capture();
  // The bytes of the surface of a native window of `width` x `height`.
  static size_t SurfaceBytes(int width, int height);
  // Holds the surface of a native window of `width` x `height` in place of what was held: false,
  // changing nothing, when the ceiling refuses the difference.
  bool HoldSurface(int width, int height);
  // Gives back what the surface held (the native window has gone).
  void ReleaseSurface();

  uint32_t texture = 0;
  int32_t texCoords[8] = {};
  CWindowSprite* sprite;
  bool listening = false;
  MovieClip* sceneAtCreation = nullptr;
  bool busy = false;
  // The record's place in the deletion queue, made with it: the sprite's destructor gives it up.
  ostrim::DeferredDelete::Room deletionRoom{ostrim::DeferredDelete::kKept};

 private:
  // False when the memory limit refused the texture: the caller says so once its drawing is undone.
  bool Upload(int32_t width, int32_t height, const void* pixels);
  std::unique_ptr<CWSChildWnd> m_pChildWindow;
  size_t m_surfaceBytes = 0;
};

class TESSEL7_API CWindowSprite : public Node {
 public:
  using NotifyEvent = ostrim::event<void (*)()>;
  using ChoiceEvent = ostrim::event<void (*)(int)>;

  // Values of "Window Type" that make a native window.
  enum WindowType : int32_t { kTodayPlugin = 0, kEditBox = 3, kTodayPluginNoRegistry = 4 };

  CWindowSprite();
  // Copies the properties and flags; the copy has a window record of its own and no native window.
  CWindowSprite(const CWindowSprite& other);
  CWindowSprite& operator=(const CWindowSprite&) = delete;
  ~CWindowSprite() override;

  static const char16_t* GetType() { return u"WindowSprite"; }

  void Update(UpdateContext& context) override;
  void OnLoad() override;
  void OnUnload() override;
  bool InternalOnDetached() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  bool ProcessKey(KeyboardEvent::Value event, Key& key) override;
  void NotifyFocusLost() override;
  bool AcceptsFocus() override;
  bool AcceptFocus(FocusMovedDirection::Value direction) override;
  void Render(RenderContext* context) override;
  void GetBounds(Vector3 corners[4]) override;
  void GetBounds(RectF& bounds) override;
  bool ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value button, const Point& point) override;
  void GetScreenCoordinate(Point& first, Point& second) override;

  void SetShowWindowFlag(bool show);
  bool GetShowWindowFlag() const { return m_bShowWindow; }
  void UpdateCoordinate();
  // "Size" := width x height, and its change event fires even when that is the size it had. A
  // native window of that size past the memory ceiling changes nothing and throws std::length_error
  // (the script's error).
  void SetWindowSize(int width, int height);
  void UpdateWindow(bool keepShown);
  void UpdateTexture();
  void SetForeground(bool foreground) { m_bForeground = foreground; }
  bool IsForgroundWndFullScreen();
  bool IsMainWindowAtForeground();
  platform::window::Handle GetChildHWND();
  platform::window::Handle GetDLLChildHWND();
  void SetOnPressed();

  // The edit box.
  Bstrlib::BString GetWindowTextW();
  void SetWindowTextW(Bstrlib::BString text);
  void SetHintText(Bstrlib::BString text) { m_HintText.Set(text); }
  unsigned GetStyle();
  void SetStyle(unsigned style);
  void SetInputTextType(int type);
  void SetInputTextLimit(int limit);
  void SetInputContext(Bstrlib::BString text);
  void SetCursorAtEnd();
  void Copy();
  void Undo();
  void Paste();
  void Cut();
  void Clear();
  void SelectAll();
  bool IsCopyEnable();
  bool IsUnDoEnable();
  bool IsPasteEnable();
  bool IsCutEnable() { return IsCopyEnable(); }
  bool IsSelectAllEnable();
  void ShowInputPanel(bool show);
  bool QueryInputPanelState();
  void EnableAutoPopupSIP(bool enable);
  void EnableAutoHideSIP(bool enable);
  void SetMenuItem(Bstrlib::BString items) { m_MenuItem = items; }
  Bstrlib::BString GetMenuItem() const { return m_MenuItem; }
  bool SetTransparentFilePath(Bstrlib::BString path);

  ostrim::detail::ILuaEvent* GetOnTextChanged() { return &m_OnTextChanged; }
  ostrim::detail::ILuaEvent* GetOnSIPUP() { return &m_OnSIPUP; }
  ostrim::detail::ILuaEvent* GetOnTrackPopupMenu() { return &m_OnTrackPopupMenu; }
  NotifyEvent& OnTextChanged() { return m_OnTextChanged; }
  NotifyEvent& OnSIPUP() { return m_OnSIPUP; }
  ChoiceEvent& OnTrackPopupMenu() { return m_OnTrackPopupMenu; }

  // What the child window reads and fires.
  WindowSpriteImpl* GetImpl() const { return m_pImpl.get(); }
  int32_t GetWindowType() const { return m_WindowType.Get(); }
  KeyEvent& OnKeyDownEvent() { return Input().onKeyDown; }
  KeyEvent& OnKeyUpEvent() { return Input().onKeyUp; }

  SizeProperty& GetSize() { return m_Size; }
  ColorProperty& GetBackgroundColor() { return m_BackgroundColor; }
  BoolProperty& GetTransparentBackground() { return m_TransparentBackground; }
  StringProperty& GetWindowText() { return m_WindowText; }
  StringProperty& GetHintText() { return m_HintText; }
  BoolProperty& GetBorder() { return m_Border; }
  FilepathProperty& GetFont() { return m_Font; }
  ColorProperty& GetTextColor() { return m_TextColor; }
  ColorProperty& GetHintTextColor() { return m_HintTextColor; }
  IntProperty& GetFontSize() { return m_FontSize; }
  BoolProperty& GetBold() { return m_Bold; }
  BoolProperty& GetItalic() { return m_Italic; }
  BoolProperty& GetUnderline() { return m_Underline; }
  BoolProperty& GetStrikeout() { return m_Strikeout; }
  BoolProperty& GetMultiline() { return m_Multiline; }
  EnumProperty& GetWindowTypeProperty() { return m_WindowType; }
  StringProperty& GetExtendedString() { return m_ExtendedString; }
  BoolProperty& GetAutoResize() { return m_AutoResize; }
  BoolProperty& GetMovable() { return m_Movable; }
  Vector2Property& GetOffset() { return m_Offset; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  void RegisterProperties();
  void OnBackgroundFilePathChange(const Bstrlib::BString& path);
  void OnSizeChange(SizeProperty& size);
  void OnColorChange(const Color& color);
  void OnOffsetChange(Vector2Property& offset);
  void OnPositionChange(Vector3Property& position);
  void UpdateCoordinateWithValue(Vector3Property& any);
  void GetScreenCoordinate(int& x, int& y);
  void ConnectSlots(bool connect);
  // Moves the native window to the node's screen position plus "Offset".
  void MoveNativeWindow(int x, int y);
  // Captures a visible native window, then hides it.
  void CaptureAndHide();
  // Deletes the child window, the texture and the record.
  void DeleteRecord();
  // A native window of `width` x `height` the memory ceiling refused: noted for the summary line.
  void NoteRefusedSurface(int width, int height);
  platform::window::Handle NativeWindow() const;
  // What keeps an edit box from taking typed text now (kNotFocusable | kNotOpened; 0: nothing): it
  // takes keys once it has the focus, which only a "Focusable" node gets, and a tap opens it only
  // for a script that handles its release (or its focus), unless a script has it open already.
  enum TextBlocker : uint8_t { kNotFocusable = 1, kNotOpened = 2 };
  uint8_t TextBlockers();

  SizeProperty m_Size;
  ColorProperty m_BackgroundColor;
  BoolProperty m_TransparentBackground;
  StringProperty m_WindowText;
  StringProperty m_HintText;
  BoolProperty m_Border;
  FilepathProperty m_IconFile;
  FilepathProperty m_Font;
  FilepathProperty m_BackgroundFile;
  ColorProperty m_TextColor;
  ColorProperty m_HintTextColor;
  IntProperty m_FontSize;
  BoolProperty m_Bold;
  BoolProperty m_Italic;
  BoolProperty m_Underline;
  BoolProperty m_Strikeout;
  BoolProperty m_Multiline;
  EnumProperty m_WindowType;
  StringProperty m_ExtendedString;
  BoolProperty m_AutoResize;
  BoolProperty m_Movable;
  Vector2Property m_Offset;

  Bstrlib::BString m_MenuItem;
  NotifyEvent m_OnTextChanged;
  NotifyEvent m_OnSIPUP;
  ChoiceEvent m_OnTrackPopupMenu;
  std::unique_ptr<WindowSpriteImpl> m_pImpl;
  int32_t m_Vertices[12] = {};
  int32_t m_Colors[16] = {};
  bool m_bShowWindow = false;
  bool m_bForeground = true;
  bool m_bHasLastPosition = false;
  // For an edit box, what kept it from taking text at every update since it loaded; 0 once it could.
  // An unload with anything left notes the box in the run's problem tally.
  uint8_t m_TextBlockers = 0;
  int m_LastX = 0, m_LastY = 0;
  ostrim::WeakLink<GLESBaseCamera> m_ConnectedCamera;  // whose "Position" slot is connected
};

}  // namespace tessel7
