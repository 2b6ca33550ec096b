// AtcDecoder.h - software decoding of ATC block-compressed texels, for GL drivers without the
// ATC formats (Mesa has none): a level is decoded to 8-bit RGBA and uploaded uncompressed.
// ATC RGB: 4 x 4 blocks of 8 bytes {colour 0 (5-5-5 plus a mode bit), colour 1 (5-6-5), sixteen
// 2-bit indexes}; explicit alpha: 16-byte blocks of sixteen 4-bit alphas, then an ATC RGB block.
#pragma once

#include <cstdint>
#include <vector>

namespace Qualcomm {

class AtcDecoder {
 public:
  // Decodes width x height texels from `blocks` (which holds at least the whole blocks of that
  // size) into rows of RGBA bytes, the first row first, no padding (rows of 4 x width bytes are
  // 4-byte aligned). Alpha is 255 without explicit alpha.
  static std::vector<uint8_t> Decode(bool explicitAlpha, int32_t width, int32_t height, const uint8_t* blocks);
};

}  // namespace Qualcomm
