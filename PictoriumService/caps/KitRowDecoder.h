// KitRowDecoder.h - a decoder of one picture that the kit drives row by row: it reads the size from
// the header alone, then decodes rows (at a reduced scale where the format allows, as JPEG does)
// into a PictureReducer, a band at a time. The decoders of the formats other than JPEG never hold
// the whole picture where their library decodes rows (PNG, TIFF); FreeImage decodes GIF, BMP and
// WBMP pictures whole, within the kit's pixel bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "caps/KitResult.h"

namespace caps {

class PictureReducer;

class KitRowDecoder {
 public:
  virtual ~KitRowDecoder() = default;

  // The decoder of a picture file's bytes in one of the kit's formats, null for another format. The
  // bytes stay their owner's and must outlive the decoder.
  static std::unique_ptr<KitRowDecoder> For(int format, const uint8_t* data, size_t size);

  // Reads the picture's size from its header; nothing is decoded, and nothing of the picture's
  // size allocated.
  virtual KitResult ReadHeader(int* width, int* height) = 0;
  // After ReadHeader: gets ready to decode at 1/scale of the size (the formats that cannot scale
  // take 1); the size its rows come at.
  virtual KitResult Start(int scale, int* width, int* height) = 0;
  // Decodes further rows, about `pixels` pixels' worth and at least one row, into the reducer
  // (started with the size Start gave): CERR_OK while rows remain, CRES_TASK_COMPLETE once the
  // last row is in, else a failure.
  virtual KitResult Decode(PictureReducer* into, int64_t pixels) = 0;
};

}  // namespace caps
