// JpegCodec.h - JPEG through libjpeg-turbo: a row decoder that reads the header, then scanlines at
// a DCT scale (1/1, 1/2, 1/4 or 1/8), and an encoder to memory. CMYK and YCCK pictures decode
// through libjpeg's CMYK output, turned to RGB here (the inverted form Adobe's programs write when
// the file carries Adobe's marker). libjpeg's memory is bounded by kMaxDecoderBytes, and the work
// of its scans by the engine's bounds on them (JpegScanBounds.h: at most 1,000 scans, going over at
// most what the scan of a 200-megapixel photo goes over), checked as each scan starts and before it
// is decoded; its errors come back as failures, never as an exit or a jump through the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "caps/KitRowDecoder.h"

namespace caps {

class JpegDecoder : public KitRowDecoder {
 public:
  // The JPEG's bytes must stay until the decoder goes.
  JpegDecoder(const uint8_t* data, size_t size);
  ~JpegDecoder() override;
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  KitResult ReadHeader(int* width, int* height) override;
  // `scale` is the DCT scale's denominator: 1, 2, 4 or 8.
  KitResult Start(int scale, int* width, int* height) override;
  KitResult Decode(PictureReducer* into, int64_t pixels) override;

  // The largest of 1, 2, 4 and 8 that still gives at least `needWidth` x `needHeight` out of a
  // picture of `width` x `height` (as the decoder rounds, up).
  static int ScaleFor(int width, int height, int needWidth, int needHeight);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Encodes RGB rows (3 bytes per pixel, top-down, tightly packed) as a baseline JPEG.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out);

}  // namespace caps
