// ByteOrder.h - numbers read from a picture file's bytes in the order the format stores them: big
// end first (PNG chunks, JPEG segments) or little end first (BMP, ICO, GIF headers).
#pragma once

#include <cstdint>

namespace tessel7 {

inline uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
inline uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
inline uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

}  // namespace tessel7
