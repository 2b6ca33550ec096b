// QuadGeometry.h - the quad that sprites of a size draw, reaching right and down from the node's
// origin as a triangle strip (top-left, bottom-left, top-right, bottom-right): its vertices, the red,
// green and blue of its vertex colours (the alphas are the drawing's), its corners and the world
// matrix it is drawn with. All 16.16.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "tessel7/Color.h"
#include "tessel7/MatrixOps.h"
#include "tessel7/Size.h"
#include "tessel7/Vector3.h"

namespace tessel7::quad {

inline void SetVertices(const Size& size, int32_t (&vertices)[12]) {
  const int32_t w = size.width.raw();
  const int32_t h = (-size.height).raw();
  const int32_t corners[12] = {0, 0, 0, 0, h, 0, w, 0, 0, w, h, 0};
  for (int i = 0; i < 12; ++i) vertices[i] = corners[i];
}

// 255 gives 0xFFFF.
inline void SetColours(const Color& color, int32_t (&colours)[16]) {
  for (int i = 0; i < 4; ++i) {
    colours[4 * i] = color.r * 257;
    colours[4 * i + 1] = color.g * 257;
    colours[4 * i + 2] = color.b * 257;
  }
}

inline void GetCorners(const int32_t (&vertices)[12], Vector3 corners[4]) {
  for (int i = 0; i < 4; ++i) corners[i] = Vector3(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
}

inline void LoadWorldMatrix(const Matrix4& world) {
  GLfixed matrix[16];
  ToGLMatrix(world, matrix);
  glLoadMatrixx(matrix);
}

}  // namespace tessel7::quad
