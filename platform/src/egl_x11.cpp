// egl_x11.cpp - X windows for EGL window surfaces, on one process-wide X connection, and their input.
// A reader thread takes every event off the connection (the connection is made for threads) and
// posts what X11Input makes of it, with the event's time, to the platform window of the event's X
// window (its keys to the shown window inside it that has the focus, as a keyboard gives them).
// Posting wakes the owner thread's Get, Peek or WaitForMessage like any post, so a pump needs
// nothing more.
#include "egl_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "X11Input.h"
#include "platform/debug.h"
#include "platform/gdi.h"
#include "platform/text.h"

namespace platform::egl::x11 {
namespace {

// What the X windows select: the pointer (moves only with button 1 down) and the keys.
constexpr long kInputMask = ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | KeyReleaseMask;

struct Connection {
  ::Display* x = nullptr;
  EGLDisplay egl = EGL_NO_DISPLAY;
  Atom protocols = None;
  Atom deleteWindow = None;
};

// The platform window each X window stands for. Never destroyed: the reader thread may still look
// while the process ends.
struct Pairs {
  std::mutex lock;
  std::map<::Window, window::Handle> windows;

  static Pairs& Get() {
    static Pairs* pairs = new Pairs;
    return *pairs;
  }
  window::Handle Find(::Window id) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second;
  }
};

// Blocks on the connection for the life of the process.
[[noreturn]] void ReadEvents(::Display* x, Atom protocols, Atom deleteWindow) {
  X11Input input(protocols, deleteWindow);
  for (;;) {
    XEvent event;
    XNextEvent(x, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    KeySym base = NoSymbol, typed = NoSymbol;
    if (event.type == KeyPress || event.type == KeyRelease) {
      base = XkbKeycodeToKeysym(x, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
      char text[8];
      XLookupString(&event.xkey, text, sizeof text, &typed, nullptr);
    }
    const std::vector<window::Message> messages = input.Translate(event, base, typed);
    if (messages.empty()) continue;
    if (const window::Handle target = Pairs::Get().Find(event.xany.window))
      for (const window::Message& m : messages)
        window::PostWithTime(window::InputTarget(target, m.message), m.message, m.wParam, m.lParam, m.time);
  }
}

// Opened once and kept for the life of the process: EGL displays made on it may outlive any one
// user, and Mesa keys its displays by the connection.
const Connection& Shared() {
  static const Connection connection = [] {
    Connection c;
    XInitThreads();
    c.x = XOpenDisplay(nullptr);
    if (!c.x) {
      DebugOutput(u"[platform] egl: no X server answers at DISPLAY; drawing headless\n");
      return c;
    }
    c.egl = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, c.x, nullptr);
    c.protocols = XInternAtom(c.x, "WM_PROTOCOLS", False);
    c.deleteWindow = XInternAtom(c.x, "WM_DELETE_WINDOW", False);
    // A held key then repeats as presses alone, which tells a repeat from a new press.
    XkbSetDetectableAutoRepeat(c.x, True, nullptr);
    std::thread(ReadEvents, c.x, c.protocols, c.deleteWindow).detach();
    return c;
  }();
  return connection;
}

// Bits set in a channel mask.
int Bits(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += int(mask & 1);
  return bits;
}

// The visual a window drawn with the config is made on, and how well it fits: the config's native
// visual, when the server has it as a true-colour visual whose channels are the config's colour
// sizes.
WindowFit FindVisual(::Display* x, EGLDisplay display, EGLConfig config, XVisualInfo* visual) {
  EGLint visualId = 0, bufferSize = 0, sizes[3] = {0, 0, 0};
  if (!x || !eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visualId) || visualId == 0 ||
      !eglGetConfigAttrib(display, config, EGL_BUFFER_SIZE, &bufferSize) ||
      !eglGetConfigAttrib(display, config, EGL_RED_SIZE, &sizes[0]) ||
      !eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &sizes[1]) ||
      !eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &sizes[2]))
    return WindowFit::kNone;
  XVisualInfo wanted{};
  wanted.visualid = static_cast<VisualID>(visualId);
  wanted.c_class = TrueColor;
  int found = 0;
  XVisualInfo* info = XGetVisualInfo(x, VisualIDMask | VisualClassMask, &wanted, &found);
  if (!info) return WindowFit::kNone;
  if (found > 0) *visual = info[0];
  XFree(info);
  if (found <= 0 || Bits(visual->red_mask) != sizes[0] || Bits(visual->green_mask) != sizes[1] ||
      Bits(visual->blue_mask) != sizes[2])
    return WindowFit::kNone;
  int formats = 0;
  int bitsPerPixel = 0;
  if (XPixmapFormatValues* format = XListPixmapFormats(x, &formats)) {
    for (int i = 0; i < formats; ++i)
      if (format[i].depth == visual->depth) bitsPerPixel = format[i].bits_per_pixel;
    XFree(format);
  }
  return bitsPerPixel == bufferSize ? WindowFit::kSamePixels : WindowFit::kSameChannels;
}

}  // namespace

EGLDisplay GetDisplay() { return Shared().egl; }

WindowFit FitForWindows(EGLDisplay display, EGLConfig config) {
  XVisualInfo visual;
  return FindVisual(Shared().x, display, config, &visual);
}

EGLSurface CreateWindowSurface(EGLDisplay display, EGLConfig config, window::Handle window,
                               const EGLint* attributes, NativeWindow* native) {
  const Connection& connection = Shared();
  ::Display* x = connection.x;
  window::Rect rect, client;
  if (!x || !window::GetRect(window, &rect) || !window::GetClientRect(window, &client)) return EGL_NO_SURFACE;

  XVisualInfo visual;
  if (FindVisual(x, display, config, &visual) == WindowFit::kNone) return EGL_NO_SURFACE;
  const int screen = visual.screen;
  const int depth = visual.depth;

  const ::Window root = RootWindow(x, screen);
  XSetWindowAttributes attributesX{};
  attributesX.colormap = XCreateColormap(x, root, visual.visual, AllocNone);
  attributesX.background_pixel = BlackPixel(x, screen);
  attributesX.border_pixel = 0;
  native->colormap = attributesX.colormap;
  native->width = client.Width();
  native->height = client.Height();
  native->id = XCreateWindow(x, root, rect.left, rect.top, static_cast<unsigned>(native->width),
                             static_cast<unsigned>(native->height), 0, depth, InputOutput, visual.visual,
                             CWColormap | CWBackPixel | CWBorderPixel, &attributesX);
  const std::string title = Utf16ToUtf8(window::GetText(window));
  XStoreName(x, native->id, title.c_str());
  {
    Pairs& pairs = Pairs::Get();
    std::lock_guard<std::mutex> guard(pairs.lock);
    pairs.windows[native->id] = window;
  }
  XSelectInput(x, native->id, kInputMask);
  Atom deleteWindow = connection.deleteWindow;
  XSetWMProtocols(x, native->id, &deleteWindow, 1);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;  // a window manager gives it the keyboard
  XSetWMHints(x, native->id, &hints);
  native->mapped = window::IsVisible(window);
  if (native->mapped) XMapWindow(x, native->id);
  // Once this returns, the window takes input: an event sent to it from then on is not lost.
  XSync(x, False);

  std::vector<EGLAttrib> attributeList;
  for (const EGLint* a = attributes; a && *a != EGL_NONE; a += 2) attributeList.insert(attributeList.end(), {a[0], a[1]});
  attributeList.push_back(EGL_NONE);
  ::Window id = native->id;
  EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &id, attributeList.data());
  if (surface == EGL_NO_SURFACE) DestroyWindow(native);
  return surface;
}

namespace {

// Where a mask's channel lies: its shift and its width in bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    for (; mask && !(mask & 1); mask >>= 1) ++shift;
    for (; mask & 1; mask >>= 1) ++bits;
  }
  unsigned long Put(unsigned value, int valueBits) const {
    const unsigned scaled = bits >= valueBits ? value << (bits - valueBits) : value >> (valueBits - bits);
    return static_cast<unsigned long>(scaled) << shift;
  }
};

// Puts the shown native windows inside `window` (each before its own children, as the screen
// framebuffer composes them) over its X window, whose frame was just swapped in: X shows what the
// device's screen would, the scene with the native windows over it.
void PutChildren(::Display* x, const NativeWindow& native, window::Handle window, const window::Rect& origin,
                 GC* gc, XWindowAttributes* attributes) {
  for (window::Handle child : window::Children(window)) {
    if (!window::IsVisible(child)) continue;
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    window::Rect rect;
    if (gdi::ReadWindowPixels(child, &pixels, &width, &height) && window::GetScreenRect(child, &rect) &&
        width > 0 && height > 0) {
      if (!*gc) {
        if (!XGetWindowAttributes(x, native.id, attributes)) return;
        *gc = XCreateGC(x, native.id, 0, nullptr);
      }
      XImage* image = XCreateImage(x, attributes->visual, static_cast<unsigned>(attributes->depth), ZPixmap, 0,
                                   nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
      if (!image) return;
      image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
      if (!image->data) {
        XDestroyImage(image);
        return;
      }
      const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
      for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column) {
          const uint16_t p = pixels[size_t(row) * size_t(width) + size_t(column)];
          XPutPixel(image, column, row, red.Put(p >> 11, 5) | green.Put((p >> 5) & 0x3F, 6) | blue.Put(p & 0x1F, 5));
        }
      XPutImage(x, native.id, *gc, image, 0, 0, rect.left - origin.left, rect.top - origin.top,
                static_cast<unsigned>(width), static_cast<unsigned>(height));
      XDestroyImage(image);
    }
    PutChildren(x, native, child, origin, gc, attributes);
  }
}

}  // namespace

void Follow(NativeWindow* native, window::Handle window) {
  ::Display* x = Shared().x;
  window::Rect client;
  if (!x || !native->id || !window::GetClientRect(window, &client)) return;
  const bool shown = window::IsVisible(window);
  if (client.Width() > 0 && client.Height() > 0 &&
      (client.Width() != native->width || client.Height() != native->height)) {
    native->width = client.Width();
    native->height = client.Height();
    XResizeWindow(x, native->id, static_cast<unsigned>(native->width), static_cast<unsigned>(native->height));
  }
  if (shown != native->mapped) {
    native->mapped = shown;
    if (shown)
      XMapWindow(x, native->id);
    else
      XUnmapWindow(x, native->id);
  }
  window::Rect origin;
  if (shown && window::GetScreenRect(window, &origin)) {
    GC gc = nullptr;
    XWindowAttributes attributes{};
    PutChildren(x, *native, window, origin, &gc, &attributes);
    if (gc) XFreeGC(x, gc);
  }
  XFlush(x);
}

void DestroyWindow(NativeWindow* native) {
  // A surface without an X window (every one of a headless run) never opens the connection.
  if (!native->id) return;
  ::Display* x = Shared().x;
  if (!x) return;
  {
    Pairs& pairs = Pairs::Get();
    std::lock_guard<std::mutex> guard(pairs.lock);
    pairs.windows.erase(native->id);
  }
  XDestroyWindow(x, native->id);
  XFreeColormap(x, native->colormap);
  XFlush(x);
  *native = NativeWindow{};
}

}  // namespace platform::egl::x11
