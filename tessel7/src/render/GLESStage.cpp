// GLESStage.cpp - the GL ES stage: EGL set-up and tear-down under the named mutex, the GL defaults,
// clearing and presenting frames, and the profiling overlay drawn with the built-in font.
#include "tessel7/render/GLESStage.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <atomic>
#include <vector>
#include <cstring>

#include "luart/fastheap.h"
#include "OverlayFont.h"
#include "platform/egl.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/WindowSpriteSnapshot.h"

namespace tessel7 {
namespace {

// Initialize and the destructor lock the mutex of this name around their EGL work, so one stage's
// set-up does not run into another's tear-down.
constexpr char16_t kMutexName[] = u"##ooOrvantaMovieMutexoo##";
constexpr char16_t kSourceFile[] = u".\\src\\GLESStage.cpp";
// With the starting wait of 10000 milliseconds the destructor can spend ten times that, 100
// seconds, before it goes on without the lock.
constexpr int kTearDownTries = 10;
// One wait shared by all stages. It is atomic because SetMutexWait may run on one thread while
// another reads it, and each try of the destructor reads it afresh.
std::atomic<uint32_t> g_mutexWait{10000};

// 5-6-5 colour, a 16-bit depth buffer, a window surface, no multisampling.
constexpr EGLint kConfigAttributes[] = {
    EGL_RED_SIZE,      5,  EGL_GREEN_SIZE,   6,
    EGL_BLUE_SIZE,     5,  EGL_ALPHA_SIZE,   EGL_DONT_CARE,
    EGL_DEPTH_SIZE,    16, EGL_STENCIL_SIZE, EGL_DONT_CARE,
    EGL_SURFACE_TYPE,  EGL_WINDOW_BIT,     EGL_SAMPLES, 0,
    EGL_SAMPLE_BUFFERS, 0, EGL_NONE,         EGL_NONE};
constexpr EGLint kMaxConfigs = 10;

// The overlay: a 480 x 640 viewport showing 640 x 480 units, the line's top at 280, from x = 4.
constexpr int kOverlayLineLength = 256;
constexpr int32_t kOverlayTop = 280;
constexpr int32_t kOverlayLeft = 4;

void AssertFalse(int line) { Debug::AssertFailure(u"false", kSourceFile, line); }

// A word of the built-in font's data.
uint32_t FontWord(size_t index) {
  // The index counts 32-bit words, so index 3 reads bytes 12 to 15. The copy avoids reading a byte
  // array through a pointer that may not be aligned for a word.
  uint32_t word;
  std::memcpy(&word, g_OverlayFont + index * 4, 4);
  return word;
}

float FontFloat(size_t index) {
  const uint32_t word = FontWord(index);
  float value;
  std::memcpy(&value, &word, 4);
  return value;
}

GLfixed Fixed(int32_t value) { return ostrim::fixed::FromInt(value).raw(); }
GLfixed Fixed(float value) { return ostrim::FixedFromFloat(value).raw(); }

}  // namespace

// Owned through m_pFont and filled by BuildOverlayFont. It does not delete its GL texture by
// itself, which is why DeleteOverlayFont handles the texture before dropping it.
struct GLESStage::OverlayFont {
  struct Glyph {
    int32_t width = 0;  // in pixels
    int32_t height = 0;
    float left = 0, top = 0, right = 0, bottom = 0;  // texture coordinates
  };
  GLuint texture = 0;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
  // A code's glyph sits at index code - first. The font must hold '?', since Of falls back to it
  // and would otherwise index outside the vector.
  uint32_t first = 0;
  uint32_t last = 0;
  std::vector<Glyph> glyphs;  // one per code from first to last

  // The glyph of a code; codes the font lacks show as '?'.
  const Glyph& Of(char16_t code) const { return glyphs[(code >= first && code <= last ? code : u'?') - first]; }
};

GLESStage::GLESStage()
    : m_bMultisampling(false), m_Display(nullptr), m_Surface(nullptr), m_Context(nullptr), m_bSetUp(false) {}

// The EGL handles, the font and m_bSetUp are not shared with the copy, or both destructors would
// close the same display. The copy needs its own Initialize.
GLESStage::GLESStage(const GLESStage& other)
    : Stage(other),
      m_bMultisampling(other.m_bMultisampling),
      m_Display(nullptr),
      m_Surface(nullptr),
      m_Context(nullptr),
      m_AdditionMessage(other.m_AdditionMessage),
      m_bSetUp(false) {}

// Carries over settings only; this stage keeps its own EGL objects and its own m_bSetUp, so its
// destructor still closes what it opened.
GLESStage& GLESStage::operator=(const GLESStage& other) {
  Stage::operator=(other);
  m_bMultisampling = other.m_bMultisampling;
  m_AdditionMessage = other.m_AdditionMessage;
  return *this;
}

GLESStage::~GLESStage() {
  // The font goes first, as its texture can be deleted only while the context is current, and
  // CloseEGL ends that.
  DeleteOverlayFont();
  if (!m_bSetUp) return;
  platform::NamedMutex mutex(kMutexName);
  bool owned = false;
  for (int attempt = 1; attempt <= kTearDownTries && !owned; ++attempt) {
    owned = mutex.Lock(g_mutexWait) != platform::WaitResult::Timeout;
    if (!owned) Debug::Trace("[tessel7] WaitForSingleObject failed, GLESStage::~GLESStage, retry = %d\n", attempt);
  }
  WindowSpriteSnapshot::Delete();
  CloseEGL();
  if (owned) mutex.Unlock();
}

void GLESStage::SetMutexWait(uint32_t milliseconds) { g_mutexWait = milliseconds; }

// Takes the lock, then leaves the real work to OpenEGL. A timeout returns before m_bSetUp is set,
// so a stage that never got further has nothing for its destructor to close.
bool GLESStage::Initialize(platform::window::Handle window, bool profiling) {
  platform::NamedMutex mutex(kMutexName);
  if (!mutex.Valid()) {
    Debug::AssertFailure(u"hMutex != 0", kSourceFile, __LINE__);
  } else if (mutex.Lock(g_mutexWait) == platform::WaitResult::Timeout) {
    Debug::Trace("[tessel7] WaitForSingleObject failed, GLESStage::Initialize\n");
    AssertFalse(__LINE__);
    return false;
  }
  // Set before the outcome is known: OpenEGL returns at its first failure without undoing earlier
  // steps, so the destructor must run CloseEGL after a half-done set-up too.
  m_bSetUp = true;
  const bool result = OpenEGL(window, profiling);
  if (mutex.Valid()) mutex.Unlock();
  return result;
}

// Everything of Initialize that runs under the mutex.
bool GLESStage::OpenEGL(platform::window::Handle window, bool profiling) {
  namespace egl = platform::egl;
  if (!Stage::Initialize(window, profiling)) {
    Debug::Trace("[tessel7] Stage::Initialize failed\n");
    return false;
  }
  WindowSpriteSnapshot::Rebuild();

  m_Display = egl::GetDisplay(window);
  if (!m_Display) {
    Debug::Trace("[tessel7] eglGetDisplay failed - eglGetError Returned: 0x%04X\n", unsigned(egl::GetError()));
    AssertFalse(__LINE__);
    return false;
  }
  if (!eglInitialize(m_Display, nullptr, nullptr)) {
    Debug::Trace("[tessel7] eglInitialize failed: %d - eglGetError Returned: 0x%04X\n", 0, unsigned(egl::GetError()));
    AssertFalse(__LINE__);
    return false;
  }
  EGLConfig configs[kMaxConfigs] = {};
  EGLint matches = 0;
  const bool chosen = egl::ChooseConfig(m_Display, kConfigAttributes, configs, kMaxConfigs, &matches);
  // EGL may report success and still find nothing, so the count is tested as well before
  // configs[0] is used.
  if (!chosen || matches < 1) {
    Debug::Trace("[tessel7] eglChooseConfig failed: %d (Without multisampling) - eglGetError Returned: 0x%04X",
                 int(chosen), unsigned(egl::GetError()));
    AssertFalse(__LINE__);
    return false;
  }
  m_bMultisampling = false;
  Debug::Trace("[tessel7] eglChooseConfig OK: matching number is %d (Without multisampling)", int(matches));

  m_Surface = egl::CreateWindowSurface(m_Display, configs[0], window, nullptr);
  EGLint error = egl::GetError();
  if (error != EGL_SUCCESS || !m_Surface) {
    Debug::Trace("[tessel7] eglCreateWindowSurface failed - eglGetError Returned: 0x%04X\n", unsigned(error));
    AssertFalse(__LINE__);
    return false;
  }
  m_Context = eglCreateContext(m_Display, configs[0], EGL_NO_CONTEXT, nullptr);
  error = egl::GetError();
  if (error != EGL_SUCCESS || !m_Context) {
    Debug::Trace("[tessel7] eglCreateContext failed - eglGetError Returned: 0x%04X\n", unsigned(error));
    AssertFalse(__LINE__);
    return false;
  }
  // GL calls act on the context current in the calling thread, so the defaults and the font's
  // texture must come after this.
  const EGLBoolean current = eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context);
  error = egl::GetError();
  if (error != EGL_SUCCESS) {
    Debug::Trace("[tessel7] eglMakeCurrent failed: %d - eglGetError Returned: 0x%04X\n", int(current),
                 unsigned(error));
    AssertFalse(__LINE__);
    return false;
  }

  using SwapInterval = EGLBoolean (*)(EGLDisplay, EGLint);
  // Looked up at run time, so a library without the function still works. An interval of 0 lets a
  // swap go ahead without waiting for the display's refresh, and a failure here is only traced.
  if (const auto swapInterval = reinterpret_cast<SwapInterval>(egl::LibraryEntry("eglSwapInterval"))) {
    if (swapInterval(m_Display, 0))
      Debug::Trace("[tessel7] eglSwapInterval OK\n");
    else
      Debug::Trace("[tessel7] eglSwapInterval failed - eglGetError Returned: 0x%04X\n", unsigned(egl::GetError()));
  } else {
    Debug::Trace("[tessel7] eglSwapInterval not found\n");
  }

  glClearColor(0, 0, 0, 0);
  glFrontFace(GL_CCW);
  glEnable(GL_DITHER);
  glShadeModel(GL_SMOOTH);
  if (m_bMultisampling)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
  glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  // Left on for good: DrawOverlayLine sets the vertex pointer but does not enable the array
  // itself.
  glEnableClientState(GL_VERTEX_ARRAY);

  if (profiling) BuildOverlayFont();
  return true;
}

// The calling thread lets go of the context only when it is this stage's own, so another stage's
// context current here stays current.
void GLESStage::CloseEGL() {
  if (!m_Display) return;
  if (m_Context && eglGetCurrentContext() == m_Context)
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_Surface) platform::egl::DestroySurface(m_Display, m_Surface);
  if (m_Context) eglDestroyContext(m_Display, m_Context);
  platform::egl::Terminate(m_Display);
  // Cleared so that a second call returns at the top.
  m_Display = m_Surface = m_Context = nullptr;
}

// Gives the same context a new window surface, so textures and other GL objects live on. The old
// surface stays until the new one is current; a failure before that returns false and leaves
// m_Surface as it was.
bool GLESStage::RecreateSurface() {
  namespace egl = platform::egl;
  if (!m_Context) return false;
  // The context's own config, found again by its id.
  EGLint configId = 0;
  eglQueryContext(m_Display, m_Context, EGL_CONFIG_ID, &configId);
  // With a config id in the list EGL ignores the other attributes, so at most one config can
  // match.
  const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint matches = 0;
  if (!eglChooseConfig(m_Display, byId, &config, 1, &matches) || matches < 1) {
    Debug::Trace("[tessel7] eglChooseConfig failed for the new surface - eglGetError Returned: 0x%04X\n",
                 unsigned(eglGetError()));
    return false;
  }
  EGLSurface surface = egl::CreateWindowSurface(m_Display, config, m_hWnd, nullptr);
  if (!surface) {
    Debug::Trace("[tessel7] eglCreateWindowSurface failed - eglGetError Returned: 0x%04X\n", unsigned(egl::GetError()));
    return false;
  }
  if (!eglMakeCurrent(m_Display, surface, surface, m_Context)) {
    Debug::Trace("[tessel7] eglMakeCurrent failed: 0 - eglGetError Returned: 0x%04X\n", unsigned(eglGetError()));
    egl::DestroySurface(m_Display, surface);
    return false;
  }
  // Only now is the old surface out of use, as the context has been moved to the new one.
  egl::DestroySurface(m_Display, m_Surface);
  m_Surface = surface;
  WindowSpriteSnapshot::Rebuild();
  return true;
}

bool GLESStage::BeginScene(RenderContext* context) {
  if (!context) {
    Debug::AssertFailure(u"pRenderContext != 0", kSourceFile, __LINE__);
    return false;
  }
  if (!m_Context) return false;
  // The frame swapped last is drawn over from here.
  platform::egl::BeginFrame(m_Display, m_Surface);
  CGLESStateMachine::Instance().Reset();
  // glClear is limited by the scissor box, so a test left on by the last frame would clear only
  // part of the surface.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

bool GLESStage::EndScene() {
  Stage::EndScene();
  if (!m_Context) return false;
  if (m_bProfiling && m_pProfile) {
    constexpr double kMegabyte = 1048576.0;
    char16_t line[kOverlayLineLength];
    // VM is the used part, total less available, while RAM is what is still free. 157286400 bytes
    // show as 150.00M.
    platform::Format(line, kOverlayLineLength, u"FPS: %.02f  VM: %.02fM  RAM: %.02fM  SHM: %.02fM %s",
                     double(m_pProfile->framesPerSecond),
                     double(m_pProfile->totalVirtual - m_pProfile->availableVirtual) / kMegabyte,
                     double(m_pProfile->availablePhysical) / kMegabyte, double(GetTotalMemoryAllocate()) / kMegabyte,
                     m_AdditionMessage.CStr());
    if (m_pFont) DrawOverlayLine(line);
  }
  glFlush();
  // Done before the swap, while the finished frame is still in the back buffer; EGL does not
  // promise to keep its content afterwards.
  RefreshWindowSpriteSnapshot(m_Display, m_Surface);
  platform::egl::SwapBuffers(m_Display, m_Surface);
  return true;
}

void GLESStage::SetAdditionMessage(Bstrlib::BString message) { m_AdditionMessage = message; }

// Unpacks the font's data: texture size and code range in words 1 to 4, six words a glyph from
// word 6, then the texels. It needs a current context and sets m_pFont last, once the texture is
// filled.
void GLESStage::BuildOverlayFont() {
  auto font = std::make_unique<OverlayFont>();
  font->textureWidth = int32_t(FontWord(1));
  font->textureHeight = int32_t(FontWord(2));
  font->first = FontWord(3);
  font->last = FontWord(4);
  constexpr size_t kHeaderWords = 6, kGlyphWords = 6;
  for (uint32_t code = font->first; code <= font->last; ++code) {
    // For a font starting at code 32, code 65 begins at word 6 + 33 * 6 = 204, and its left edge
    // is word 206.
    const size_t at = kHeaderWords + (code - font->first) * kGlyphWords;
    OverlayFont::Glyph glyph;
    glyph.left = FontFloat(at + 2);
    glyph.top = FontFloat(at + 3);
    glyph.right = FontFloat(at + 4);
    glyph.bottom = FontFloat(at + 5);
    // Texture coordinates run from 0 to 1: 0.25 to 0.5 in a texture 256 wide is a glyph of 64
    // pixels. The cast drops any fraction.
    glyph.width = int32_t((glyph.right - glyph.left) * float(font->textureWidth));
    glyph.height = int32_t((glyph.bottom - glyph.top) * float(font->textureHeight));
    font->glyphs.push_back(glyph);
  }
  // The factor 4 turns words into bytes: 95 glyphs put the texels at byte (6 + 570) * 4 = 2304.
  const unsigned char* texels = g_OverlayFont + (kHeaderWords + font->glyphs.size() * kGlyphWords) * 4;

  glGenTextures(1, &font->texture);
  CGLESStateMachine::Instance().glBindTexture(GL_TEXTURE_2D, font->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, font->textureWidth, font->textureHeight, 0, GL_LUMINANCE_ALPHA,
               GL_UNSIGNED_BYTE, texels);
  SetBoundTextureSampling(GL_CLAMP_TO_EDGE);
  m_pFont = std::move(font);
}

// The font's texture is deleted at once while this stage's context is current (it is the only
// context the name belongs to); otherwise the context takes it along when it is destroyed.
void GLESStage::DeleteOverlayFont() {
  if (!m_pFont) return;
  if (m_pFont->texture && m_Context && eglGetCurrentContext() == m_Context) glDeleteTextures(1, &m_pFont->texture);
  m_pFont.reset();
}

// Draws one quad for each character and moves x on by the glyph's width. The caller makes sure
// that m_pFont is set.
void GLESStage::DrawOverlayLine(const char16_t* line) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  glViewport(0, 0, 480, 640);
  cache.glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is 480 and top 0, so y grows downwards and a glyph's bottom is its top plus its height.
  // One unit is 0.75 pixels wide and 1.33 high in this viewport.
  glOrthox(0, Fixed(640), Fixed(480), 0, Fixed(-1), Fixed(1));
  cache.glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  cache.glCullFace(false, -1);
  cache.glDepthFunc(false, -1);
  cache.glEnableBlend(false, -1, -1);
  cache.glEnableTextureCoordinateArray(true, 0);
  cache.glEnableColorArray(false);
  glColor4x(Fixed(1), Fixed(1), Fixed(1), Fixed(1));
  cache.glBindTexture(GL_TEXTURE_2D, m_pFont->texture);
  cache.glEnableTexture(true, 0);

  int32_t x = kOverlayLeft;
  for (const char16_t* c = line; *c; ++c) {
    const OverlayFont::Glyph& glyph = m_pFont->Of(*c);
    const GLfixed left = Fixed(x), right = Fixed(x + glyph.width);
    const GLfixed top = Fixed(kOverlayTop), bottom = Fixed(kOverlayTop + glyph.height);
    // Left pair first, then the right pair, as a triangle strip needs; the texture coordinates
    // below keep the same corner order.
    const GLfixed vertices[] = {left, bottom, 0, left, top, 0, right, bottom, 0, right, top, 0};
    const GLfixed u0 = Fixed(glyph.left), u1 = Fixed(glyph.right);
    const GLfixed v0 = Fixed(glyph.top), v1 = Fixed(glyph.bottom);
    const GLfixed coordinates[] = {u0, v1, u0, v0, u1, v1, u1, v0};
    glVertexPointer(3, GL_FIXED, 0, vertices);
    glTexCoordPointer(2, GL_FIXED, 0, coordinates);
    // Straight to GL: the overlay's own draws are not the frame's (the player's profile counts those).
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    x += glyph.width;
  }
}

}  // namespace tessel7
