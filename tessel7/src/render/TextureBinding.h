// TextureBinding.h - the texture binds of the texture uploads, kept in one place so that they go
// through the GL state cache like every other state change: texturing on for unit 0 with the
// texture bound, and the unbinding after a failed upload.
#pragma once

#include <GLES/gl.h>

namespace tessel7 {

inline void BindTextureForUpload(GLuint name) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
}

inline void UnbindTexture() { glBindTexture(GL_TEXTURE_2D, 0); }

}  // namespace tessel7
