// HeadlessGL.h - a headless GL ES 1.1 context, current on the calling thread, for rendering tests.
// Made through the platform's EGL adapter as the stage makes its own: the display of a window, a
// 5-6-5 config with a 16-bit depth buffer asked for as a window config, the window surface (a
// pbuffer of the window's client size), an ES 1 context made current. By default it makes its own
// hidden window of the given size, which is always drawn headless, even when DISPLAY is set.
// Construction throws std::runtime_error naming the step that failed. Read-back is in window
// coordinates: (0, 0) is the top-left pixel, rows go down.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/window.h"

namespace t7test {

class HeadlessGL {
 public:
  struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel& other) const {
      return r == other.r && g == other.g && b == other.b && a == other.a;
    }
  };
  // Largest error of a channel read back from a 5-6-5 surface against the 8-bit value drawn.
  static constexpr int kTolerance565 = 8;

  HeadlessGL(int32_t width, int32_t height);
  // A context on a window of the caller's, which stays the caller's.
  explicit HeadlessGL(platform::window::Handle window);
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  platform::window::Handle Window() const { return m_window; }
  void* Display() const { return m_display; }
  void* Surface() const { return m_surface; }
  void MakeCurrent() const;

  // glReadPixels of a rectangle of the frame drawn so far, rows top-down.
  std::vector<Pixel> ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height) const;
  Pixel PixelAt(int32_t x, int32_t y) const;

  static bool Near(const Pixel& a, const Pixel& b, int tolerance = kTolerance565);

 private:
  void Open();
  void Close();

  platform::window::Handle m_window = nullptr;
  bool m_ownsWindow = false;
  int32_t m_width = 0;
  int32_t m_height = 0;
  void* m_display = nullptr;
  void* m_surface = nullptr;
  void* m_context = nullptr;
};

void PrintTo(const HeadlessGL::Pixel& pixel, std::ostream* out);

}  // namespace t7test
