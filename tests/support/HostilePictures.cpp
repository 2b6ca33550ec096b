// HostilePictures.cpp - the files, written byte by byte.
#include "support/HostilePictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace t7test {

namespace {

// Builds picture files in memory whose headers, sizes or data are unusual: rows that unpack too
// long, dimensions without the pixels to match, chunks that inflate hugely. Be, Le and Text append
// numbers and characters to a byte vector, and the format helpers above them lay out the headers,
// directories and chunks that the public functions share. Another group takes a finished JPEG, PNG
// or GIF and returns a copy with segments or chunks spliced in. Each function works only from its
// arguments and returns the bytes by value, so the calls need no order.
void Be(PictureBytes& b, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Low byte first: 0x0112 in two bytes gives 12 01. Bits above the asked width are dropped, which
// TiffOfSeparatePlanes relies on for its colour map.
void Le(PictureBytes& b, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Text(PictureBytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// Photoshop's header: signature, version 1, six reserved bytes, channels, height, width, depth,
// colour mode (3, RGB), then empty colour-mode, resource and layer sections, and the compression.
PictureBytes PsdHeader(int channels, int depth, int compression) {
  // The header comes to 40 bytes, for a picture fixed at 16 by 16. Depth and compression are
  // written as given, so a caller can ask for a depth no real file has.
  PictureBytes b;
  Text(b, "8BPS");
  Be(b, 1, 2);
  Be(b, 0, 6);
  Be(b, channels, 2);
  Be(b, 16, 4);
  Be(b, 16, 4);
  Be(b, depth, 2);
  Be(b, 3, 2);
  Be(b, 0, 4);
  Be(b, 0, 4);
  Be(b, 0, 4);
  Be(b, compression, 2);
  return b;
}

// A little-endian TIFF of one directory: its entries (tag, type, count, and the value, or the
// values that do not fit in the entry, written after the directory), then the strips. The strip
// offsets (tag 273) are given from the strips' start.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG
  // Written as given and not checked against `values`, so the two must agree.
  uint32_t count;
  // Used when `values` is empty. Being little-endian, a SHORT written as four bytes still has its
  // value in the first two, where a reader looks.
  uint32_t value;
  std::vector<uint32_t> values;  // when they do not fit in the entry
};
// The offsets have to be known before the values are written, so a first pass adds up the sizes.
// Entries are written in the order given; TIFF wants them in ascending tag order.
PictureBytes Tiff(std::vector<TiffEntry> entries, const PictureBytes& strips) {
  const auto size = [](const TiffEntry& e) { return e.values.size() * (e.type == 3 ? 2 : 4); };
  // File header, entry count, 12 bytes an entry, and the offset of the next directory. Eleven
  // entries end at 8 + 2 + 132 + 4 = 146; with 96 bytes of outside values the strips start at 242.
  size_t at = 8 + 2 + 12 * entries.size() + 4;
  size_t stripsAt = at;
  for (const TiffEntry& e : entries) stripsAt += size(e);
  PictureBytes b = {'I', 'I', 42, 0, 8, 0, 0, 0}, values;
  Le(b, entries.size(), 2);
  for (TiffEntry& e : entries) {
    if (e.tag == 273) {
      e.value += static_cast<uint32_t>(stripsAt);
      for (uint32_t& offset : e.values) offset += static_cast<uint32_t>(stripsAt);
    }
    Le(b, e.tag, 2);
    Le(b, e.type, 2);
    Le(b, e.count, 4);
    Le(b, e.values.empty() ? e.value : at, 4);
    for (uint32_t v : e.values) Le(values, v, e.type == 3 ? 2 : 4);
    // Keeps `at` in step with the end of `values`, so the next outside array gets its right
    // offset.
    at += size(e);
  }
  // A next-directory offset of 0 ends the chain.
  Le(b, 0, 4);
  b.insert(b.end(), values.begin(), values.end());
  b.insert(b.end(), strips.begin(), strips.end());
  return b;
}

// The CRC-32 that PNG asks for, worked out bit by bit: it starts from all ones and is inverted at
// the end.
uint32_t Crc(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

void PngChunk(PictureBytes& b, const char* type, const PictureBytes& data) {
  Be(b, data.size(), 4);
  // The CRC covers the type and the data but not the length, so its start is noted after the
  // length. It is an index because the inserts may move the buffer.
  const size_t start = b.size();
  Text(b, type);
  b.insert(b.end(), data.begin(), data.end());
  Be(b, Crc(b.data() + start, b.size() - start), 4);
}

PictureBytes PngStart(uint32_t width, uint32_t height, int depth, int colour) {
  PictureBytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PictureBytes header;
  Be(header, width, 4);
  Be(header, height, 4);
  // The three zeros are deflate compression, the standard filter set and no interlacing.
  header.insert(header.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colour), 0, 0, 0});
  PngChunk(b, "IHDR", header);
  return b;
}

// `data` as zlib data, deflated as tightly as zlib can.
PictureBytes Deflated(const PictureBytes& data) {
  // compressBound gives the worst case to allocate; compress2 then sets `length` to the bytes
  // really used, and the vector is cut to that.
  uLongf length = compressBound(data.size());
  PictureBytes b(length);
  compress2(b.data(), &length, data.data(), data.size(), Z_BEST_COMPRESSION);
  b.resize(length);
  return b;
}

// A colour profile of `length` bytes that libpng takes for an RGB picture: its header (the size,
// an RGB monitor profile on XYZ, the D50 white, "acsp"), no tags, and zeros to its end.
PictureBytes ColourProfile(uint32_t length) {
  // Each resize pads with zeros up to the next field's fixed offset: "acsp" at 36, the white point
  // at 68. `length` must be at least 132 for the header and tag count to fit.
  PictureBytes b;
  Be(b, length, 4);
  Be(b, 0, 4);
  Be(b, 0x02100000, 4);  // version 2.1
  Text(b, "mntrRGB XYZ ");
  b.resize(36, 0);
  Text(b, "acsp");
  b.resize(68, 0);
  for (uint32_t word : {0x0000F6D6u, 0x00010000u, 0x0000D32Du}) Be(b, word, 4);
  b.resize(length, 0);  // the tag count, at 128, is 0
  return b;
}

}  // namespace

PictureBytes PsdOfLongRows() {
  // Compression 1 is run-length coding, which puts a table of packed row sizes before the rows,
  // one for each row of each channel.
  PictureBytes b = PsdHeader(3, 8, 1);
  for (int row = 0; row < 16 * 3; ++row) Be(b, 134, 2);
  for (int row = 0; row < 16 * 3; ++row) {
    // 67 pairs make the 134 bytes the table promises, yet unpack to 67 * 128 = 8576 bytes for a
    // row that holds 16.
    for (int i = 0; i < 67; ++i) b.insert(b.end(), {0x81, 0x55});  // runs of 128 bytes
  }
  return b;
}

PictureBytes PsdOfDepth72() {
  PictureBytes b = PsdHeader(3, 72, 0);
  // Enough raw data for 8-bit samples, 768 bytes, while 72-bit samples would take 6912.
  b.resize(b.size() + 16 * 16 * 3, 0x55);
  return b;
}

PictureBytes IconOfDepth(int bits) {
  const uint32_t side = 16;
  // Rows are padded to 32 bits: at 4 bits, 64 bits make 8 bytes; at 1 bit, 16 bits are rounded up
  // to 4. The one-bit mask pads the same way.
  const uint32_t row = (side * bits + 31) / 32 * 4, maskRow = 4;
  // Four bytes for each of the 2^bits colours, so 64 at 4 bits and 1024 at 8; deeper pictures have
  // no palette.
  const uint32_t palette = bits <= 8 ? 4u << bits : 0;
  PictureBytes image;
  Le(image, 40, 4);
  Le(image, side, 4);
  // An icon's bitmap header counts the colour rows and the mask rows together, hence twice the
  // side.
  Le(image, 2 * side, 4);
  Le(image, 1, 2);
  Le(image, bits, 2);
  image.resize(40, 0);
  image.resize(image.size() + palette + row * side, 0x55);
  image.resize(image.size() + maskRow * side, 0);
  PictureBytes b;
  Le(b, 0, 2);
  Le(b, 1, 2);
  Le(b, 1, 2);
  b.insert(b.end(), {static_cast<uint8_t>(side), static_cast<uint8_t>(side), 0, 0});
  Le(b, 1, 2);
  Le(b, bits, 2);
  Le(b, image.size(), 4);
  // The picture starts after the 6-byte icon header and its single 16-byte entry.
  Le(b, 22, 4);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

// The entry says 16 by 16 at 32 bits whatever the PNG itself declares, and the PNG is stored whole
// in place of a bitmap.
PictureBytes IconOfPng(const PictureBytes& png) {
  PictureBytes b;
  for (uint32_t word : {0u, 1u, 1u}) Le(b, word, 2);
  b.insert(b.end(), {16, 16, 0, 0});
  Le(b, 1, 2);
  Le(b, 32, 2);
  Le(b, png.size(), 4);
  Le(b, 22, 4);
  b.insert(b.end(), png.begin(), png.end());
  return b;
}

PictureBytes TiffOfSeparatePlanes(bool palette) {
  const uint32_t planeBytes = 16 * 16 / 2;
  if (palette) {
    std::vector<uint32_t> map(3 * 16);
    // Le keeps the low 16 bits, so entry 16 (65536) becomes 0 and each channel gets the same ramp
    // from 0 to 61440.
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint32_t>(i * 4096);
    return Tiff({{256, 3, 1, 16, {}}, {257, 3, 1, 16, {}}, {258, 3, 1, 4, {}}, {259, 3, 1, 1, {}},
                 {262, 3, 1, 3, {}}, {273, 4, 1, 0, {}}, {277, 3, 1, 1, {}}, {278, 3, 1, 16, {}},
                 {279, 4, 1, planeBytes, {}}, {284, 3, 1, 2, {}}, {320, 3, 48, 0, map}},
                PictureBytes(planeBytes, 0x5A));
  }
  // Four 4-bit samples a pixel, each plane in a strip of its own; the offsets are relative until
  // Tiff adds the strips' start.
  return Tiff({{256, 3, 1, 16, {}}, {257, 3, 1, 16, {}}, {258, 3, 4, 0, {4, 4, 4, 4}}, {259, 3, 1, 1, {}},
               {262, 3, 1, 1, {}}, {273, 4, 4, 0, {0, planeBytes, 2 * planeBytes, 3 * planeBytes}},
               {277, 3, 1, 4, {}}, {278, 3, 1, 16, {}},
               {279, 4, 4, 0, {planeBytes, planeBytes, planeBytes, planeBytes}},
               {284, 3, 1, 2, {}}},
              PictureBytes(4 * planeBytes, 0x5A));
}

// The strip is 24 zero bytes whatever the side, while the entries declare 16 bytes a pixel: a side
// of 1000 announces 16,000,000 bytes.
PictureBytes TiffOfFloats(uint32_t side) {
  return Tiff({
      {256, 4, 1, side, {}},
      {257, 4, 1, side, {}},
      {258, 3, 4, 0, {32, 32, 32, 32}},
      {259, 3, 1, 8, {}},  // deflate
      {262, 3, 1, 2, {}},
      {273, 4, 1, 0, {}},
      {277, 3, 1, 4, {}},
      {278, 4, 1, side, {}},
      {279, 4, 1, 24, {}},
      {284, 3, 1, 1, {}},
      {338, 3, 1, 2, {}},
      {339, 3, 4, 0, {3, 3, 3, 3}},  // IEEE floats
  }, PictureBytes(24, 0));
}

PictureBytes SunRasterOfManyRows() {
  PictureBytes b;
  // 16 wide and 65536 high at 8 bits would need 1,048,576 bytes; the 256 declared and stored fill
  // 16 rows.
  for (uint32_t word : {0x59A66A95u, 16u, 65536u, 8u, 256u, 1u, 0u, 0u}) Be(b, word, 4);
  b.resize(b.size() + 256, 0);  // pixels stored as they are, far fewer than the rows
  return b;
}

PictureBytes JpegOfEmptyScans(int width, int height, int scans) {
  PictureBytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.resize(b.size() + 64, 1);  // a quantisation table of ones
  // A progressive frame, which may be spread over many scans.
  b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08});
  Be(b, height, 2);
  Be(b, width, 2);
  b.insert(b.end(), {0x01, 0x01, 0x11, 0x00});
  // A DC table of one code: "0", a difference of 0.
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});
  b.resize(b.size() + 15, 0);
  b.push_back(0x00);
  // Each scan is a bare 10-byte header for the DC coefficient with no coded data after it, so a
  // small file can ask for many passes over a large picture.
  for (int i = 0; i < scans; ++i) b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

PictureBytes JpegOfNoData(int width, int height, bool colour, bool restarts) {
  PictureBytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.resize(b.size() + 64, 1);  // a quantisation table of ones
  const int components = colour ? 3 : 1;
  b.insert(b.end(), {0xFF, 0xC0});
  Be(b, 8 + 3 * components, 2);
  b.push_back(8);
  Be(b, height, 2);
  Be(b, width, 2);
  b.push_back(static_cast<uint8_t>(components));
  // In colour the first component is sampled twice each way, which makes a coded unit 16 pixels
  // wide and high instead of 8.
  for (int c = 0; c < components; ++c) b.insert(b.end(), {uint8_t(c + 1), uint8_t(colour && c == 0 ? 0x22 : 0x11), 0});
  // A DC table and an AC table of one code each: "0", a difference of 0 and the end of the block.
  for (uint8_t table : {0x00, 0x10}) {
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, table, 0x01});
    b.resize(b.size() + 15, 0);
    b.push_back(0x00);
  }
  // A restart interval of 1 calls for a marker between every two coded units.
  if (restarts) b.insert(b.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
  b.insert(b.end(), {0xFF, 0xDA});
  Be(b, 6 + 2 * components, 2);
  b.push_back(static_cast<uint8_t>(components));
  for (int c = 0; c < components; ++c) b.insert(b.end(), {uint8_t(c + 1), 0x00});
  b.insert(b.end(), {0, 63, 0});
  const int mcu = colour ? 16 : 8;
  // Units are rounded up: 100 by 50 in colour gives 7 * 4 = 28.
  const int64_t mcus = int64_t{(width + mcu - 1) / mcu} * ((height + mcu - 1) / mcu);
  if (restarts) {
    b.reserve(b.size() + 2 * static_cast<size_t>(mcus) + 2);
    // Markers stand between units, so 28 units take 27; their numbers run from 0 to 7 and start
    // over.
    for (int64_t i = 0; i + 1 < mcus; ++i) b.insert(b.end(), {0xFF, static_cast<uint8_t>(0xD0 + (i & 7))});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// Puts `segment` before the nth segment with this marker, counting from 1. Without such a match in
// a file that closes with its end marker, it lands before that marker. The walk follows the
// lengths in `jpeg`, so they must be right.
PictureBytes JpegWithSegment(const PictureBytes& jpeg, const PictureBytes& segment, uint8_t marker, int nth) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && !(jpeg[at + 1] == marker && --nth == 0)) {
    const bool scan = jpeg[at + 1] == 0xDA;
    at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    // In coded data FF 00 is a stuffed byte and FF D0 to FF D7 are restarts; another marker ends
    // the scan.
    const auto ends = [&jpeg](size_t i) { return jpeg[i] == 0xFF && jpeg[i + 1] != 0 && (jpeg[i + 1] & 0xF8) != 0xD0; };
    while (scan && at + 1 < jpeg.size() && !ends(at)) ++at;  // past the coded data and its restarts
  }
  PictureBytes b(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  b.insert(b.end(), segment.begin(), segment.end());
  b.insert(b.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return b;
}

// The offsets are fixed by hand: the first directory takes 18 bytes from 8 to 26, the second 30
// from 26 to 56. The segment length has two bytes, so the thumbnail may have at most 65471.
PictureBytes ExifThumbnailSegment(const PictureBytes& thumbnail) {
  PictureBytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  Le(tiff, 1, 2);  // the first directory, at 8: the orientation, upright
  for (uint32_t word : {0x0112u, 3u}) Le(tiff, word, 2);
  for (uint32_t word : {1u, 1u, 26u}) Le(tiff, word, 4);  // ... then the offset of the second
  Le(tiff, 2, 2);  // the second, at 26: the thumbnail's offset (56, after it) and length
  for (uint32_t word : {0x0201u, 4u}) Le(tiff, word, 2);
  for (uint32_t word : {1u, 56u}) Le(tiff, word, 4);
  for (uint32_t word : {0x0202u, 4u}) Le(tiff, word, 2);
  for (uint32_t word : {1u, static_cast<uint32_t>(thumbnail.size()), 0u}) Le(tiff, word, 4);
  tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
  PictureBytes b = {0xFF, 0xE1};
  Be(b, 2 + 6 + tiff.size(), 2);
  b.insert(b.end(), {'E', 'x', 'i', 'f', 0, 0});
  b.insert(b.end(), tiff.begin(), tiff.end());
  return b;
}

// Code 0x10 marks a thumbnail stored as JPEG. The two-byte length leaves room for 65527 bytes of
// it.
PictureBytes JfxxThumbnailSegment(const PictureBytes& thumbnail) {
  PictureBytes b = {0xFF, 0xE0};
  Be(b, 2 + 6 + thumbnail.size(), 2);
  b.insert(b.end(), {'J', 'F', 'X', 'X', 0, 0x10});
  b.insert(b.end(), thumbnail.begin(), thumbnail.end());
  return b;
}

// Header only, with no pixels after it: a side of 1000 announces 12,000,000 bytes. The negative
// scale means little-endian floats.
PictureBytes FloatMapHeader(int side) {
  PictureBytes b;
  Text(b, "PF\n" + std::to_string(side) + " " + std::to_string(side) + "\n-1.0\n");
  return b;
}

PictureBytes RadianceHeader(int side) {
  PictureBytes b;
  Text(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(side) + " +X " + std::to_string(side) + "\n");
  return b;
}

// The end chunk follows the header directly, so the declared size has no image data behind it.
PictureBytes PngHeaderOnly(uint32_t width, uint32_t height, int depth, int colour) {
  PictureBytes b = PngStart(width, height, depth, colour);
  PngChunk(b, "IEND", {});
  return b;
}

// With `profile`, `inflated` is also the profile's length and must meet ColourProfile's minimum.
// The picture itself is a valid 16 by 16 RGB one, red on the left and blue on the right.
PictureBytes PngOfCompressedChunks(int texts, uint32_t inflated, bool profile) {
  PictureBytes b = PngStart(16, 16, 8, 2);
  PictureBytes text = {'A', 0};  // a keyword
  Text(text, "kept, as it is no larger than its chunk");
  const PictureBytes letters(inflated, 'A');
  if (profile) {
    PictureBytes data = {'I', 'C', 'C', 0, 0};  // the profile's name, then deflate
    const PictureBytes deflated = Deflated(ColourProfile(inflated));
    data.insert(data.end(), deflated.begin(), deflated.end());
    PngChunk(b, "iCCP", data);
  }
  PngChunk(b, "tEXt", text);
  const PictureBytes zText = [&] {
    PictureBytes data = {'Z', 0, 0};  // keyword, deflate
    const PictureBytes deflated = Deflated(letters);
    data.insert(data.end(), deflated.begin(), deflated.end());
    return data;
  }();
  const PictureBytes iText = [&] {
    PictureBytes data = {'I', 0, 1, 0, 0, 0};  // keyword, compressed by deflate, no language or translation
    const PictureBytes deflated = Deflated(letters);
    data.insert(data.end(), deflated.begin(), deflated.end());
    return data;
  }();
  // Alternates the two kinds, starting with zTXt. The payloads are deflated once above and reused
  // for each chunk.
  const auto compressedTexts = [&](int count) {
    for (int i = 0; i < count; ++i) PngChunk(b, i % 2 ? "iTXt" : "zTXt", i % 2 ? iText : zText);
  };
  // Half the texts go before the image data and the rest after it: of 5, 2 come before and 3
  // after.
  compressedTexts(texts / 2);
  PictureBytes rows;
  for (int y = 0; y < 16; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < 16; ++x) rows.insert(rows.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255)});
  }
  PngChunk(b, "IDAT", Deflated(rows));
  compressedTexts(texts - texts / 2);
  PngChunk(b, "IEND", {});
  return b;
}

PictureBytes PngWithChunks(const PictureBytes& png, const char* type, uint32_t bytes) {
  PictureBytes chunks;
  for (uint32_t left = bytes; left > 0;) {
    // At most 4 MiB a chunk, so 10 MiB become chunks of 4, 4 and 2.
    const uint32_t length = std::min<uint32_t>(left, 4 << 20);
    PictureBytes data;
    // The explicit length of 8 keeps the zero that ends the keyword; a plain literal would stop
    // before it.
    Text(data, std::string("Comment\0", 8).substr(0, std::min<uint32_t>(length, 8)));
    data.resize(length, 'A');
    PngChunk(chunks, type, data);
    left -= length;
  }
  const char idat[] = "IDAT";
  PictureBytes b = png;
  // The search finds the chunk's type, and four bytes back is its length, where the chunk begins.
  // `png` must hold an IDAT, with those letters nowhere earlier.
  b.insert(std::search(b.begin(), b.end(), idat, idat + 4) - 4, chunks.begin(), chunks.end());
  return b;
}

PictureBytes GifWithComments(const PictureBytes& gif, uint32_t bytes) {
  const auto comment = [](uint32_t letters) {
    PictureBytes b = {0x21, 0xFE};
    // Comment data goes in sub-blocks of up to 255 bytes, each led by its length: 600 letters
    // become 255, 255 and 90. A zero length closes the comment.
    for (uint32_t left = letters; left > 0;) {
      const uint8_t length = static_cast<uint8_t>(std::min<uint32_t>(left, 255));
      b.push_back(length);
      b.resize(b.size() + length, 'C');
      left -= length;
    }
    b.push_back(0);
    return b;
  };
  size_t first = 13;  // the first block, after the screen descriptor and its colour table
  // The low three bits give the table's size, 3 * 2^(n + 1) bytes: for 7 that is 768, so the first
  // block is at 781.
  if (gif[10] & 0x80) first += size_t{3} << ((gif[10] & 7) + 1);
  const PictureBytes before = comment(bytes), after = comment(40);
  PictureBytes b(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(first));
  b.insert(b.end(), before.begin(), before.end());
  // Leaves off the last byte so the second comment comes before the trailer; `gif` must therefore
  // end with exactly that byte.
  b.insert(b.end(), gif.begin() + static_cast<std::ptrdiff_t>(first), gif.end() - 1);
  b.insert(b.end(), after.begin(), after.end());
  b.push_back(gif.back());  // the trailer
  return b;
}

PictureBytes PngOfBrokenData() {
  PictureBytes b = PngStart(16, 16, 8, 2);
  // PngChunk gives these bytes a correct CRC, so the chunk reads well and the fault shows only on
  // inflating.
  PngChunk(b, "IDAT", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b', '!', '!'});
  PngChunk(b, "IEND", {});
  return b;
}

}  // namespace t7test
