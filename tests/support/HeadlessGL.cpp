// HeadlessGL.cpp - a headless GL ES 1.1 context made through the platform's EGL adapter.
#include "support/HeadlessGL.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/egl.h"

namespace t7test {
namespace {

// Brings up a GL ES context on a window, its own hidden one or the caller's, and reads drawn
// pixels back for tests. Both constructors end in Open, which fills the display, surface and
// context in the order EGL needs. Close undoes them in reverse, for the destructor and for an Open
// that failed halfway. Reading needs this object's context current on the calling thread.
constexpr char16_t kClassName[] = u"t7test.HeadlessGL";

// The attribute list the stage asks with.
constexpr EGLint kConfigAttributes[] = {
    EGL_RED_SIZE,     5, EGL_GREEN_SIZE,   6,              EGL_BLUE_SIZE, 5,           EGL_ALPHA_SIZE,     EGL_DONT_CARE,
    EGL_DEPTH_SIZE,   16, EGL_STENCIL_SIZE, EGL_DONT_CARE,  EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_SAMPLES, 0,
    EGL_SAMPLE_BUFFERS, 0, EGL_NONE,        EGL_NONE};

platform::window::Handle MakeHiddenWindow(int32_t width, int32_t height) {
  // The class is registered once per process, at the first call; a false result is kept, so each
  // later call throws as well.
  static const bool registered = [] {
    platform::window::ClassInfo info;
    info.name = kClassName;
    info.procedure = platform::window::DefaultProcedure;
    return platform::window::RegisterClass(info);
  }();
  if (!registered) throw std::runtime_error("HeadlessGL: window class not registered");
  platform::window::Handle window =
      platform::window::Create(kClassName, u"HeadlessGL", 0, 0, 0, width, height, nullptr, nullptr);
  if (!window) throw std::runtime_error("HeadlessGL: window not made");
  return window;
}

// Must follow the failing step directly: it reads the pending EGL error, which another EGL call
// would replace.
[[noreturn]] void Throw(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(platform::egl::GetError()));
  throw std::runtime_error(std::string("HeadlessGL: ") + step + " failed, EGL error " + code);
}

}  // namespace

HeadlessGL::HeadlessGL(int32_t width, int32_t height)
    : m_window(MakeHiddenWindow(width, height)), m_ownsWindow(true) {
  Open();
}

// m_ownsWindow keeps its default of false, so Close leaves the caller's window alone.
HeadlessGL::HeadlessGL(platform::window::Handle window) : m_window(window) { Open(); }

HeadlessGL::~HeadlessGL() { Close(); }

// A constructor that throws gets no destructor call, so the catch releases whatever was already
// made before passing the exception on.
void HeadlessGL::Open() {
  try {
    platform::window::Rect client;
    if (!platform::window::GetClientRect(m_window, &client)) throw std::runtime_error("HeadlessGL: no window");
    m_width = client.Width();
    m_height = client.Height();

    m_display = platform::egl::GetDisplay(m_window);
    if (!m_display) Throw("GetDisplay");
    if (!eglInitialize(m_display, nullptr, nullptr)) Throw("eglInitialize");
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call may succeed and still match no config, hence the check of count.
    if (!platform::egl::ChooseConfig(m_display, kConfigAttributes, &config, 1, &count) || count < 1)
      Throw("ChooseConfig");
    m_surface = platform::egl::CreateWindowSurface(m_display, config, m_window, nullptr);
    if (!m_surface) Throw("CreateWindowSurface");
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
    if (!m_context) Throw("eglCreateContext");
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) Throw("eglMakeCurrent");
  } catch (...) {
    Close();
    throw;
  }
}

// Copes with a half-made context, since each handle is tested before its release. The window goes
// last because the surface was made on it.
void HeadlessGL::Close() {
  if (m_display) {
    // Unbinds only when this context is the current one, so another that was made current since
    // stays bound.
    if (eglGetCurrentContext() == m_context) eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_surface) platform::egl::DestroySurface(m_display, m_surface);
    if (m_context) eglDestroyContext(m_display, m_context);
    platform::egl::Terminate(m_display);
  }
  m_display = m_surface = m_context = nullptr;
  if (m_ownsWindow && m_window) platform::window::Destroy(m_window);
  m_window = nullptr;
}

void HeadlessGL::MakeCurrent() const { eglMakeCurrent(m_display, m_surface, m_surface, m_context); }

std::vector<HeadlessGL::Pixel> HeadlessGL::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height) const {
  std::vector<Pixel> bottomUp(size_t(width) * size_t(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts rows from the bottom: in a frame 32 high, y = 0 with height 1 reads GL row 31.
  glReadPixels(x, m_height - (y + height), width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<Pixel> topDown(bottomUp.size());
  // Turns the rows over: with height 3, row 0 is copied from row 2 of what GL gave.
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(&topDown[size_t(row) * size_t(width)], &bottomUp[size_t(height - 1 - row) * size_t(width)],
                size_t(width) * sizeof(Pixel));
  return topDown;
}

HeadlessGL::Pixel HeadlessGL::PixelAt(int32_t x, int32_t y) const { return ReadPixels(x, y, 1, 1)[0]; }

// Channels widen to int before subtracting, so differences may be negative. With tolerance 8, 255
// against 247 passes and 255 against 246 does not.
bool HeadlessGL::Near(const Pixel& a, const Pixel& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// The casts to int matter: a uint8_t would be streamed as a character.
void PrintTo(const HeadlessGL::Pixel& pixel, std::ostream* out) {
  *out << "rgba(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a) << ")";
}

}  // namespace t7test
