// bare-egl-frame: the least a program drawing with GL ES 1.1 does to show one frame, the floor of
// the player's start-up (bench/startup_bench.cpp): Mesa's surfaceless EGL display, a 5-6-5 config
// with a 16-bit depth buffer, a 480 x 800 pbuffer and a context, one clear and one swap, then all of
// it taken down again. It says "bare-egl-frame: 1 frame" on standard output once the frame is
// swapped. Exits 0 when every step went through, else 1 (the step is named on stderr).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>

#include "Exact565Config.h"

namespace {

int Fail(const char* step) {
  std::fprintf(stderr, "bare-egl-frame: %s failed (EGL error 0x%04X)\n", step, unsigned(eglGetError()));
  return 1;
}

}  // namespace

int main() {
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return Fail("eglInitialize");
  EGLConfig config = ChooseExact565Config(display);
  if (!config) return Fail("eglChooseConfig");
  const EGLint size[] = {EGL_WIDTH, 480, EGL_HEIGHT, 800, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, size);
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT) return Fail("surface or context");
  if (!eglMakeCurrent(display, surface, surface, context)) return Fail("eglMakeCurrent");
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  const bool swapped = eglSwapBuffers(display, surface);
  if (swapped) std::puts("bare-egl-frame: 1 frame");
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  eglDestroySurface(display, surface);
  eglTerminate(display);
  return swapped ? 0 : Fail("eglSwapBuffers");
}
