// Blob.h - a block of bytes read from a scene file (a script chunk, for example).
// The blob owns its block, which comes from the C heap; reading into a blob reallocates the block
// to the new length. A moved-from blob is empty.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"

class TESSEL7_API Blob {
 public:
  Blob() = default;
  ~Blob();
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;
  Blob(Blob&& other) noexcept;
  Blob& operator=(Blob&& other) noexcept;

  const uint8_t* Bytes() const { return m_bytes; }
  uint8_t* Bytes() { return m_bytes; }
  uint32_t Length() const { return m_length; }
  bool Empty() const { return m_length == 0; }

  // Makes the block `length` bytes long, keeping what fits. False when it can't be had: the blob
  // then keeps its old block. A length of 0 frees the block.
  bool Resize(uint32_t length);
  void Clear();

 private:
  uint8_t* m_bytes = nullptr;
  uint32_t m_length = 0;
};
