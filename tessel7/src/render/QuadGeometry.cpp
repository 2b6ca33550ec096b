// QuadGeometry.cpp - the quad's texture coordinates mapped into an atlas cell: the one part of the
// quad's drawing that knows the atlas page, kept here so that the quad's header does not.
#include "tessel7/render/QuadGeometry.h"

#include "AtlasPage.h"

namespace tessel7::quad {

void PointTexCoordsAt(const int32_t (&texCoords)[8], const AtlasCell* cell) {
  if (cell == nullptr) return PointTexCoordsAt(texCoords);
  DrawArrays& arrays = SharedDrawArrays();
  for (int i = 0; i < 8; i += 2) {
    arrays.cellTexCoords[i] = cell->S(texCoords[i]);
    arrays.cellTexCoords[i + 1] = cell->T(texCoords[i + 1]);
  }
  glTexCoordPointer(2, GL_FLOAT, 0, arrays.cellTexCoords);
}

}  // namespace tessel7::quad
