// StraightQuads.cpp - the drawing floors' quads.
#include "StraightQuads.h"

namespace {

constexpr GLfixed kOne = 0x10000;
constexpr GLfixed kTexCoords[8] = {0, 0, 0, kOne, kOne, 0, kOne, kOne};

}  // namespace

StraightQuads::StraightQuads(int screenWidth, int screenHeight, int width, int height)
    : m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_projection{2 * kOne / screenWidth, 0, 0, 0, 0, 2 * kOne / screenHeight, 0, 0, 0, 0, -kOne, 0, -kOne, kOne, 0, kOne},
      m_vertices{0, 0, 0, 0, -height * kOne, 0, width * kOne, 0, 0, width * kOne, -height * kOne, 0} {
  for (int i = 0; i < 16; ++i) m_colours[i] = i % 4 == 3 ? kOne : 0xFFFF;
}

StraightQuads::Matrix StraightQuads::At(int x, int y) {
  return {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, x * kOne, -y * kOne, 0, kOne};
}

void StraightQuads::Begin(GLuint texture) const {
  glViewport(0, 0, m_screenWidth, m_screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixx(m_projection.data());
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void StraightQuads::Draw(const Matrix& matrix) const {
  glLoadMatrixx(matrix.data());
  glVertexPointer(3, GL_FIXED, 0, m_vertices);
  glColorPointer(4, GL_FIXED, 0, m_colours);
  glTexCoordPointer(2, GL_FIXED, 0, kTexCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
