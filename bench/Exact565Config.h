// Exact565Config.h - the EGL config the start-up floors draw on: the first of exactly 5-6-5 with a
// 16-bit depth buffer for a pbuffer, as the player picks it (EGL lists deeper configs first).
#pragma once

#include <EGL/egl.h>

inline EGLConfig ChooseExact565Config(EGLDisplay display) {
  const EGLint attributes[] = {EGL_RED_SIZE,   5,  EGL_GREEN_SIZE,   6,               EGL_BLUE_SIZE, 5,
                               EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig configs[64];
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, configs, 64, &count)) return nullptr;
  for (EGLint i = 0; i < count; ++i) {
    EGLint r = 0, g = 0, b = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
    if (r == 5 && g == 6 && b == 5) return configs[i];
  }
  return nullptr;
}
