// StraightQuads.cpp - the drawing floors' quads.
#include "StraightQuads.h"

#include <cmath>

namespace {

// Draws single textured quads with fixed-point GL ES 1.1 calls. The constructor prepares the
// projection, corners and colours once. Begin must come before the Draw calls, since it sets the
// state they rely on, and At makes the matrix that places each quad.
constexpr GLfixed kOne = 0x10000;
// In the order of m_vertices: top-left, bottom-left, top-right, bottom-right.
constexpr GLfixed kTexCoords[8] = {0, 0, 0, kOne, kOne, 0, kOne, kOne};

// The screen's projection taken 256 times over (w = 256), each entry rounded from its exact value:
// plain 16.16 scales of 2 / 800 fall short and leave the last rows of the screen undrawn.
StraightQuads::Matrix ScreenProjection(int screenWidth, int screenHeight) {
  // For a height of 800, 2 / 800 becomes 41943.04 and is stored as 41943, off by about one part in
  // a million; without the factor of 256 it would be 163.84.
  constexpr double kTimes = 256 * 65536.0;
  const auto entry = [](double exact) { return static_cast<GLfixed>(std::llround(exact * kTimes)); };
  const GLfixed one = entry(1);
  // Columns come first, so the last four entries are the translation: x = 0 lands on the left edge
  // and y = 0 on the top. The common factor cancels in the division by w.
  return {entry(2.0 / screenWidth), 0, 0, 0, 0, entry(2.0 / screenHeight), 0, 0, 0, 0, -one, 0, -one, one, 0, one};
}

}  // namespace

StraightQuads::StraightQuads(int screenWidth, int screenHeight, int width, int height)
    : m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_projection(ScreenProjection(screenWidth, screenHeight)),
      m_vertices{0, 0, 0, 0, -height * kOne, 0, width * kOne, 0, 0, width * kOne, -height * kOne, 0} {
  // Every fourth entry is alpha, exactly 1.0; the colour channels are one step below it.
  for (int i = 0; i < 16; ++i) m_colours[i] = i % 4 == 3 ? kOne : 0xFFFF;
}

// y is negated because the scene's y grows upward: At(10, 20) translates by 655360 and -1310720,
// which is 10 and -20 in 16.16.
StraightQuads::Matrix StraightQuads::At(int x, int y) {
  return {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, x * kOne, -y * kOne, 0, kOne};
}

void StraightQuads::Begin(GLuint texture) const {
  glViewport(0, 0, m_screenWidth, m_screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixx(m_projection.data());
  // Left selected on purpose: Draw loads its matrix into whichever mode is current, and the
  // projection must survive.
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
