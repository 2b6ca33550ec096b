// PngDecoder.h - PNG through libpng, a row at a time: every form (palette, grey, 16 bits, alpha,
// which is left out) comes as RGB rows; an interlaced picture's passes go pixel by pixel to where
// they belong, so no decoder memory grows with the picture. libpng's errors come back as failures.
// libpng is shown the file without the chunks it would inflate or keep whatever their size
// (compressed text, a colour profile: the engine's PngStructure), and a file whose chunks do not
// all end before its end chunk is corrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "caps/KitRowDecoder.h"

namespace caps {

class PngDecoder : public KitRowDecoder {
 public:
  PngDecoder(const uint8_t* data, size_t size);
  ~PngDecoder() override;
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  KitResult ReadHeader(int* width, int* height) override;
  KitResult Start(int scale, int* width, int* height) override;
  KitResult Decode(PictureReducer* into, int64_t pixels) override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace caps
