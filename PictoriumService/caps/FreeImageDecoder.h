// FreeImageDecoder.h - GIF, BMP and WBMP pictures through FreeImage, told the format, which decodes
// them whole: the size comes from the header read here (a GIF's first frame, a BMP's header, a
// WBMP's), the load only follows once the header shows a form FreeImage's loader takes (a BMP's
// depth, compression and palette), the size is within the kit's pixel bound, the bitmap FreeImage
// makes of it (at the picture's own depth) within kMaxDecoderBytes, and, for a BMP stored without
// compression, once the file holds all its rows. The rows then go to the reducer one by one.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

#include "caps/KitMemory.h"
#include "caps/KitRowDecoder.h"

namespace caps {

class FreeImageDecoder : public KitRowDecoder {
 public:
  // `format` is kFormatGif, kFormatBmp or kFormatWbmp.
  FreeImageDecoder(int format, const uint8_t* data, size_t size);
  ~FreeImageDecoder() override;
  FreeImageDecoder(const FreeImageDecoder&) = delete;
  FreeImageDecoder& operator=(const FreeImageDecoder&) = delete;

  KitResult ReadHeader(int* width, int* height) override;
  KitResult Start(int scale, int* width, int* height) override;
  KitResult Decode(PictureReducer* into, int64_t pixels) override;

 private:
  int m_format;
  const uint8_t* m_data;
  size_t m_size;
  int m_width = 0, m_height = 0;
  int m_bits = 8;  // the depth FreeImage decodes the picture at
  FIBITMAP* m_bitmap = nullptr;
  int m_row = 0;
  KitVector<uint8_t> m_rgb;
};

}  // namespace caps
