// FreeImageDecoder.cpp - the headers of GIF, BMP and WBMP files, and their pixels through FreeImage.
#include "caps/FreeImageDecoder.h"

#include <algorithm>

#include "caps/KitPictureFile.h"
#include "caps/PictureReducer.h"

namespace caps {
namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// A GIF's first frame, which FreeImage decodes: after the screen descriptor and its colour table,
// extensions (each a label and sub-blocks) up to the first image descriptor.
KitResult GifSize(const uint8_t* data, size_t size, int* width, int* height) {
  if (size < 13) return CERR_CORRUPT_DATA;
  size_t at = 13;
  if (data[10] & 0x80) at += size_t{3} << ((data[10] & 7) + 1);
  while (at < size && data[at] == 0x21) {
    at += 2;
    while (at < size && data[at] != 0) at += size_t{1} + data[at];
    ++at;
  }
  if (at + 9 >= size || data[at] != 0x2C) return CERR_CORRUPT_DATA;
  *width = static_cast<int>(Le16(data + at + 5));
  *height = static_cast<int>(Le16(data + at + 7));
  return CERR_OK;
}

// A BMP's header: 16-bit sides in the 12-byte core form, 32-bit ones (a negative height for rows
// top-down) in the info header of 40 bytes and its later forms. FreeImage's loader takes 1, 4, 8
// and 24 bits a pixel in the core form, 1, 4, 8, 16, 24 and 32 in the others, and keeps that depth;
// rows stored as they are (no compression, or bit fields on 16 or 32 bits) must all be in the file,
// run-length coding goes with its own depth (RLE8 on 8 bits, RLE4 on 4) and bottom-up rows, and a
// palette holds no more colours than the depth can name.
KitResult BmpSize(const uint8_t* data, size_t size, int* width, int* height, int* bits) {
  if (size < 26) return CERR_CORRUPT_DATA;
  const uint32_t header = Le32(data + 14);
  uint64_t w, h, depth, compression = 0;
  if (header == 12) {
    w = Le16(data + 18);
    h = Le16(data + 20);
    depth = Le16(data + 24);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return CERR_UNSUPPORTED_FORMAT;
  } else if (header == 40 || header == 52 || header == 56 || header == 108 || header == 124) {
    if (size < 54) return CERR_CORRUPT_DATA;
    const int64_t signedHeight = int32_t(Le32(data + 22));
    w = Le32(data + 18);
    h = uint64_t(signedHeight < 0 ? -signedHeight : signedHeight);
    depth = Le16(data + 28);
    compression = Le32(data + 30);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
      return CERR_UNSUPPORTED_FORMAT;
    const bool taken = compression == 0 || (compression == 1 && depth == 8 && signedHeight > 0) ||
                       (compression == 2 && depth == 4 && signedHeight > 0) ||
                       (compression == 3 && (depth == 16 || depth == 32));
    if (!taken) return CERR_UNSUPPORTED_FORMAT;
    if (depth <= 8 && Le32(data + 46) > (1u << depth)) return CERR_CORRUPT_DATA;
  } else {
    return CERR_UNSUPPORTED_FORMAT;
  }
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return CERR_CORRUPT_DATA;
  if (compression == 0 || compression == 3) {
    const uint64_t rowBytes = (w * depth + 31) / 32 * 4;
    if (uint64_t{Le32(data + 10)} + rowBytes * h > size) return CERR_CORRUPT_DATA;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *bits = static_cast<int>(depth);
  return CERR_OK;
}

}  // namespace

FreeImageDecoder::FreeImageDecoder(int format, const uint8_t* data, size_t size)
    : m_format(format), m_data(data), m_size(size) {}

FreeImageDecoder::~FreeImageDecoder() { FreeImage_Unload(m_bitmap); }

KitResult FreeImageDecoder::ReadHeader(int* width, int* height) {
  KitResult result = CERR_UNSUPPORTED_FORMAT;
  m_bits = m_format == kFormatGif ? 8 : 1;
  if (m_format == kFormatGif) result = GifSize(m_data, m_size, &m_width, &m_height);
  if (m_format == kFormatBmp) result = BmpSize(m_data, m_size, &m_width, &m_height, &m_bits);
  if (m_format == kFormatWbmp) result = ReadWbmpSize(m_data, m_size, &m_width, &m_height) ? CERR_OK : CERR_CORRUPT_DATA;
  if (result == CERR_OK && (m_width <= 0 || m_height <= 0)) result = CERR_CORRUPT_DATA;
  *width = m_width;
  *height = m_height;
  return result;
}

KitResult FreeImageDecoder::Start(int, int* width, int* height) {
  if (m_bitmap || m_width <= 0) return CERR_INVALID_PARAMETER;
  if (uint64_t(m_width) * uint64_t(m_height) > kMaxKitPixels) return CERR_MEMORY;
  // FreeImage holds the whole picture at its depth, each row padded to 4 bytes.
  const uint64_t rowBytes = (uint64_t(m_width) * uint64_t(m_bits) + 31) / 32 * 4;
  if (rowBytes * uint64_t(m_height) > kMaxDecoderBytes) return CERR_MEMORY;
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(m_data), static_cast<DWORD>(m_size));
  m_bitmap = memory ? FreeImage_LoadFromMemory(FreeImageFormat(KitFormat(m_format)), memory, 0) : nullptr;
  FreeImage_CloseMemory(memory);
  if (!m_bitmap || FreeImage_GetImageType(m_bitmap) != FIT_BITMAP || int(FreeImage_GetWidth(m_bitmap)) != m_width ||
      int(FreeImage_GetHeight(m_bitmap)) != m_height) {
    return CERR_CORRUPT_DATA;
  }
  switch (FreeImage_GetBPP(m_bitmap)) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return CERR_UNSUPPORTED_FORMAT;
  }
  m_rgb.resize(size_t(m_width) * 3);
  *width = m_width;
  *height = m_height;
  return CERR_OK;
}

// FreeImage keeps its rows bottom-up, its pixels blue first.
KitResult FreeImageDecoder::Decode(PictureReducer* into, int64_t pixels) {
  if (!m_bitmap || m_rgb.empty()) return CERR_INVALID_PARAMETER;
  RGBQUAD* palette = FreeImage_GetPalette(m_bitmap);
  const unsigned bits = FreeImage_GetBPP(m_bitmap);
  const bool is565 = bits == 16 && FreeImage_GetRedMask(m_bitmap) == FI16_565_RED_MASK;
  for (int64_t budget = pixels; m_row < m_height && budget > 0; ++m_row, budget -= m_width) {
    BYTE* line = FreeImage_GetScanLine(m_bitmap, m_height - 1 - m_row);
    BYTE* out = m_rgb.data();
    switch (bits) {
      case 1: FreeImage_ConvertLine1To24(out, line, m_width, palette); break;
      case 4: FreeImage_ConvertLine4To24(out, line, m_width, palette); break;
      case 8: FreeImage_ConvertLine8To24(out, line, m_width, palette); break;
      case 16:
        if (is565) FreeImage_ConvertLine16To24_565(out, line, m_width);
        else FreeImage_ConvertLine16To24_555(out, line, m_width);
        break;
      case 24: std::copy(line, line + size_t(m_width) * 3, out); break;
      default: FreeImage_ConvertLine32To24(out, line, m_width); break;
    }
    for (BYTE* pixel = out; pixel < out + size_t(m_width) * 3; pixel += 3) {
      const BYTE red = pixel[FI_RGBA_RED], blue = pixel[FI_RGBA_BLUE];
      pixel[0] = red;
      pixel[2] = blue;
    }
    into->AddRow(m_row, out);
  }
  return m_row < m_height ? CERR_OK : CRES_TASK_COMPLETE;
}

}  // namespace caps
