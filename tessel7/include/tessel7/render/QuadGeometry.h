// QuadGeometry.h - the quad that sprites of a size draw, reaching right and down from the node's
// origin as a triangle strip (top-left, bottom-left, top-right, bottom-right): its vertices, the red,
// green and blue of its vertex colours (the alphas are the drawing's), its corners, the world
// matrix it is drawn with and the arrays GL draws it from. All 16.16, but the texture coordinates of
// a picture in an atlas cell, which are mapped into the cell's page as floats. These are the quad's
// own drawing; the frame's batch (QuadBatch) draws quads together.
#pragma once

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/Size.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/render/QuadBatch.h"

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

// The client arrays every quad is drawn from, filled anew for each draw. GL reads client arrays when
// it draws; arrays that stay where they were cost the driver nothing to set up again, where arrays
// of each quad's own make it set up its vertex arrays anew (and allocate) for every quad it draws.
// UI thread only.
struct DrawArrays {
  int32_t vertices[12];
  int32_t colours[16];
  int32_t texCoords[8];
  float cellTexCoords[8];
};

inline DrawArrays& SharedDrawArrays() {
  static DrawArrays arrays;
  return arrays;
}

// Each fills its part of the shared arrays and points GL's array at it (texture coordinates: the
// current client unit's).
inline void PointVerticesAt(const int32_t (&vertices)[12]) {
  DrawArrays& arrays = SharedDrawArrays();
  std::copy(std::begin(vertices), std::end(vertices), arrays.vertices);
  glVertexPointer(3, GL_FIXED, 0, arrays.vertices);
}

// Every alpha `alpha`; returns the colours given, which a drawing may change and give GL again.
inline int32_t (&PointColoursAt(const int32_t (&colours)[16], int32_t alpha))[16] {
  DrawArrays& arrays = SharedDrawArrays();
  std::copy(std::begin(colours), std::end(colours), arrays.colours);
  for (int i = 0; i < 4; ++i) arrays.colours[4 * i + 3] = alpha;
  glColorPointer(4, GL_FIXED, 0, arrays.colours);
  return arrays.colours;
}

inline void PointTexCoordsAt(const int32_t (&texCoords)[8]) {
  DrawArrays& arrays = SharedDrawArrays();
  std::copy(std::begin(texCoords), std::end(texCoords), arrays.texCoords);
  glTexCoordPointer(2, GL_FIXED, 0, arrays.texCoords);
}

// The texture coordinates of a picture or a text, mapped into its cell when it lies in one.
void PointTexCoordsAt(const int32_t (&texCoords)[8], const AtlasCell* cell);

// The start of a quad's own drawing, within `bounds` in the scene's plane (null: anywhere): the quads
// waiting in the batch that it overlaps are drawn before it (QuadBatch::BeforeOwnDrawing).
inline void LoadWorldMatrix(const Matrix4& world, const QuadBatch::Box* bounds = nullptr) {
  QuadBatch::BeforeOwnDrawing(bounds);
  GLfixed matrix[16];
  ToGLMatrix(world, matrix);
  glLoadMatrixx(matrix);
}

}  // namespace tessel7::quad
