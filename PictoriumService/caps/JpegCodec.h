// JpegCodec.h - JPEG through libjpeg-turbo: a row decoder that reads the header, then scanlines at
// a DCT scale (1/1, 1/2, 1/4 or 1/8), and an encoder to memory. CMYK and YCCK pictures decode
// through libjpeg's CMYK output, turned to RGB here (the inverted form Adobe's programs write when
// the file carries Adobe's marker). libjpeg's memory is bounded by kMaxDecoderBytes, and the work
// of a picture of several scans (a progressive one) by kMaxJpegScans scans and kMaxJpegScanBlocks
// blocks of 8 x 8 decoded over all of them; its errors come back as failures, never as an exit or
// a jump through the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "caps/KitRowDecoder.h"

namespace caps {

class JpegDecoder : public KitRowDecoder {
 public:
  static constexpr int kMaxJpegScans = 1000;
  // A photo's progressive scans go over each block 4 to 6 times, some 22 million blocks for a
  // 100-megapixel one; 32 Mi blocks take about half a second, however little data the scans hold.
  static constexpr uint64_t kMaxJpegScanBlocks = uint64_t{32} << 20;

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
