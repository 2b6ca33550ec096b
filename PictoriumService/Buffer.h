// Buffer.h - the album's block of memory: a file's bytes or a 16-bit picture.
// The memory comes from the service's counted heap, unless it belongs to someone else (a decode
// buffer of the pool), in which case it is never freed here. Sizes are worked out in 64 bits, and
// blocks larger than the imaging kit can take (caps::kMaxKitBytes) are refused as failed
// allocations. Every failure is logged as an "elog" record of ".\caps\Buffer" with its line.
#pragma once

#include <cstdint>
#include <string_view>

#include "caps/KitBuffer.h"

struct Buffer {
  uint32_t m_Size = 0;
  uint8_t* m_pData = nullptr;
  int m_Stride = 0;
  bool m_OutsideOwned = false;

  Buffer() = default;
  ~Buffer() { Release(); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Frees the memory unless it is outside-owned, and clears all four members.
  void Release();
  // A 5-6-5 picture: rows of width x 2 bytes rounded up to a multiple of 4. The bytes per pixel are
  // always 2; the argument is taken and not used.
  bool Create(int width, int height, int bytesPerPixel = 2);
  bool Allocate(uint32_t size);
  // The whole file, read through the platform's files.
  bool LoadFile(std::u16string_view path);

  // The block as the kit takes it.
  caps::KitBuffer Kit() const { return {m_Size, m_pData}; }
};
