// StraightQuads.h - textured quads drawn straight with GL, as the drawing floors draw them, with
// nothing of the engine around them: the screen's orthographic projection worked out here (x right,
// y up, the origin at the top-left corner, its entries rounded as the 2D camera rounds them), blending
// by source alpha, the texture modulated by opaque white, each quad under its own translation.
#pragma once

#include <GLES/gl.h>

#include <array>

class StraightQuads {
 public:
  using Matrix = std::array<GLfixed, 16>;

  // Quads of width x height pixels on a screen of the given size.
  StraightQuads(int screenWidth, int screenHeight, int width, int height);

  // The translation that puts a quad's top-left corner x, y pixels from the screen's top-left.
  static Matrix At(int x, int y);
  // Sets the viewport, the projection and every state the quads are drawn with, the texture bound:
  // all of it each time, as anything may have changed it since.
  void Begin(GLuint texture) const;
  // One quad: its matrix loaded, its arrays given and its strip drawn.
  void Draw(const Matrix& matrix) const;

 private:
  int m_screenWidth;
  int m_screenHeight;
  Matrix m_projection;
  GLfixed m_vertices[12];
  GLfixed m_colours[16];
};
