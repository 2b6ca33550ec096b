// DecodeBuffer.h - one decode buffer of the pool: its pixel memory and the item it holds.
// The buffer holds item i's finished thumbnail only while both codes equal i; a decode writes the
// begin code first and the end code last. A reader on another thread copies a buffer without a
// lock: it notes the generation and checks the codes before the copy, and checks both again after
// it. Every stamp for a new decode counts a generation, so a copy that overlapped a decode is
// discarded even when that decode was for the same item and ended before the copy did.
#pragma once

#include <atomic>
#include <cstdint>

struct DecodeBuffer {
  std::atomic<int> m_BeginCode{123};
  std::atomic<int> m_EndCode{456};
  std::atomic<uint32_t> m_Generation{0};
  char16_t m_Path[260] = {};
  uint32_t m_Reserved[2] = {};
  int m_Width = 0;
  int m_Height = 0;
  int m_SourceWidth = 0;
  int m_SourceHeight = 0;
  uint8_t* m_pPixels = nullptr;  // 16-bit 5-6-5 pixels, rows padded to four bytes, inside a chunk
  bool m_InUse = false;          // set while taken from the pool; the holder clears it to give it back

  // Marks the buffer as being filled for `index` (begin code index, end code index + 1, a new
  // generation, empty path), before any of its pixels change.
  void Stamp(int index) {
    m_EndCode.store(index + 1, std::memory_order_relaxed);
    m_BeginCode.store(index, std::memory_order_relaxed);
    m_Generation.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_Path[0] = 0;
  }
  // Marks the buffer's picture for `index` as finished, after all of it was written.
  void Finish(int index) { m_EndCode.store(index, std::memory_order_release); }
  // The item moved down one place: both codes follow it.
  void MoveDown() {
    m_BeginCode.fetch_sub(1, std::memory_order_relaxed);
    m_EndCode.fetch_sub(1, std::memory_order_release);
  }
  bool EndsAt(int index) const { return m_EndCode.load(std::memory_order_acquire) == index; }
  bool HoldsPicture(int index) const {
    return m_EndCode.load(std::memory_order_acquire) == index && m_BeginCode.load(std::memory_order_acquire) == index;
  }

  // The generation a reader notes before it checks the codes and copies.
  uint32_t BeginRead() const { return m_Generation.load(std::memory_order_acquire); }
  // After the copy: whether the buffer still holds the same finished picture of `index`.
  bool StillHolds(int index, uint32_t generation) const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return m_BeginCode.load(std::memory_order_relaxed) == index && m_EndCode.load(std::memory_order_relaxed) == index &&
           m_Generation.load(std::memory_order_relaxed) == generation;
  }
};
