// KitBuffer.cpp - the kit's own buffers, in the kit's memory.
#include "caps/KitBuffer.h"

#include <cstring>
#include <new>

#include "caps/KitMemory.h"

namespace caps {

// Makes and frees blocks of kit memory. The struct comes from nothrow `new` and its bytes from
// KitMalloc, so KitBufferDestroy has to pair `delete` with KitFree.
KitResult KitBufferCreate(uint32_t size, KitBuffer** out) {
  *out = nullptr;
  if (size > kMaxKitBytes) return CERR_MEMORY;
  auto* buffer = new (std::nothrow) KitBuffer;
  if (!buffer) return CERR_MEMORY;
  if (size) {
    buffer->data = static_cast<uint8_t*>(KitMalloc(size));
    if (!buffer->data) {
      delete buffer;
      return CERR_MEMORY;
    }
    std::memset(buffer->data, 0, size);
  }
  buffer->size = size;
  *out = buffer;
  return CERR_OK;
}

KitResult KitBufferCreateCopy(const uint8_t* data, uint32_t size, KitBuffer** out) {
  const KitResult result = KitBufferCreate(size, out);
  // An empty buffer has null `data`, so the size test keeps memcpy off null pointers.
  if (result == CERR_OK && size) std::memcpy((*out)->data, data, size);
  return result;
}

void KitBufferDestroy(KitBuffer* buffer) {
  if (!buffer) return;
  KitFree(buffer->data);
  delete buffer;
}

}  // namespace caps
