// KitBuffer.h - a block of bytes owned by the imaging kit: made and freed only by the kit.
// Its layout ({size, bytes}) is the one the album's own buffers begin with.
#pragma once

#include <cstdint>

#include "caps/KitResult.h"

namespace caps {

struct KitBuffer {
  uint32_t size = 0;
  uint8_t* data = nullptr;
};

// A new buffer of `size` zeroed bytes (0 gives an empty one); *out is null on failure.
KitResult KitBufferCreate(uint32_t size, KitBuffer** out);
// A new buffer holding a copy of the bytes.
KitResult KitBufferCreateCopy(const uint8_t* data, uint32_t size, KitBuffer** out);
// Frees the buffer and its bytes; null is ignored.
void KitBufferDestroy(KitBuffer* buffer);

}  // namespace caps

namespace caps {

// Uncompressed pixels: a source opened raw, or a render target. `buffer` describes memory that
// stays its owner's.
struct KitPicture {
  KitBuffer buffer;
  int width = 0;
  int height = 0;
  int stride = 0;
  uint32_t format = 0;
};

}  // namespace caps
