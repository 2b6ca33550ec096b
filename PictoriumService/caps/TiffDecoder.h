// TiffDecoder.h - TIFF through libtiff. Strips of 8-bit grey, RGB or palette pixels are read a
// scanline at a time; every other form (tiles, YCbCr, other depths) through libtiff's RGBA reader a
// band of strips or tiles at a time, when a strip or tile is within kMaxDecoderBytes. libtiff's
// errors come back as failures and are not printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "caps/KitRowDecoder.h"

namespace caps {

class TiffDecoder : public KitRowDecoder {
 public:
  TiffDecoder(const uint8_t* data, size_t size);
  ~TiffDecoder() override;
  TiffDecoder(const TiffDecoder&) = delete;
  TiffDecoder& operator=(const TiffDecoder&) = delete;

  KitResult ReadHeader(int* width, int* height) override;
  KitResult Start(int scale, int* width, int* height) override;
  KitResult Decode(PictureReducer* into, int64_t pixels) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace caps
