// PanelOnScreen.h - the battery logger's panel in an X window, when the program runs on a desktop
// (DISPLAY set; without it the program runs as before, with nothing shown). The panel's picture
// (PanelPicture) is drawn into the main window's X window through the platform's EGL adapter after
// each message of the loop, and the window's pointer and keys work the soft keys: a click on the
// left or right half of the bar, or F1 or F2, presses that key; the right key's menu then opens
// over the panel, where a click on an item, or the arrow keys and Enter, choose it, and Escape or
// a click elsewhere closes it. Escape with no menu open is the Back key. Closing the X window ends
// the program, as quitting does.
#pragma once

#include <optional>

#include "PanelPicture.h"
#include "platform/egl.h"
#include "platform/window.h"

namespace battery {

class PanelOnScreen {
 public:
  PanelOnScreen() = default;
  ~PanelOnScreen();
  PanelOnScreen(const PanelOnScreen&) = delete;
  PanelOnScreen& operator=(const PanelOnScreen&) = delete;

  // Shows the panel in `window`'s X window; false (nothing shown) without a display or when EGL
  // can't draw there.
  bool Open(platform::window::Handle window, platform::window::Handle panel);
  bool IsOpen() const { return m_context != nullptr; }
  // Takes the window's pointer and key messages; false for any other message.
  bool HandleInput(const platform::window::Message& message);
  // Draws the panel as it is now.
  void Redraw();
  void Close();

 private:
  // The point of the window in the picture's pixels.
  platform::window::Point ToPicture(intptr_t lParam) const;
  void PressKey(int key);
  void Choose(size_t item);

  platform::window::Handle m_window = nullptr;
  platform::window::Handle m_panel = nullptr;
  platform::egl::Display m_display = nullptr;
  platform::egl::Surface m_surface = nullptr;
  void* m_context = nullptr;  // an EGLContext
  unsigned m_texture = 0;
  int m_textureWidth = 0, m_textureHeight = 0;
  PanelImage m_last;  // the picture drawn last
  std::optional<OpenMenu> m_menu;
};

}  // namespace battery
