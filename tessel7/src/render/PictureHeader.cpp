// PictureHeader.cpp - the format of a picture as the image library identifies it (a PNG file by its
// signature, without the library), the sizes of PNG, JPEG, BMP, GIF, DDS and TGA files read by hand,
// the others through the library's header-only load.
#include "PictureHeader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "FreeImageLibrary.h"

namespace tessel7 {

namespace {

using Status = PictureHeader::Status;

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

bool StartsWith(const uint8_t* bytes, size_t length, const char* signature, size_t count) {
  return length >= count && std::memcmp(bytes, signature, count) == 0;
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// PNG: the IHDR chunk comes first, width and height as big-endian words.
Status ReadPng(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  if (n < 24) return Status::Truncated;
  if (std::memcmp(b + 12, "IHDR", 4) != 0) return Status::Truncated;
  *w = Be32(b + 16);
  *h = Be32(b + 20);
  return Status::Ok;
}

// JPEG: the size is in the first start-of-frame segment (SOF0..SOF15 but DHT, JPG and DAC).
Status ReadJpeg(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  size_t at = 2;
  while (at + 1 < n) {
    if (b[at] != 0xFF) return Status::Truncated;
    const uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return Status::Truncated;  // end or scan before any frame
    if (at + 4 > n) return Status::Truncated;
    const size_t segment = Be16(b + at + 2);
    if (segment < 2) return Status::Truncated;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (segment < 7 || at + 9 > n) return Status::Truncated;
      *h = Be16(b + at + 5);
      *w = Be16(b + at + 7);
      return Status::Ok;
    }
    at += 2 + segment;
  }
  return Status::Truncated;
}

// BMP: a 12-byte core header holds 16-bit sides, every later header 32-bit signed ones (a negative
// height is a top-down bitmap).
Status ReadBmp(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  if (n < 18) return Status::Truncated;
  const uint32_t headerSize = Le32(b + 14);
  if (headerSize == 12) {
    if (n < 22) return Status::Truncated;
    *w = Le16(b + 18);
    *h = Le16(b + 20);
    return Status::Ok;
  }
  if (n < 34) return Status::Truncated;
  const int64_t width = static_cast<int32_t>(Le32(b + 18));
  const int64_t height = static_cast<int32_t>(Le32(b + 22));
  if (width <= 0 || height == 0 || height == INT32_MIN) return Status::BadSize;
  *w = static_cast<uint32_t>(width);
  *h = static_cast<uint32_t>(height < 0 ? -height : height);
  // Uncompressed pixels (plain or with bit fields) must all be in the file.
  const uint32_t compression = Le32(b + 30);
  if (compression == 0 || compression == 3) {
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * Le16(b + 28) + 31) / 32 * 4;
    if (uint64_t{Le32(b + 10)} + rowBytes * *h > n) return Status::Truncated;
  }
  return Status::Ok;
}

// GIF: the logical screen, grown to hold the first image's frame (its offset plus its size).
Status ReadGif(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  if (n < 13) return Status::Truncated;
  uint32_t width = Le16(b + 6);
  uint32_t height = Le16(b + 8);
  size_t at = 13;
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  while (at < n) {
    if (b[at] == 0x2C) {  // image descriptor
      if (at + 9 > n) return Status::Truncated;
      width = std::max(width, Le16(b + at + 1) + Le16(b + at + 5));
      height = std::max(height, Le16(b + at + 3) + Le16(b + at + 7));
      *w = width;
      *h = height;
      return Status::Ok;
    }
    if (b[at] != 0x21 || at + 2 > n) return Status::Truncated;  // only extensions come before it
    at += 2;
    while (at < n && b[at] != 0) at += 1 + b[at];  // sub-blocks
    ++at;
  }
  return Status::Truncated;
}

// DDS: "DDS " and a 124-byte header with the height and width at 12 and 16. The first level must be
// in the file: 4 x 4 blocks of 8 bytes (DXT1) or 16 (the other compressed formats), else pixels of the
// pixel format's bit count.
Status ReadDds(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  if (n < 128) return Status::Truncated;
  *h = Le32(b + 12);
  *w = Le32(b + 16);
  if (uint64_t{*w} * *h > PictureHeader::kMaxPixels) return Status::BadSize;
  uint64_t level;
  if (Le32(b + 80) & 0x4) {  // a FourCC names a compressed format
    const uint64_t blocks = uint64_t{(*w + 3) / 4} * ((*h + 3) / 4);
    level = blocks * (std::memcmp(b + 84, "DXT1", 4) == 0 ? 8 : 16);
  } else {
    level = uint64_t{*w} * *h * (Le32(b + 88) / 8);
  }
  if (128 + level > n) return Status::Truncated;
  return Status::Ok;
}

// TGA: no leading signature; an 18-byte header with the width and height at 12 and 14, then the image
// id and the colour map. A version 2 file ends with a 26-byte footer (extension area offset,
// developer area offset, "TRUEVISION-XFILE.\0") whose extension area the library reads whole: a file
// too short for its footer, or whose extension area runs past it, would have the library read its
// footer or extension record from outside the file and act on what it did not read.
Status ReadTga(const uint8_t* b, size_t n, uint32_t* w, uint32_t* h) {
  constexpr size_t kHeader = 18, kFooter = 26, kExtension = 495;
  if (n < kHeader) return Status::Truncated;
  const uint64_t colourMap = b[1] != 0 ? uint64_t{Le16(b + 5)} * ((b[7] + 7) / 8) : 0;
  if (kHeader + b[0] + colourMap > n) return Status::Truncated;
  static const char kSignature[] = "TRUEVISION-XFILE.";  // with its terminating zero: 18 bytes
  if (n >= sizeof kSignature && std::memcmp(b + n - sizeof kSignature, kSignature, sizeof kSignature) == 0) {
    if (n < kHeader + kFooter) return Status::Truncated;
    const uint64_t extension = Le32(b + n - kFooter);
    if (extension != 0 && (extension < kHeader || extension + kExtension > n - kFooter)) return Status::Truncated;
  }
  *w = Le16(b + 12);
  *h = Le16(b + 14);
  return Status::Ok;
}

// Any other format the library can size without decoding: its header-only load.
Status ReadByLibrary(FREE_IMAGE_FORMAT format, FIMEMORY* stream, uint32_t* w, uint32_t* h) {
  const FreeImageLibrary& library = FreeImageLibrary::Get();
  if (!library.FIFSupportsNoPixels(format)) return Status::Unsized;
  library.SeekMemory(stream, 0, SEEK_SET);
  FIBITMAP* header = library.LoadFromMemory(format, stream, FIF_LOAD_NOPIXELS);
  if (header == nullptr) return Status::Truncated;
  *w = library.GetWidth(header);
  *h = library.GetHeight(header);
  library.Unload(header);
  return Status::Ok;
}

// The formats whose headers are read here, each by its signature where it has one (the library also
// takes variants, such as OS/2 bitmap arrays, which its own header-only load sizes).
struct HandReader {
  FREE_IMAGE_FORMAT format;
  const char* signature;
  size_t signatureLength;
  Status (*read)(const uint8_t*, size_t, uint32_t*, uint32_t*);
};
const HandReader kHandReaders[] = {
    {FIF_PNG, kPngSignature, 8, ReadPng},       {FIF_JPEG, "\xFF\xD8", 2, ReadJpeg},
    {FIF_BMP, "BM", 2, ReadBmp},                  {FIF_GIF, "GIF8", 4, ReadGif},
    {FIF_DDS, "DDS ", 4, ReadDds},              {FIF_TARGA, "", 0, ReadTga},
};

}  // namespace

PictureHeader::Status PictureHeader::Read(const uint8_t* bytes, size_t length, int qtcFormat) {
  *this = PictureHeader();
  if (bytes == nullptr || length == 0 || length > std::numeric_limits<DWORD>::max()) return Status::Unknown;
  if (StartsWith(bytes, length, "QTC1", 4) && qtcFormat >= 0) {
    format = qtcFormat;
    return Status::Ok;
  }
  // A PNG file is known by its signature, as the library knows it, without loading the library.
  const bool png = StartsWith(bytes, length, kPngSignature, 8);
  const FreeImageLibrary* library = png ? nullptr : &FreeImageLibrary::Get();
  FIMEMORY* stream = nullptr;
  FREE_IMAGE_FORMAT found = FIF_PNG;
  if (library) {
    stream = library->OpenMemory(const_cast<uint8_t*>(bytes), static_cast<DWORD>(length));
    if (stream == nullptr) return Status::Unknown;
    found = library->GetFileTypeFromMemory(stream, 0);
    if (found == FIF_UNKNOWN || found == qtcFormat || !library->FIFSupportsReading(found)) {
      library->CloseMemory(stream);
      return Status::Unknown;
    }
  }
  format = found;
  const HandReader* hand = std::find_if(std::begin(kHandReaders), std::end(kHandReaders), [&](const HandReader& r) {
    return r.format == found && StartsWith(bytes, length, r.signature, r.signatureLength);
  });
  const Status status = hand != std::end(kHandReaders) ? hand->read(bytes, length, &width, &height)
                                                       : ReadByLibrary(found, stream, &width, &height);
  if (library) library->CloseMemory(stream);
  if (status != Status::Ok) return status;
  if (width == 0 || height == 0 || uint64_t{width} * height > kMaxPixels) return Status::BadSize;
  return Status::Ok;
}

}  // namespace tessel7
