// DecodeBuffer.h - one decode buffer of the pool: its pixel memory and the item it holds.
// The buffer holds item i's finished thumbnail only while both codes equal i; a decode writes the
// begin code first and the end code last.
#pragma once

#include <cstdint>

struct DecodeBuffer {
  int m_BeginCode = 123;
  int m_EndCode = 456;
  char16_t m_Path[260] = {};
  uint32_t m_Reserved[2] = {};
  int m_Width = 0;
  int m_Height = 0;
  int m_SourceWidth = 0;
  int m_SourceHeight = 0;
  uint8_t* m_pPixels = nullptr;  // 16-bit 5-6-5 pixels, rows padded to four bytes, inside a chunk
  bool m_InUse = false;          // set while taken from the pool; the holder clears it to give it back
};
