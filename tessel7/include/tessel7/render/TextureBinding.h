// TextureBinding.h - the texture binds of the drawing and of the texture uploads, kept in one place:
// the clearing of errors left by earlier GL work before a call whose error is checked, a bind checked
// for GL's error (with nothing left bound when GL refuses it), texturing on for unit 0 with the
// texture bound for an upload, the sampling set after an upload, and the unbinding after a failed
// upload. Binds go through the GL state
// cache like every other state change. UI thread only.
#pragma once

#include <GLES/gl.h>

#include "tessel7/foundation/Debug.h"
#include "tessel7/render/CGLESStateMachine.h"

namespace tessel7 {

// An error left by earlier GL work is not the next call's: the errors GL holds (at most one of each
// kind) are read away.
inline void ClearGLErrors() {
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Binds the texture to GL_TEXTURE_2D. A bind that reaches GL (the state cache drops the bind of the
// texture bound already) is checked: when GL refuses it, it is traced, 0 is bound, and the answer is
// false.
inline bool BindTextureChecked(GLuint name) {
  CGLESStateMachine& state = CGLESStateMachine::Instance();
  if (state.IsTextureBound(name)) return true;
  ClearGLErrors();
  state.glBindTexture(GL_TEXTURE_2D, name);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    Debug::Trace(u"[Orvanta][Error] glBindTexture failed. Err:%X\n", static_cast<unsigned>(error));
    state.glBindTexture(GL_TEXTURE_2D, 0);
    return false;
  }
  return true;
}

inline void BindTextureForUpload(GLuint name) {
  CGLESStateMachine& state = CGLESStateMachine::Instance();
  state.glEnableTexture(true, 0);
  state.glBindTexture(GL_TEXTURE_2D, name);
}

// The sampling of the texture bound to GL_TEXTURE_2D, set after its upload: linear magnification,
// `minification` (linear unless mipmapped), and `wrap` on both axes.
inline void SetBoundTextureSampling(GLint wrap, GLint minification = GL_LINEAR) {
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

inline void UnbindTexture() { CGLESStateMachine::Instance().glBindTexture(GL_TEXTURE_2D, 0); }

}  // namespace tessel7
