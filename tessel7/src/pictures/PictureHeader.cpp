// PictureHeader.cpp - each format by its signature, its header read by hand, and the memory of its
// decode: the bitmap the image library makes of it, at the depth the library gives that form.
#include "tessel7/pictures/PictureHeader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ByteOrder.h"
#include "JpegStructure.h"
#include "tessel7/pictures/PngStructure.h"
#include "tessel7/pictures/TextureSide.h"

namespace tessel7 {

namespace {

using Status = PictureHeader::Status;
using Format = PictureHeader::Format;

bool StartsWith(const uint8_t* bytes, size_t length, const char* signature, size_t count) {
  return length >= count && std::memcmp(bytes, signature, count) == 0;
}

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// A sum of byte counts, held at UINT64_MAX.
uint64_t Plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The decoded bitmap, and the 32-bit copy that a bitmap of another depth than 24 or 32 bits becomes
// on its way to a texture (scaling and packing work on 24 and 32 bits).
uint64_t DecodeBytes(uint64_t width, uint64_t height, unsigned bits) {
  const uint64_t copy = bits == 24 || bits == 32 ? 0 : PictureHeader::BitmapBytes(width, height, 32);
  return Plus(PictureHeader::BitmapBytes(width, height, bits), copy);
}

// A reader fills in what it learns and answers as PictureHeader::Read does.
struct Reading {
  const uint8_t* b;
  size_t n;
  bool textureOnly;
  PictureHeader* header;

  Status Say(Status status, std::string problem) const {
    header->problem = std::move(problem);
    return status;
  }
  void Sized(uint32_t width, uint32_t height, uint64_t bytes) const {
    header->width = width;
    header->height = height;
    header->bytes = bytes;
  }
};

// PNG: the IHDR chunk comes first. The library gives grey, palette and RGB pictures of 8 bits as
// bitmaps of up to 8, 24 and 32 bits (grey with alpha as 32), of 16 bits as 16, 48 and 64; libpng
// also holds a pointer a row, and its text stored as it is, which the library copies. Its chunks must
// all be there up to its end chunk; one that libpng would inflate or keep whatever its size is left
// out of what the library is shown.
Status ReadPng(const Reading& r) {
  if (r.n < 33) return r.Say(Status::Truncated, "a PNG cut inside its header");
  if (Be32(r.b + 8) != 13 || std::memcmp(r.b + 12, "IHDR", 4) != 0)
    return r.Say(Status::Refused, "a PNG whose first chunk is not its header");
  const uint32_t width = Be32(r.b + 16), height = Be32(r.b + 20);
  const int depth = r.b[24], colour = r.b[25];
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
    return r.Say(Status::Refused, "a PNG of " + Size(width, height));
  unsigned bits = 0;
  const bool paletteDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8;
  if ((colour == 0 || colour == 3) && paletteDepth) bits = 8;
  if (colour == 0 && depth == 16) bits = 16;
  if (colour == 2 && (depth == 8 || depth == 16)) bits = 3 * depth;
  if ((colour == 4 || colour == 6) && (depth == 8 || depth == 16)) bits = 4 * depth;
  if (bits == 0 || r.b[26] != 0 || r.b[27] != 0 || r.b[28] > 1) {
    return r.Say(Status::Refused, "a PNG of colour type " + std::to_string(colour) + " and bit depth " +
                                      std::to_string(depth) + " (or of an unknown compression, filter or interlace)");
  }
  r.Sized(width, height, Plus(DecodeBytes(width, height, bits), uint64_t{height} * sizeof(void*)));
  PngStructure png;
  const PngStructure::Status status = png.Walk(r.b, r.n);
  // Its text, kept by libpng and copied by the library (a file's head shows only part of it).
  r.header->bytes = Plus(r.header->bytes, 2 * png.KeptText());
  if (status == PngStructure::Status::Ok) {
    r.header->shown = png.Shown();
    return Status::Ok;
  }
  return r.Say(status == PngStructure::Status::Truncated ? Status::Truncated : Status::Refused, png.Problem());
}

// JPEG: the frame and the scans (JpegStructure). The library gives grey pictures as 8-bit bitmaps,
// colour ones as 24 bits (CMYK counted as 32); a picture for its texture alone is decoded at a
// reduced scale, but the coefficients of a JPEG of several scans are held at full size. A JPEG that
// holds pictures of its own is shown to the library as a copy without them.
Status ReadJpeg(const Reading& r) {
  JpegStructure jpeg;
  const JpegStructure::Status status = jpeg.Walk(r.b, r.n);
  if (status == JpegStructure::Status::Ok) r.header->shown = jpeg.Shown();
  if (jpeg.HasFrame()) {
    const uint32_t width = jpeg.Width(), height = jpeg.Height();
    const uint32_t scale = r.textureOnly ? PictureHeader::JpegTextureScale(width, height) : 1;
    const unsigned bits = jpeg.Components() == 1 ? 8 : jpeg.Components() == 3 ? 24 : 32;
    const uint64_t bitmap = DecodeBytes((width + scale - 1) / scale, (height + scale - 1) / scale, bits);
    r.Sized(width, height, Plus(bitmap, jpeg.CoefficientBytes()));
  }
  if (status == JpegStructure::Status::Ok) return Status::Ok;
  return r.Say(status == JpegStructure::Status::Truncated ? Status::Truncated : Status::Refused, jpeg.Problem());
}

// GIF: the library decodes the first frame into a bitmap of the frame's size, of up to 8 bits.
// Extensions come before its image descriptor, and its coded data ends with an empty sub-block. The
// library walks the whole file, block by block up to its trailer, and keeps every comment it finds
// as the picture's metadata, at up to three times its size: it is shown the file without them.
Status ReadGif(const Reading& r) {
  if (r.n < 13) return r.Say(Status::Truncated, "a GIF cut inside its header");
  size_t at = 13;
  if (r.b[10] & 0x80) at += size_t{3} << ((r.b[10] & 7) + 1);
  // Steps over sub-blocks from `at` to the byte after their terminator; false when the file ends first.
  const auto subBlocks = [&r](size_t* at) {
    while (*at < r.n && r.b[*at] != 0) *at += size_t{1} + r.b[*at];
    return ++*at <= r.n;
  };
  std::vector<Stretch> comments;
  // Steps over an extension at `at` (its introducer, label and sub-blocks), noting a comment.
  const auto extension = [&r, &subBlocks, &comments](size_t* at) {
    const size_t start = *at;
    const bool comment = *at + 1 < r.n && r.b[*at + 1] == 0xFE;
    *at += 2;
    if (!subBlocks(at)) return false;
    if (comment) comments.push_back({start, *at - start});
    return true;
  };
  // Steps over an image at `at`: its descriptor, its colour table and its coded data.
  const auto image = [&r, &subBlocks](size_t* at) {
    if (*at + 10 > r.n) return false;
    const uint8_t flags = r.b[*at + 9];
    *at += 10;
    if (flags & 0x80) *at += size_t{3} << ((flags & 7) + 1);
    ++*at;  // the LZW code size
    return *at <= r.n && subBlocks(at);
  };
  while (at < r.n && r.b[at] == 0x21) {
    if (!extension(&at)) return r.Say(Status::Truncated, "a GIF cut before its first picture");
  }
  if (at >= r.n) return r.Say(Status::Truncated, "a GIF cut before its first picture");
  if (r.b[at] != 0x2C) return r.Say(Status::Refused, "a GIF without a picture before its end");
  if (at + 11 > r.n) return r.Say(Status::Truncated, "a GIF cut inside its first picture");
  const uint32_t width = Le16(r.b + at + 5), height = Le16(r.b + at + 7);
  if (width == 0 || height == 0) return r.Say(Status::Refused, "a GIF whose first picture is " + Size(width, height));
  r.Sized(width, height, DecodeBytes(width, height, 8));
  if (!image(&at)) return r.Say(Status::Truncated, "a GIF cut inside its first picture");
  // The rest as the library walks it, up to its trailer, a block that is none or the file's end.
  bool walking = true;
  while (walking && at < r.n && r.b[at] != 0x3B) {
    walking = r.b[at] == 0x21 ? extension(&at) : r.b[at] == 0x2C && image(&at);
  }
  r.header->shown = StretchesAround(comments, r.n);
  return Status::Ok;
}

// A bitmap's rows of `bits` a pixel, each padded to 4 bytes.
uint64_t RowBytes(uint64_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

// BMP: a file header, then a 12-byte core header with 16-bit sides, or an info header (40 bytes, or
// one of its later forms) with 32-bit signed ones (a negative height for rows top-down). The library
// keeps the file's depth. Rows stored as they are must all be in the file; run-length coding goes
// only with its depth and bottom-up rows.
Status ReadBmp(const Reading& r) {
  if (r.n < 26) return r.Say(Status::Truncated, "a BMP cut inside its header");
  const uint32_t headerSize = Le32(r.b + 14);
  uint32_t width, height, bits, compression = 0;
  if (headerSize == 12) {
    width = Le16(r.b + 18);
    height = Le16(r.b + 20);
    bits = Le16(r.b + 24);
    if (width == 0 || height == 0) return r.Say(Status::Refused, "a BMP of " + Size(width, height));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
      return r.Say(Status::Refused,
                   "an OS/2 BMP of " + std::to_string(bits) + " bits per pixel (it reads 1, 4, 8 or 24)");
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (r.n < 54) return r.Say(Status::Truncated, "a BMP cut inside its header");
    const int64_t signedWidth = static_cast<int32_t>(Le32(r.b + 18));
    const int64_t signedHeight = static_cast<int32_t>(Le32(r.b + 22));
    if (signedWidth <= 0 || signedHeight == 0 || signedHeight == INT32_MIN)
      return r.Say(Status::Refused, "a BMP of " + Size(signedWidth, signedHeight));
    width = static_cast<uint32_t>(signedWidth);
    height = static_cast<uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight);
    bits = Le16(r.b + 28);
    compression = Le32(r.b + 30);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      return r.Say(Status::Refused,
                   "a BMP of " + std::to_string(bits) + " bits per pixel (it reads 1, 4, 8, 16, 24 or 32)");
    }
    const bool fits = compression == 0 || (compression == 1 && bits == 8 && signedHeight > 0) ||
                      (compression == 2 && bits == 4 && signedHeight > 0) ||
                      (compression == 3 && (bits == 16 || bits == 32));
    if (!fits) {
      return r.Say(Status::Refused, "a BMP of " + std::to_string(bits) + " bits per pixel in compression " +
                                        std::to_string(compression) +
                                        " (it reads none, RLE8 on 8 bits, RLE4 on 4, bit fields on 16 or 32)");
    }
    const uint32_t colours = Le32(r.b + 46);
    if (bits <= 8 && colours > (1u << bits)) {
      return r.Say(Status::Refused, "a BMP of " + std::to_string(bits) + " bits per pixel with a palette of " +
                                        std::to_string(colours) + " colours");
    }
  } else {
    return r.Say(Status::Refused, "a BMP whose header is of " + std::to_string(headerSize) + " bytes");
  }
  r.Sized(width, height, DecodeBytes(width, height, bits));
  const uint64_t pixels = Le32(r.b + 10);
  const uint64_t stored = compression == 0 || compression == 3 ? RowBytes(width, bits) * height : 1;
  if (pixels + stored > r.n) return r.Say(Status::Truncated, "a BMP cut inside its pixels");
  return Status::Ok;
}

// ICO: a directory of icons, of which the library decodes the first: a PNG file, or a bitmap's info
// header, its palette, its rows (the height given is that of the rows and of the mask beneath them)
// and its 1-bit transparency mask.
Status ReadIco(const Reading& r) {
  const uint64_t icons = Le16(r.b + 4);
  if (6 + 16 * icons > r.n) return r.Say(Status::Truncated, "an ICO cut inside its directory");
  const uint64_t size = Le32(r.b + 14), offset = Le32(r.b + 18);
  if (offset < 6 + 16 * icons || size == 0)
    return r.Say(Status::Refused, "an ICO whose first icon is not after its directory");
  if (offset + size > r.n) return r.Say(Status::Truncated, "an ICO cut inside its first icon");
  const Reading icon{r.b + offset, static_cast<size_t>(size), r.textureOnly, r.header};
  if (StartsWith(icon.b, icon.n, "\x89PNG\r\n\x1a\n", 8)) {
    const Status status = ReadPng(icon);
    if (status != Status::Ok) r.header->problem = "an ICO's first icon: " + r.header->problem;
    // What the library is shown of the icon, within the file around it.
    std::vector<Stretch>& shown = r.header->shown;
    if (!shown.empty()) {
      for (Stretch& s : shown) s.at += offset;
      shown.insert(shown.begin(), {0, offset});
      shown.push_back({offset + size, r.n - (offset + size)});
    }
    return status;
  }
  if (icon.n < 40) return r.Say(Status::Truncated, "an ICO cut inside its first icon's header");
  if (Le32(icon.b) != 40)
    return r.Say(Status::Refused, "an ICO whose first icon's header is of " + std::to_string(Le32(icon.b)) + " bytes");
  const int64_t width = static_cast<int32_t>(Le32(icon.b + 4));
  const int64_t height = static_cast<int32_t>(Le32(icon.b + 8)) / 2;
  const uint32_t bits = Le16(icon.b + 14), compression = Le32(icon.b + 16), colours = Le32(icon.b + 32);
  if (width <= 0 || height <= 0) return r.Say(Status::Refused, "an ICO whose first icon is " + Size(width, height));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return r.Say(Status::Refused, "an ICO whose first icon has " + std::to_string(bits) +
                                      " bits per pixel (it reads 1, 4, 8, 16, 24 or 32)");
  }
  if (compression != 0) return r.Say(Status::Refused, "an ICO whose first icon is compressed");
  r.Sized(static_cast<uint32_t>(width), static_cast<uint32_t>(height), DecodeBytes(width, height, bits));
  const uint64_t palette = bits > 8 ? 0 : colours != 0 && colours < (1u << bits) ? colours : 1u << bits;
  const uint64_t rows = (RowBytes(width, bits) + RowBytes(width, 1)) * height;
  if (40 + 4 * palette + rows > icon.n) return r.Say(Status::Truncated, "an ICO cut inside its first icon's rows");
  return Status::Ok;
}

// DDS: "DDS " and a 124-byte header with the height and width at 12 and 16. The library decodes
// DXT1, DXT3 and DXT5 blocks (of 8 bytes for DXT1, 16 for the others, each 4 x 4 pixels) into 32
// bits, and pixels of 16, 24 and 32 bits into 24 or 32. The first level must be in the file.
Status ReadDds(const Reading& r) {
  if (r.n < 128) return r.Say(Status::Truncated, "a DDS cut inside its header");
  const uint32_t height = Le32(r.b + 12), width = Le32(r.b + 16), flags = Le32(r.b + 80);
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
    return r.Say(Status::Refused, "a DDS of " + Size(width, height));
  uint64_t level;
  unsigned bits = 32;
  if (flags & 0x4) {
    const std::string code(reinterpret_cast<const char*>(r.b + 84), 4);
    if (code != "DXT1" && code != "DXT3" && code != "DXT5")
      return r.Say(Status::Refused, "a DDS of the compression \"" + code + "\" (it reads DXT1, DXT3 and DXT5)");
    level = uint64_t{(width + 3) / 4} * ((height + 3) / 4) * (code == "DXT1" ? 8 : 16);
  } else if (flags & 0x40) {
    const uint32_t stored = Le32(r.b + 88);
    if (stored != 16 && stored != 24 && stored != 32)
      return r.Say(Status::Refused, "a DDS of " + std::to_string(stored) + " bits per pixel (it reads 16, 24 or 32)");
    bits = stored == 32 ? 32 : 24;
    level = uint64_t{width} * height * (stored / 8);
  } else {
    return r.Say(Status::Refused, "a DDS of neither RGB pixels nor a DXT compression");
  }
  r.Sized(width, height, DecodeBytes(width, height, bits));
  if (128 + level > r.n) return r.Say(Status::Truncated, "a DDS cut inside its pixels");
  return Status::Ok;
}

// The engine's formats, each known by its signature (an icon directory by its reserved word, type
// 1 and at least one icon; a QTC file by its magic, read by its own reader).
struct Signature {
  Format format;
  const char* bytes;
  size_t length;
  Status (*read)(const Reading&);
};
Status ReadQtc(const Reading&) { return Status::Ok; }
const Signature kSignatures[] = {
    {Format::Png, "\x89PNG\r\n\x1a\n", 8, ReadPng}, {Format::Jpeg, "\xFF\xD8\xFF", 3, ReadJpeg},
    {Format::Gif, "GIF87a", 6, ReadGif},            {Format::Gif, "GIF89a", 6, ReadGif},
    {Format::Bmp, "BM", 2, ReadBmp},                {Format::Ico, "\0\0\1\0", 4, ReadIco},
    {Format::Dds, "DDS ", 4, ReadDds},              {Format::Qtc, "QTC1", 4, ReadQtc},
};

}  // namespace

uint64_t PictureHeader::BitmapBytes(uint64_t width, uint64_t height, unsigned bits) {
  const unsigned __int128 row = (static_cast<unsigned __int128>(width) * bits + 31) / 32 * 4;
  const unsigned __int128 all = row * height;
  return all > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(all);
}

const char* PictureHeader::Name(Format format) {
  static const char* const kNames[] = {"unknown", "PNG", "JPEG", "GIF", "BMP", "ICO", "DDS", "QTC"};
  return kNames[static_cast<int>(format)];
}

uint32_t PictureHeader::JpegTextureScale(uint32_t width, uint32_t height) {
  const auto side = [](uint32_t n) {
    return static_cast<uint32_t>(pictures::TextureSide(static_cast<int>(std::min<uint32_t>(n, INT32_MAX))));
  };
  const uint32_t tw = side(width), th = side(height);
  uint32_t scale = 1;  // libjpeg's output side is the picture's side / scale, rounded up
  while (scale < 8 && (width + 2 * scale - 1) / (2 * scale) >= tw && (height + 2 * scale - 1) / (2 * scale) >= th) {
    scale *= 2;
  }
  return scale;
}

PictureHeader::Status PictureHeader::Read(const uint8_t* bytes, size_t length, bool textureOnly, uint64_t fileBytes) {
  *this = PictureHeader();
  const Signature* found = std::find_if(std::begin(kSignatures), std::end(kSignatures), [&](const Signature& s) {
    return bytes != nullptr && StartsWith(bytes, length, s.bytes, s.length) &&
           (s.format != Format::Ico || (length >= 6 && Le16(bytes + 4) > 0));
  });
  if (found == std::end(kSignatures)) {
    problem = "its content is not a picture format the engine reads (PNG, JPEG, GIF, BMP, ICO, DDS or QTC)";
    return status;
  }
  format = found->format;
  status = found->read(Reading{bytes, length, textureOnly, this});
  for (const Stretch& s : shown) this->bytes = Plus(this->bytes, s.length);
  if (this->bytes != 0) this->bytes = Plus(this->bytes, fileBytes);
  if (status != Status::Refused && this->bytes > kMaxBytes) {
    problem = std::string("a ") + Name(format) + " of " + Size(width, height) + " whose decode would hold " +
              std::to_string(this->bytes >> 20) + " MB (at most " + std::to_string(kMaxBytes >> 20) + " MB)";
    status = Status::Refused;
  }
  return status;
}

}  // namespace tessel7
