// egl.cpp - the EGL adapter: displays, the config chooser, window surfaces (headless pbuffers or X
// windows, see egl_x11.cpp), swap, the frames read back when asked for, copy buffers, the screen
// framebuffer.
//
// A swap reads nothing back when the surface keeps its pixels after the swap (a pbuffer, or an X
// window whose swap preserves the back buffer): the frame is only marked pending, and whoever asks
// for it (ReadLastFrame, ScreenFramebuffer, a surface going away while its window is shown) reads it
// then, as far as it needs it, into buffers kept between frames. BeginFrame drops a pending frame
// nobody asked for before the next one is drawn over it. A surface that does not keep its pixels is
// read at the swap, as there is no later. A frame nobody asked for before its surface goes is never
// read.
#include "platform/egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "egl_x11.h"
#include "platform/gdi.h"
#include "platform/process.h"

namespace platform::egl {
namespace {

// An error of the adapter's own for GetError; 0 when the calling thread's last call set none.
thread_local EGLint t_error = 0;

struct DisplayRecord {
  bool headless = true;
  int users = 0;
};

struct SurfaceRecord {
  EGLDisplay display = EGL_NO_DISPLAY;
  window::Handle window = nullptr;
  x11::NativeWindow native;  // no id when headless
  // Whether the pixels of a swapped frame stay in the surface until the next frame is drawn.
  bool keepsFrame = true;
  // The frame swapped last is still in the surface and not yet read in full (pending), or not yet
  // put on the screen framebuffer (pendingScreen); `context` drew it, `swap` orders it among the
  // frames of other surfaces.
  bool pending = false;
  bool pendingScreen = false;
  EGLContext context = EGL_NO_CONTEXT;
  uint64_t swap = 0;
  // Where the window's client area was on the screen at the swap, when it was shown.
  int32_t screenLeft = 0;
  int32_t screenTop = 0;
  Frame lastFrame;  // the frame last read in full
};

std::mutex g_lock;
std::map<EGLDisplay, DisplayRecord> g_displays;
std::map<EGLSurface, SurfaceRecord> g_surfaces;
uint64_t g_swaps = 0;
// The screen framebuffer, 5-6-5, rows top-down.
std::vector<uint16_t> g_screen;
int32_t g_screenWidth = 0;
int32_t g_screenHeight = 0;
// Rows read for the screen or a copy, kept between reads.
std::vector<uint8_t> g_rows;
uint64_t g_readBacks = 0;

bool Fail(EGLint error) {
  t_error = error;
  return false;
}

// Brings the screen framebuffer to the screen metrics' size, black when it had another. g_lock held.
void FitScreenLocked() {
  const int32_t width = std::max(0, process::GetMetric(process::kScreenWidth));
  const int32_t height = std::max(0, process::GetMetric(process::kScreenHeight));
  if (width == g_screenWidth && height == g_screenHeight) return;
  g_screenWidth = width;
  g_screenHeight = height;
  g_screen.assign(size_t(width) * size_t(height), 0);
}

uint16_t PackRgb565(const uint8_t* rgba) {
  const unsigned r = (rgba[0] * 31u + 127u) / 255u;
  const unsigned g = (rgba[1] * 63u + 127u) / 255u;
  const unsigned b = (rgba[2] * 31u + 127u) / 255u;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Reads rows [top, top + height) (counted from the top) of `width` pixels of the window
// framebuffer of the current draw surface, `surfaceHeight` rows high, as RGBA rows top-down into
// `out` (grown as needed, never cleared). The drawing's own framebuffer binding and pack alignment
// are left as they were.
void ReadRows(int32_t top, int32_t width, int32_t height, int32_t surfaceHeight, std::vector<uint8_t>* out) {
  static const auto bindFramebuffer = [] {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_OES_framebuffer_object")
               ? reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"))
               : nullptr;
  }();
  ++g_readBacks;
  GLint framebuffer = 0;
  if (bindFramebuffer) glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
  if (framebuffer) bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);

  const size_t row = size_t(width) * 4;
  if (out->size() < row * size_t(height)) out->resize(row * size_t(height));
  uint8_t* rows = out->data();
  glReadPixels(0, surfaceHeight - top - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);

  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  if (framebuffer) bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(framebuffer));

  // GL gives the rows bottom-up.
  for (int32_t y = 0; y < height / 2; ++y)
    std::swap_ranges(rows + row * size_t(y), rows + row * size_t(y + 1), rows + row * size_t(height - 1 - y));
}

bool SurfaceSize(EGLDisplay display, EGLSurface surface, int32_t* width, int32_t* height) {
  EGLint w = 0, h = 0;
  if (!eglQuerySurface(display, surface, EGL_WIDTH, &w) || !eglQuerySurface(display, surface, EGL_HEIGHT, &h))
    return false;
  *width = w;
  *height = h;
  return w > 0 && h > 0;
}

// Puts `rows` RGBA rows of `width` pixels, the first of them row `top` of a window whose top-left
// corner is at (left, windowTop) on the screen, on the screen framebuffer, clipped to the screen.
// g_lock held.
void PutOnScreenLocked(const uint8_t* rgba, int32_t width, int32_t top, int32_t rows, int32_t left,
                       int32_t windowTop) {
  const int32_t x0 = std::max(0, left), x1 = std::min(g_screenWidth, left + width);
  const int32_t y0 = std::max(0, windowTop + top), y1 = std::min(g_screenHeight, windowTop + top + rows);
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* source = &rgba[(size_t(y - windowTop - top) * size_t(width) + size_t(x0 - left)) * 4];
    uint16_t* target = &g_screen[size_t(y) * size_t(g_screenWidth) + size_t(x0)];
    for (int32_t x = x0; x < x1; ++x, source += 4) *target++ = PackRgb565(source);
  }
}

// Where the window's client area is on the screen: its position, plus each parent's.
bool ScreenOrigin(window::Handle window, int32_t* left, int32_t* top) {
  *left = *top = 0;
  for (; window; window = window::Parent(window)) {
    window::Rect rect;
    if (!window::GetRect(window, &rect)) return false;
    *left += rect.left;
    *top += rect.top;
  }
  return true;
}

// Runs `read` with the surface as the calling thread's draw surface: at once when it is, else with
// the context that drew its frame made current here for the while. False when that can't be (the
// context is current on another thread, or gone).
template <class Read>
bool WithSurfaceCurrent(EGLSurface surface, const SurfaceRecord& record, Read read) {
  if (eglGetCurrentSurface(EGL_DRAW) == surface) {
    read();
    return true;
  }
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface readSurface = eglGetCurrentSurface(EGL_READ);
  const EGLContext context = eglGetCurrentContext();
  if (record.context == EGL_NO_CONTEXT || !eglMakeCurrent(record.display, surface, surface, record.context))
    return false;
  read();
  if (context != EGL_NO_CONTEXT)
    eglMakeCurrent(display, draw, readSurface, context);
  else
    eglMakeCurrent(record.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return true;
}

// Reads a pending frame in full: it becomes the surface's last frame. g_lock held.
void ReadPendingLocked(EGLSurface surface, SurfaceRecord& record) {
  if (!record.pending) return;
  const bool read = WithSurfaceCurrent(surface, record, [&] {
    Frame& frame = record.lastFrame;
    if (!SurfaceSize(record.display, surface, &frame.width, &frame.height)) return;
    frame.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    ReadRows(0, frame.width, frame.height, frame.height, &frame.rgba);
  });
  if (read) record.pending = false;
}

// Puts a frame not yet on the screen framebuffer there: from the last frame when it was read in
// full, else only its rows that land on the screen. g_lock held.
void PresentPendingLocked(EGLSurface surface, SurfaceRecord& record) {
  if (!record.pendingScreen) return;
  FitScreenLocked();
  const int32_t left = record.screenLeft, top = record.screenTop;
  if (!record.pending) {
    const Frame& frame = record.lastFrame;
    PutOnScreenLocked(frame.rgba.data(), frame.width, 0, frame.height, left, top);
    record.pendingScreen = false;
    return;
  }
  const bool read = WithSurfaceCurrent(surface, record, [&] {
    int32_t width = 0, height = 0;
    if (!SurfaceSize(record.display, surface, &width, &height)) return;
    const int32_t first = std::max(0, -top), last = std::min(height, g_screenHeight - top);
    if (last <= first || left >= g_screenWidth || left + width <= 0) return;
    ReadRows(first, width, last - first, height, &g_rows);
    PutOnScreenLocked(g_rows.data(), width, first, last - first, left, top);
  });
  if (read) record.pendingScreen = false;
}

// Puts the frames not yet on the screen framebuffer there, in the order they were swapped. g_lock
// held.
void PresentAllPendingLocked() {
  std::vector<std::pair<uint64_t, EGLSurface>> order;
  for (const auto& [surface, record] : g_surfaces)
    if (record.pendingScreen) order.emplace_back(record.swap, surface);
  std::sort(order.begin(), order.end());
  for (const auto& [swap, surface] : order) PresentPendingLocked(surface, g_surfaces[surface]);
}

// Whether a swap of an X window surface leaves the frame in its back buffer: asked of EGL when the
// config can keep it.
bool KeepsFrame(EGLDisplay display, EGLConfig config, EGLSurface surface) {
  EGLint behaviour = 0, types = 0;
  if (eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED)
    return true;
  return eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &types) && (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) &&
         eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
}

// The attribute list as this display can serve it: headless, a window surface is a pbuffer. Also
// collects the colour sizes asked for (0 when not asked), red, green, blue, alpha, and whether
// window surfaces are asked for.
std::vector<EGLint> ServableAttributes(const EGLint* attributes, bool headless, EGLint requested[4],
                                       bool* windows) {
  std::vector<EGLint> list;
  bool surfaceType = false;
  *windows = true;  // EGL's default surface type
  for (const EGLint* a = attributes; a && a[0] != EGL_NONE; a += 2) {
    EGLint value = a[1];
    switch (a[0]) {
      case EGL_RED_SIZE: requested[0] = value; break;
      case EGL_GREEN_SIZE: requested[1] = value; break;
      case EGL_BLUE_SIZE: requested[2] = value; break;
      case EGL_ALPHA_SIZE: requested[3] = value; break;
      case EGL_SURFACE_TYPE:
        surfaceType = true;
        *windows = value != EGL_DONT_CARE && (value & EGL_WINDOW_BIT);
        if (headless && value != EGL_DONT_CARE && (value & EGL_WINDOW_BIT))
          value = (value & ~EGL_WINDOW_BIT) | EGL_PBUFFER_BIT;
        break;
    }
    list.insert(list.end(), {a[0], value});
  }
  // EGL's default surface type is a window.
  if (headless && !surfaceType) list.insert(list.end(), {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT});
  list.push_back(EGL_NONE);
  for (int i = 0; i < 4; ++i)
    if (requested[i] == EGL_DONT_CARE || requested[i] < 0) requested[i] = 0;
  return list;
}

}  // namespace

Display GetDisplay(window::Handle window) {
  t_error = 0;
  const char* x11Name = std::getenv("DISPLAY");
  EGLDisplay display = EGL_NO_DISPLAY;
  bool headless = true;
  if (window && x11Name && *x11Name && window::IsVisible(window)) {
    display = x11::GetDisplay();
    headless = display == EGL_NO_DISPLAY;
  }
  if (headless) display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  DisplayRecord& record = g_displays[display];
  record.headless = headless;
  ++record.users;
  return display;
}

bool Terminate(Display display) {
  t_error = 0;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_displays.find(display);
    if (found != g_displays.end()) {
      if (--found->second.users > 0) return true;
      g_displays.erase(found);
      // eglTerminate takes the display's surfaces with it; their X windows and frames go here.
      for (auto s = g_surfaces.begin(); s != g_surfaces.end();) {
        if (s->second.display != display) {
          ++s;
          continue;
        }
        x11::DestroyWindow(&s->second.native);
        s = g_surfaces.erase(s);
      }
    }
  }
  return eglTerminate(display);
}

bool ChooseConfig(Display display, const int32_t* attributes, Config* configs, int32_t capacity, int32_t* count) {
  t_error = 0;
  if (!count || (configs && capacity < 0)) return Fail(EGL_BAD_PARAMETER);
  bool headless = false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_displays.find(display);
    headless = found != g_displays.end() && found->second.headless;
  }
  EGLint requested[4] = {0, 0, 0, 0};
  bool windows = false;
  const std::vector<EGLint> list = ServableAttributes(attributes, headless, requested, &windows);

  EGLint total = 0;
  if (!eglChooseConfig(display, list.data(), nullptr, 0, &total)) return false;
  std::vector<EGLConfig> matches(size_t(std::max(total, 0)));
  if (total > 0 && !eglChooseConfig(display, list.data(), matches.data(), total, &total)) return false;
  matches.resize(size_t(std::max(total, 0)));
  // On X, a window config must be one whose pixels the server shows as they are drawn.
  const bool onX = windows && !headless;
  if (onX)
    matches.erase(std::remove_if(matches.begin(), matches.end(),
                                 [display](EGLConfig config) {
                                   return x11::FitForWindows(display, config) == x11::WindowFit::kNone;
                                 }),
                  matches.end());
  total = static_cast<EGLint>(matches.size());
  if (!configs) {
    *count = total;
    return true;
  }

  // EGL puts deeper colour first; the nearest sizes to those asked for come first here (on X,
  // after the configs whose pixels are the window's own size), EGL's order deciding between equals.
  static constexpr EGLint kSizes[4] = {EGL_RED_SIZE, EGL_GREEN_SIZE, EGL_BLUE_SIZE, EGL_ALPHA_SIZE};
  constexpr EGLint kOtherPixelSize = 1 << 16;  // beyond any distance of colour sizes
  std::vector<std::pair<EGLint, EGLConfig>> ranked;
  for (EGLConfig config : matches) {
    EGLint distance = 0;
    for (int i = 0; i < 4; ++i) {
      EGLint size = 0;
      if (requested[i] > 0 && eglGetConfigAttrib(display, config, kSizes[i], &size))
        distance += std::abs(size - requested[i]);
    }
    if (onX && x11::FitForWindows(display, config) != x11::WindowFit::kSamePixels) distance += kOtherPixelSize;
    ranked.emplace_back(distance, config);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  *count = std::min<EGLint>(total, capacity);
  for (EGLint i = 0; i < *count; ++i) configs[i] = ranked[size_t(i)].second;
  return true;
}

Surface CreateWindowSurface(Display display, Config config, window::Handle window, const int32_t* attributes) {
  t_error = 0;
  bool headless = true;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_displays.find(display);
    if (found == g_displays.end()) {
      t_error = EGL_BAD_DISPLAY;
      return nullptr;
    }
    headless = found->second.headless;
  }
  window::Rect client;
  if (!window || !window::GetClientRect(window, &client) || client.Width() <= 0 || client.Height() <= 0) {
    t_error = EGL_BAD_NATIVE_WINDOW;
    return nullptr;
  }

  SurfaceRecord record;
  record.display = display;
  record.window = window;
  EGLSurface surface = EGL_NO_SURFACE;
  if (headless) {
    // A pbuffer has a size instead of a window, and always renders to its back buffer.
    std::vector<EGLint> list = {EGL_WIDTH, client.Width(), EGL_HEIGHT, client.Height()};
    for (const EGLint* a = attributes; a && a[0] != EGL_NONE; a += 2)
      if (a[0] != EGL_RENDER_BUFFER) list.insert(list.end(), {a[0], a[1]});
    list.push_back(EGL_NONE);
    surface = eglCreatePbufferSurface(display, config, list.data());
  } else if (x11::FitForWindows(display, config) == x11::WindowFit::kNone) {
    t_error = EGL_BAD_MATCH;
    return nullptr;
  } else {
    surface = x11::CreateWindowSurface(display, config, window, attributes, &record.native);
    record.keepsFrame = surface != EGL_NO_SURFACE && KeepsFrame(display, config, surface);
  }
  if (surface == EGL_NO_SURFACE) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  g_surfaces[surface] = std::move(record);
  return surface;
}

bool DestroySurface(Display display, Surface surface) {
  t_error = 0;
  x11::NativeWindow native;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_surfaces.find(surface);
    if (found != g_surfaces.end()) {
      native = found->second.native;
      g_surfaces.erase(found);
    }
  }
  const bool destroyed = eglDestroySurface(display, surface);
  x11::DestroyWindow(&native);
  return destroyed;
}

bool SwapBuffers(Display display, Surface surface) {
  t_error = 0;
  window::Handle window = nullptr;
  x11::NativeWindow native;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_surfaces.find(surface);
    if (found != g_surfaces.end()) {
      window = found->second.window;
      native = found->second.native;
    }
  }
  if (window && eglGetCurrentSurface(EGL_DRAW) == surface) {
    int32_t left = 0, top = 0;
    const bool onScreen = window::IsVisible(window) && ScreenOrigin(window, &left, &top);
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_surfaces.find(surface);
    if (found != g_surfaces.end()) {
      SurfaceRecord& record = found->second;
      record.context = eglGetCurrentContext();
      record.swap = ++g_swaps;
      record.pending = true;
      record.pendingScreen = onScreen;
      record.screenLeft = left;
      record.screenTop = top;
      // A surface that loses its pixels at the swap can only be read now.
      if (!record.keepsFrame) {
        ReadPendingLocked(surface, record);
        PresentPendingLocked(surface, record);
      }
    }
  }
  const bool swapped = eglSwapBuffers(display, surface);
  if (native.id) {
    x11::Follow(&native, window);
    std::lock_guard<std::mutex> guard(g_lock);
    const auto found = g_surfaces.find(surface);
    if (found != g_surfaces.end()) found->second.native = native;
  }
  return swapped;
}

void BeginFrame(Display, Surface surface) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto found = g_surfaces.find(surface);
  if (found == g_surfaces.end()) return;
  found->second.pending = false;
  found->second.pendingScreen = false;
}

bool CopyBuffers(Display display, Surface surface, const Bitmap565& target) {
  t_error = 0;
  if (eglGetCurrentSurface(EGL_DRAW) != surface || surface == EGL_NO_SURFACE) return Fail(EGL_BAD_SURFACE);
  if (!target.bits || target.width <= 0 || target.height <= 0 || target.stride < target.width * 2)
    return Fail(EGL_BAD_NATIVE_PIXMAP);
  int32_t width = 0, height = 0;
  if (!SurfaceSize(display, surface, &width, &height)) return false;
  const int32_t w = std::min(width, target.width), h = std::min(height, target.height);
  std::lock_guard<std::mutex> guard(g_lock);
  ReadRows(0, w, h, height, &g_rows);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target.bits) + size_t(y) * size_t(target.stride));
    const uint8_t* source = &g_rows[size_t(y) * size_t(w) * 4];
    for (int32_t x = 0; x < w; ++x, source += 4) row[x] = PackRgb565(source);
  }
  return true;
}

int32_t GetError() {
  if (t_error) {
    const EGLint error = t_error;
    t_error = 0;
    return error;
  }
  return eglGetError();
}

void* LibraryEntry(const char* name) {
  if (!name) return nullptr;
  for (const char* library : {"libEGL.so.1", "libGLESv1_CM.so.1"}) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) continue;
    void* entry = dlsym(handle, name);
    dlclose(handle);
    if (entry) return entry;
  }
  return nullptr;
}

void* GetProcAddress(const char* name) {
  return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

bool ReadLastFrame(window::Handle window, Frame* frame) {
  if (!frame || !window) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  for (auto& [surface, record] : g_surfaces) {
    if (record.window != window) continue;
    ReadPendingLocked(surface, record);
    if (!record.lastFrame.rgba.empty()) {
      *frame = record.lastFrame;
      return true;
    }
  }
  return false;
}

uint64_t ReadBackCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_readBacks;
}

void ScreenFramebuffer(RawFramebuffer* out) {
  if (!out) return;
  std::lock_guard<std::mutex> guard(g_lock);
  FitScreenLocked();
  PresentAllPendingLocked();
  // The shown native windows inside each shown window over the frame swapped there; the next frame
  // swapped in covers them again.
  for (const auto& [surface, record] : g_surfaces)
    if (record.window && window::IsVisible(record.window))
      gdi::DrawChildWindows(record.window, g_screen.data(), g_screenWidth, g_screenHeight, size_t(g_screenWidth), {});
  out->format = kFramebufferRgb565;
  out->bitsPerPixel = 16;
  out->frame = g_screen.data();
  out->xStride = 2;
  out->yStride = g_screenWidth * 2;
  out->width = g_screenWidth;
  out->height = g_screenHeight;
}

}  // namespace platform::egl
