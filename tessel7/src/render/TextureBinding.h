// TextureBinding.h - the texture binds of the texture uploads, kept in one place: texturing on for
// unit 0 with the texture bound, and the unbinding after a failed upload. Both go through the GL
// state cache like every other state change.
#pragma once

#include <GLES/gl.h>

#include "tessel7/CGLESStateMachine.h"

namespace tessel7 {

inline void BindTextureForUpload(GLuint name) {
  CGLESStateMachine& state = CGLESStateMachine::Instance();
  state.glEnableTexture(true, 0);
  state.glBindTexture(GL_TEXTURE_2D, name);
}

inline void UnbindTexture() { CGLESStateMachine::Instance().glBindTexture(GL_TEXTURE_2D, 0); }

}  // namespace tessel7
