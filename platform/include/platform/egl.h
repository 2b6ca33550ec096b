// egl.h - binding a platform window to an EGL surface, frame read-back, the screen framebuffer.
// OpenGL ES 1.1 and EGL are Mesa's, used for real. This adapter covers the few steps where a phone
// window and a Linux EGL differ; everything else (eglInitialize, eglCreateContext, eglMakeCurrent,
// eglDestroyContext) the caller does with EGL itself on the handles given out here:
// - the display of a window: headless, Mesa's surfaceless platform; when DISPLAY is set and the
//   window is shown, the X11 platform on one process-wide connection;
// - a config chooser that takes the phone's attribute lists: colour sizes are matched nearest first
//   (a 5-6-5 request prefers 5-6-5 over deeper configs) and, headless, a window surface is served
//   by a pbuffer config; on X, a window config is one whose own visual the server has, with the
//   config's channels, those whose colour buffer is the size of the window's pixels first (on a
//   24-bit screen a 5-6-5 request gets 8-8-8 colour in 32-bit pixels), so that what is drawn is
//   what the window shows;
// - the "window surface": headless a pbuffer of the window's client size (it keeps that size), with
//   X11 an X window of that size that follows the platform window's size and visibility at each swap;
// - swap: presents, and keeps the frame just drawn readable (ReadLastFrame) and due on the screen
//   framebuffer (16-bit 5-6-5, the screen's size), where every shown window's frame lands at its
//   position. Nothing is read back at the swap: the frame stays in the surface, and is read when
//   someone asks for it, before the next frame begins on the surface (BeginFrame), only as far as
//   asked (the screen takes only the rows that land on it) and into buffers kept between reads. (A
//   surface whose swap does not keep its pixels, an X window whose EGL won't preserve them, is read
//   at the swap);
// - copy buffers: the frame as drawn, before the swap, into a caller's 16-bit 5-6-5 bitmap;
// - entry points of the EGL and GL ES libraries by name, and GL extension entry points.
// The handles are EGL's own (EGLDisplay, EGLConfig, EGLSurface are pointers; EGLint is int32_t), so
// code that includes EGL passes them as they are, and code that does not need not include it.
// Errors: GetError answers as eglGetError does, and also reports the adapter's own refusals.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::egl {

using Display = void*;  // an EGLDisplay
using Config = void*;   // an EGLConfig
using Surface = void*;  // an EGLSurface

// The display for a window (null or hidden: the surfaceless one). Null when EGL has none (the
// reason is in GetError). Every display given out is ended with Terminate; eglInitialize it first.
PLATFORM_API Display GetDisplay(window::Handle window);
// Ends one GetDisplay: the display is eglTerminate'd when the last of them ends, so two users of
// one display do not pull it from under each other.
PLATFORM_API bool Terminate(Display display);

// eglChooseConfig with the phone's attribute lists (ended by EGL_NONE): configs null asks for the
// number of matches only. Matches come nearest colour sizes first; headless, EGL_WINDOW_BIT in
// EGL_SURFACE_TYPE asks for pbuffer configs, and on X it leaves out configs no window can show.
PLATFORM_API bool ChooseConfig(Display display, const int32_t* attributes, Config* configs, int32_t capacity,
                               int32_t* count);

// A window surface of the window's client size. Null on failure: EGL_BAD_NATIVE_WINDOW when the
// window is not a live window of this process or has an empty client area, EGL_BAD_MATCH on X for
// a config no window can show (one ChooseConfig would not give for windows).
PLATFORM_API Surface CreateWindowSurface(Display display, Config config, window::Handle window,
                                         const int32_t* attributes);
// eglDestroySurface, and the X window or frame kept for the surface goes with it.
PLATFORM_API bool DestroySurface(Display display, Surface surface);

// Presents the surface. When it is the calling thread's current draw surface, the frame just drawn
// becomes the window's last frame and, when the window is shown, lands on the screen framebuffer at
// the window's position then: both are read back from the surface when asked for (ReadLastFrame,
// ScreenFramebuffer), as long as the surface is there.
PLATFORM_API bool SwapBuffers(Display display, Surface surface);
// Says that a new frame is about to be drawn on the surface, over the one swapped last: a frame
// that nobody asked for is then given up (the window's last frame and the screen keep what was
// read before). A frame drawn without it stays readable until read, so what is drawn after the swap
// may be read as part of it.
PLATFORM_API void BeginFrame(Display display, Surface surface);

// A caller's 16-bit 5-6-5 bitmap: rows top-down, `stride` bytes apart.
struct Bitmap565 {
  uint16_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};
// Copies the frame as drawn so far (before the swap) into the bitmap, top-left aligned; where sizes
// differ, the overlap is copied and the rest of the bitmap is left alone. The surface must be the
// calling thread's current draw surface (else EGL_BAD_SURFACE); a bitmap without bits, with no area
// or with a stride shorter than a row gives EGL_BAD_NATIVE_PIXMAP.
PLATFORM_API bool CopyBuffers(Display display, Surface surface, const Bitmap565& target);

// eglGetError, except that it first reports (and clears) an error of the adapter's own, set by the
// calling thread's last display, config, surface, swap or copy call of this adapter. Read it right
// after the call that failed.
PLATFORM_API int32_t GetError();

// An entry point of the EGL or GL ES library, which the process has loaded already (nothing new is
// loaded), by name; null when neither has it. This is how "eglSwapInterval" is found.
PLATFORM_API void* LibraryEntry(const char* name);
// eglGetProcAddress: extension entry points such as "glGenFramebuffersOES". Like EGL's own, it may
// answer for a name the driver lacks: check the extension string first.
PLATFORM_API void* GetProcAddress(const char* name);

// The last frame swapped on a surface of the window: RGBA, 8 bits a channel, rows top-down.
struct Frame {
  std::vector<uint8_t> rgba;
  int32_t width = 0;
  int32_t height = 0;
};
// False when no surface of that window has kept a frame yet. A frame swapped and not read yet is
// read here when the surface is the calling thread's draw surface, or when the context that drew it
// can be made current here for the while; else the frame read before is given.
PLATFORM_API bool ReadLastFrame(window::Handle window, Frame* frame);
// How many reads of pixels from a surface the adapter has made (the frames asked for, copies), for
// tests and benchmarks of its cost.
PLATFORM_API uint64_t ReadBackCount();

// The screen's frame buffer, as the display driver hands it out: format, bits per pixel, the first
// pixel, bytes from one pixel to the next and from one row to the next, size in pixels.
struct RawFramebuffer {
  uint16_t format = 0;
  uint16_t bitsPerPixel = 0;
  void* frame = nullptr;
  int32_t xStride = 0;
  int32_t yStride = 0;
  int32_t width = 0;
  int32_t height = 0;
};
constexpr uint16_t kFramebufferRgb565 = 1;  // 16 bits: red 0xF800, green 0x07E0, blue 0x001F
// Fills `out` with the screen framebuffer: 5-6-5, the screen's size (the screen metrics), rows
// top-down, black where nothing has been presented, and the shown child windows of the windows
// with surfaces put over the frames as they last drew into their own surfaces (gdi.h). When the
// screen size has changed it starts again black at the new size. The pointer stays valid until the
// screen size changes.
PLATFORM_API void ScreenFramebuffer(RawFramebuffer* out);

}  // namespace platform::egl
