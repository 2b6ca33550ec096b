// JpegCodec.h - JPEG through libjpeg-turbo: a decoder that reads the header, then scanlines at a
// DCT scale (1/1, 1/2, 1/4 or 1/8) in as many calls as the caller likes, and an encoder to memory.
// libjpeg's errors come back as false, never as an exit or a jump through the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace caps {

class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header of a JPEG held in memory; the bytes must stay until the decoder goes.
  bool ReadHeader(const uint8_t* data, size_t size);
  int Width() const;
  int Height() const;
  // Starts decoding at 1/denominator of the size; the output is RGB, 3 bytes per pixel.
  bool Start(int denominator);
  int OutputWidth() const;
  int OutputHeight() const;
  // Decodes up to `count` further rows into `rows` (OutputWidth() * 3 bytes each); the rows done,
  // or -1 on an error. 0 once every row is done.
  int ReadRows(uint8_t* rows, int count);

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
