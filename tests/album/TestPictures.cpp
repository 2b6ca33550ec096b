// TestPictures.cpp - the tests' pictures, made with FreeImage and spliced by hand.
#include "TestPictures.h"

#include <FreeImage.h>

#include <cstdlib>
#include <functional>

namespace albumtest {
namespace {

Rgb QuarterAt(int x, int y, int width, int height) {
  // The same split as the streamed pictures use: with odd sizes the middle column goes right and
  // the middle row goes to the bottom.
  const bool right = x >= width / 2, bottom = y >= height / 2;
  return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// Asks `colour` for each pixel with y counted from the top, and turns the rows over for FreeImage.
// The caller owns the bitmap and must unload it.
FIBITMAP* Bitmap(int width, int height, const std::function<Rgb(int x, int y)>& colour) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);  // FreeImage's rows run bottom-up
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      // The order of the channels in memory depends on the platform, so FreeImage's own indices
      // are used instead of fixed ones.
      line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(c.r);
      line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(c.g);
      line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(c.b);
    }
  }
  return bitmap;
}

Bytes Save(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  FreeImage_SaveToMemory(format, bitmap, memory, flags);
  BYTE* data = nullptr;
  DWORD size = 0;
  // The pointer goes to the memory stream's own buffer, so the bytes are copied before the stream
  // is closed.
  FreeImage_AcquireMemory(memory, &data, &size);
  Bytes bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

void Put16(Bytes* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* out, uint32_t v) {
  // The low half goes first, making the whole value little-endian: 0x12345678 is written as 78 56
  // 34 12.
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// An IFD entry of one SHORT or one LONG, little-endian.
void Entry(Bytes* out, uint16_t tag, uint16_t type, uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, 1);
  // A SHORT sits in the first two bytes of the four-byte value field, which is where a
  // little-endian 32-bit write puts any value below 65536.
  Put32(out, value);
}

Bytes Segment(uint8_t marker, const Bytes& body) {
  // The length is big-endian and counts its own two bytes but not the marker: a body of 26 bytes
  // is stored as 0x00 0x1C. The body can therefore be at most 65533 bytes.
  Bytes out = {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>((body.size() + 2) & 0xFF)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

Bytes QuartersPicture(caps::KitFormat format, int width, int height) {
  FIBITMAP* bitmap = Bitmap(width, height, [&](int x, int y) { return QuarterAt(x, y, width, height); });
  Bytes bytes;
  switch (format) {
    case caps::kFormatJpeg: bytes = Save(bitmap, FIF_JPEG, 95); break;
    case caps::kFormatPng: bytes = Save(bitmap, FIF_PNG, 0); break;
    case caps::kFormatBmp: bytes = Save(bitmap, FIF_BMP, 0); break;
    case caps::kFormatTiff: bytes = Save(bitmap, FIF_TIFF, TIFF_NONE); break;
    case caps::kFormatGif: {
      // GIF holds palette indices, so the 24-bit picture is reduced to a palette first; the
      // reduced copy is a second bitmap with its own unload.
      FIBITMAP* indexed = FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
      bytes = Save(indexed, FIF_GIF, 0);
      FreeImage_Unload(indexed);
      break;
    }
    case caps::kFormatWbmp: {
      // WBMP has one bit a pixel. By brightness, red and blue fall below 128 and turn black, while
      // green and white turn white, so the four quarters become two columns.
      FIBITMAP* mono = FreeImage_Threshold(bitmap, 128);
      bytes = Save(mono, FIF_WBMP, 0);
      FreeImage_Unload(mono);
      break;
    }
    // A format not listed leaves `bytes` empty, and the bitmap is still unloaded below.
    default: break;
  }
  FreeImage_Unload(bitmap);
  return bytes;
}

Bytes QuartersRgb565(int width, int height, int stride) {
  // The stride is in bytes and must be at least 2 * width; whatever lies beyond the pixels of a
  // row stays 0.
  Bytes pixels(size_t(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = QuarterAt(x, y, width, height);
      // Keeps the top 5, 6 and 5 bits: red becomes 31 << 11 = 0xF800, stored low byte first as 00
      // F8.
      const uint16_t p = static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
      pixels[size_t(y) * stride + 2 * x] = static_cast<uint8_t>(p & 0xFF);
      pixels[size_t(y) * stride + 2 * x + 1] = static_cast<uint8_t>(p >> 8);
    }
  }
  return pixels;
}

Bytes PlainJpeg(int width, int height, Rgb colour) {
  FIBITMAP* bitmap = Bitmap(width, height, [&](int, int) { return colour; });
  Bytes bytes = Save(bitmap, FIF_JPEG, 95);
  FreeImage_Unload(bitmap);
  return bytes;
}

namespace {

// Copies exactly four characters without the terminating zero, so a tag must have at least four.
void PutTag(Bytes* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }

// A chunk: its tag, its size and its body, padded to an even size.
void PutChunk(Bytes* out, const char* tag, const Bytes& body) {
  PutTag(out, tag);
  Put32(out, static_cast<uint32_t>(body.size()));
  out->insert(out->end(), body.begin(), body.end());
  // The padding byte is not counted in the size written above: a body of 5 bytes says 5 and takes
  // 6.
  if (body.size() % 2) out->push_back(0);
}

// A list: "LIST", its size, its kind and its chunks.
Bytes List(const char* kind, const Bytes& chunks) {
  Bytes body;
  PutTag(&body, kind);
  // The kind is part of the list's body, so the size PutChunk writes includes its four bytes.
  body.insert(body.end(), chunks.begin(), chunks.end());
  Bytes out;
  PutChunk(&out, "LIST", body);
  return out;
}

}  // namespace

Bytes MjpegAvi(int width, int height, const std::vector<Rgb>& frames) {
  const uint32_t count = static_cast<uint32_t>(frames.size());
  Bytes mainHeader;
  // 100000 microseconds a frame is 10 frames a second, which must agree with the 1 and 10 (scale
  // and rate) of the stream header below.
  for (uint32_t v : {100000u, 0u, 0u, 0x10u, count, 0u, 1u, 0u, uint32_t(width), uint32_t(height), 0u, 0u, 0u, 0u}) {
    Put32(&mainHeader, v);
  }
  Bytes streamHeader;
  PutTag(&streamHeader, "vids");
  PutTag(&streamHeader, "MJPG");
  for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, count, 0u, 0xFFFFFFFFu, 0u}) Put32(&streamHeader, v);
  Put16(&streamHeader, 0);
  Put16(&streamHeader, 0);
  Put16(&streamHeader, width);
  Put16(&streamHeader, height);
  Bytes format;
  // The leading 40 is the size of this whole structure: 12 bytes here, 4 for the two 16-bit
  // values, 4 for the tag and 20 for the rest.
  for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) Put32(&format, v);
  Put16(&format, 1);
  Put16(&format, 24);
  PutTag(&format, "MJPG");
  for (uint32_t v : {uint32_t(width * height * 3), 0u, 0u, 0u, 0u}) Put32(&format, v);
  Bytes stream;
  PutChunk(&stream, "strh", streamHeader);
  PutChunk(&stream, "strf", format);
  Bytes header;
  PutChunk(&header, "avih", mainHeader);
  const Bytes streamList = List("strl", stream);
  header.insert(header.end(), streamList.begin(), streamList.end());

  Bytes movie, index;
  for (const Rgb& colour : frames) {
    const Bytes jpeg = PlainJpeg(width, height, colour);
    PutTag(&index, "00dc");
    Put32(&index, 0x10);                                   // a key frame
    // Taken before the frame is appended, so it is where the frame's chunk will start. The first
    // is at 4, just after "movi"; a first JPEG of 601 bytes puts the second at 4 + 8 + 602 = 614.
    Put32(&index, static_cast<uint32_t>(movie.size() + 4));  // from the list's kind
    Put32(&index, static_cast<uint32_t>(jpeg.size()));
    PutChunk(&movie, "00dc", jpeg);
  }
  Bytes body;
  PutTag(&body, "AVI ");
  for (const Bytes& part : {List("hdrl", header), List("movi", movie)}) body.insert(body.end(), part.begin(), part.end());
  PutChunk(&body, "idx1", index);
  Bytes file;
  PutChunk(&file, "RIFF", body);
  return file;
}

Bytes SpliceAfterStart(const Bytes& jpeg, const Bytes& segment) {
  // The start of image is the first two bytes, so `jpeg` must have at least those.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes ExifSegment(int orientation, const Bytes& thumbnail) {
  // Offsets inside the block count from this "II", not from the "Exif" prefix, which is why the
  // prefix is added only at the end.
  Bytes tiff = {'I', 'I', 42, 0};
  Put32(&tiff, 8);  // IFD0
  const uint16_t ifd0Entries = orientation ? 1 : 0;
  // Header 8, entry count 2, 12 an entry and 4 for the link to the next IFD: IFD1 starts at 26
  // with an orientation and at 14 without.
  const uint32_t ifd1 = 8 + 2 + 12 * ifd0Entries + 4;
  Put16(&tiff, ifd0Entries);
  if (orientation) Entry(&tiff, 0x0112, 3, static_cast<uint32_t>(orientation));
  Put32(&tiff, thumbnail.empty() ? 0 : ifd1);
  if (!thumbnail.empty()) {
    Put16(&tiff, 2);
    // Past IFD1's count, two entries and closing link, 30 bytes in all: the thumbnail is at 56
    // with an orientation, at 44 without.
    Entry(&tiff, 0x0201, 4, ifd1 + 2 + 24 + 4);  // the thumbnail follows IFD1
    Entry(&tiff, 0x0202, 4, static_cast<uint32_t>(thumbnail.size()));
    Put32(&tiff, 0);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
  }
  Bytes body = {'E', 'x', 'i', 'f', 0, 0};
  body.insert(body.end(), tiff.begin(), tiff.end());
  return Segment(0xE1, body);
}

Bytes QuickViewSegment() {
  const char text[] = "SCALADO\0\0\0\0SPMO quick view";
  // Built from a pointer range, since a string would end at the first embedded zero; the minus one
  // drops only the literal's own terminator.
  return Segment(0xE4, Bytes(text, text + sizeof text - 1));
}

Rgb PixelAt(const uint8_t* pixels, int stride, int x, int y) {
  const uint8_t* p = pixels + size_t(y) * stride + 2 * x;
  const int v = p[0] | (p[1] << 8);
  // Scaling by 255 / 31 and 255 / 63 maps full channels back to 255, but values between shift a
  // little: a green of 128 is kept as 32 and returns as 129. Compare with Near rather than for
  // equality.
  return {((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
}

bool Near(Rgb a, Rgb b, int tolerance) {
  // The limit is inclusive and applies to each channel by itself; differences are not added up.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string ToString(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace albumtest
