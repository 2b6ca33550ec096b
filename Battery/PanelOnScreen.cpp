// PanelOnScreen.cpp - the panel's picture drawn with GL ES into the main window's X window, and the
// window's input turned into soft-key presses and menu choices.
#include "PanelOnScreen.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdlib>

#include "platform/dialog.h"
#include "platform/shell.h"

namespace battery {

namespace {

namespace window = platform::window;
namespace shell = platform::shell;

// Virtual keys of the desktop's keyboard that work the phone's keys.
constexpr uintptr_t kKeyF1 = 0x70, kKeyF2 = 0x71, kKeyEscape = 0x1B, kKeyReturn = 0x0D, kKeyUp = 0x26,
                    kKeyDown = 0x28;

// Gives the smallest power of two not below size: 240 gives 256, and 256 stays 256. Plain OpenGL
// ES 1.x needs texture sides of that kind.
int PowerOfTwo(int size) {
  int side = 1;
  while (side < size) side *= 2;
  return side;
}

}  // namespace

PanelOnScreen::~PanelOnScreen() { Close(); }

bool PanelOnScreen::Open(window::Handle mainWindow, window::Handle panel) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none. The context stays null, so IsOpen answers false and the
  // message loop runs on without a picture.
  if (!display || !*display || !window::IsVisible(mainWindow)) return false;
  m_window = mainWindow;
  m_panel = panel;
  m_display = platform::egl::GetDisplay(mainWindow);
  if (!m_display) return false;
  if (!eglInitialize(static_cast<EGLDisplay>(m_display), nullptr, nullptr)) {
    // Ended here and not through Close, which would make further EGL calls on a display that was
    // never initialized.
    platform::egl::Terminate(m_display);
    m_display = nullptr;
    return false;
  }
  const int32_t attributes[] = {EGL_RED_SIZE, 5, EGL_GREEN_SIZE, 6, EGL_BLUE_SIZE, 5, EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                EGL_NONE};
  platform::egl::Config config = nullptr;
  int32_t matches = 0;
  if (platform::egl::ChooseConfig(m_display, attributes, &config, 1, &matches) && matches > 0)
    m_surface = platform::egl::CreateWindowSurface(m_display, config, mainWindow, nullptr);
  if (m_surface) m_context = eglCreateContext(static_cast<EGLDisplay>(m_display), config, EGL_NO_CONTEXT, nullptr);
  // A step that fails leaves its handle null and the later ones are skipped, so testing the
  // context covers the configuration and the surface as well. Close then frees only what was made.
  if (!m_context || !eglMakeCurrent(static_cast<EGLDisplay>(m_display), m_surface, m_surface, m_context)) {
    Close();
    return false;
  }
  Redraw();
  return true;
}

void PanelOnScreen::Close() {
  if (m_display) {
    // Released from the thread first, because EGL puts off destroying a context or surface while
    // it is current.
    eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context) eglDestroyContext(static_cast<EGLDisplay>(m_display), m_context);
    if (m_surface) platform::egl::DestroySurface(m_display, m_surface);
    platform::egl::Terminate(m_display);
  }
  // Cleared so that a second Close, such as the destructor's, finds nothing to free. The texture
  // went with its context, so its name is only forgotten.
  m_display = nullptr;
  m_surface = nullptr;
  m_context = nullptr;
  m_texture = 0;
}

void PanelOnScreen::Redraw() {
  // The loop calls this after each message, including the one that destroyed the panel, so the
  // panel is tested before it is drawn.
  if (!IsOpen() || !window::IsWindow(m_panel)) return;
  std::optional<PanelImage> image = DrawPanel(m_panel, m_menu ? &*m_menu : nullptr);
  if (!image) return;
  // Kept after drawing because ToPicture and HandleInput need its size to map a click onto what is
  // shown.
  m_last = std::move(*image);
  window::Rect client;
  window::GetClientRect(m_window, &client);
  // A new texture is made only when there is none or the picture has outgrown it. A 240 x 360
  // picture gets one of 256 x 512 and fills its first 240 x 360 texels.
  if (m_texture == 0 || m_textureWidth < m_last.width || m_textureHeight < m_last.height) {
    if (m_texture) glDeleteTextures(1, &m_texture);
    m_textureWidth = PowerOfTwo(m_last.width);
    m_textureHeight = PowerOfTwo(m_last.height);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The default minifying filter expects mipmaps; as none are uploaded, the texture would be
    // incomplete without this.
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m_textureWidth, m_textureHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, m_texture);
  // Matches the row padding of PanelImage: a row of 241 pixels is 482 bytes, padded to 484.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_last.width, m_last.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                  m_last.pixels.data());

  // The picture fills the window: one quad, rows top-down.
  glViewport(0, 0, client.Width(), client.Height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Puts 0,0 at the top left and 1,1 at the bottom right, so the corners can run top-down like the
  // picture's rows.
  glOrthof(0, 1, 1, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  // Limits the quad to the used part of the texture: 240 of 256 gives u = 0.9375, 360 of 512 gives
  // v = 0.703125.
  const GLfloat u = GLfloat(m_last.width) / m_textureWidth, v = GLfloat(m_last.height) / m_textureHeight;
  const GLfloat corners[] = {0, 0, 0, 1, 1, 0, 1, 1};
  const GLfloat texels[] = {0, 0, 0, v, u, 0, u, v};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glTexCoordPointer(2, GL_FLOAT, 0, texels);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  platform::egl::SwapBuffers(m_display, m_surface);
}

window::Point PanelOnScreen::ToPicture(intptr_t lParam) const {
  // Each half goes through int16_t to keep its sign, so 0xFFFF is -1, just outside the window, and
  // not 65535.
  const int x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
  const int y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
  window::Rect client;
  window::GetClientRect(m_window, &client);
  if (client.Width() <= 0 || client.Height() <= 0) return {x, y};
  // Undoes the stretching of the picture to the window: x = 240 in a window 480 wide is 120 in a
  // picture 240 wide.
  return {x * m_last.width / client.Width(), y * m_last.height / client.Height()};
}

void PanelOnScreen::PressKey(int key) {
  const window::Handle bar = shell::FindMenuBar(m_panel);
  const auto keys = shell::MenuBarKeys(bar);
  if (!keys) return;
  const shell::SoftKey& pressed = key == 0 ? keys->left : keys->right;
  // A key without a menu acts at once. A key with one opens it, and pressing while a menu is open
  // only closes that.
  if (pressed.menu.empty()) {
    m_menu.reset();
    shell::PressSoftKey(bar, key);
    return;
  }
  if (m_menu) {
    m_menu.reset();
    return;
  }
  OpenMenu menu;
  // Labels are copied in order, separators included, so an index into m_menu is also the index
  // Choose looks up.
  for (const shell::MenuItem& item : pressed.menu) menu.items.push_back(item.label);
  m_menu = menu;
}

void PanelOnScreen::Choose(size_t item) {
  const auto keys = shell::MenuBarKeys(shell::FindMenuBar(m_panel));
  // Closed before the checks, so picking a separator or an item with id 0 also closes the menu,
  // without a command.
  m_menu.reset();
  if (!keys || item >= keys->right.menu.size() || keys->right.menu[item].id == 0) return;
  shell::ChooseMenuItem(shell::FindMenuBar(m_panel), keys->right.menu[item].id);
}

bool PanelOnScreen::HandleInput(const window::Message& message) {
  if (!IsOpen() || message.window != m_window) return false;
  switch (message.message) {
    case window::msg::kLButtonDown:
    case window::msg::kMouseMove:
      return true;
    case window::msg::kLButtonUp: {
      const window::Point at = ToPicture(message.lParam);
      // An open menu sees the click first: on an item it chooses, elsewhere above the bar it only
      // closes the menu, and on the bar it falls through to PressKey.
      if (m_menu) {
        for (size_t i = 0; i < m_menu->items.size(); ++i) {
          const window::Rect item = MenuItemRect(m_last, m_menu->items.size(), i);
          if (at.x >= item.left && at.x < item.right && at.y >= item.top && at.y < item.bottom) {
            Choose(i);
            return true;
          }
        }
        if (at.y < m_last.height - kBarHeight) {
          m_menu.reset();
          return true;
        }
      }
      if (at.y >= m_last.height - kBarHeight) PressKey(at.x < m_last.width / 2 ? 0 : 1);
      return true;
    }
    case window::msg::kKeyDown:
      if (message.wParam == kKeyF1 || message.wParam == kKeyF2) {
        PressKey(message.wParam == kKeyF1 ? 0 : 1);
      } else if (m_menu && (message.wParam == kKeyUp || message.wParam == kKeyDown)) {
        const int count = static_cast<int>(m_menu->items.size());
        do {
          // Adding count - 1 steps back without going below zero: with 5 items, Up from 0 gives (0
          // + 4) % 5 = 4. The loop repeats to pass over separators, whose text is empty.
          m_menu->highlighted = (m_menu->highlighted + (message.wParam == kKeyUp ? count - 1 : 1)) % count;
        } while (m_menu->items[m_menu->highlighted].empty());
      } else if (m_menu && message.wParam == kKeyReturn) {
        Choose(static_cast<size_t>(m_menu->highlighted));
      } else if (message.wParam == kKeyEscape) {
        if (m_menu)
          m_menu.reset();
        else
          window::Send(m_panel, window::msg::kHotKey, 0, static_cast<intptr_t>(shell::kKeyBack) << 16);
      }
      return true;
    case window::msg::kKeyUp:
    case window::msg::kChar:
      return true;
    default:
      return false;
  }
}

}  // namespace battery
