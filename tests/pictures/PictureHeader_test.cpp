// Tests of PictureHeader and of what the image loads make of hostile files: the formats known by
// their content alone, each format's checks before its decoder, the bound on the bytes a decode
// holds, the scans of a JPEG, the segments of a JPEG and the chunks of a PNG its decoder is not
// shown, and files that crashed, stalled or ballooned the image library, loaded where the Hello
// sample loads its sky, each refused with its reason in the run's problem line ("picture not found"
// only for a file that is not there).
#include "tessel7/pictures/PictureHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/RenderTest.h"
#include "support/CapturedTrace.h"
#include "support/HostilePictures.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/ResourceCache.h"

namespace {

using t7test::PictureBytes;
using tessel7::PictureHeader;
using Status = PictureHeader::Status;
using Format = PictureHeader::Format;

void PutLe(PictureBytes& b, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

PictureBytes Bmp(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t colours = 0) {
  PictureBytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 10, 54, 4);
  PutLe(b, 14, 40, 4);
  PutLe(b, 18, static_cast<uint32_t>(width), 4);
  PutLe(b, 22, static_cast<uint32_t>(height), 4);
  PutLe(b, 26, 1, 2);
  PutLe(b, 28, static_cast<uint32_t>(bits), 2);
  PutLe(b, 30, compression, 4);
  PutLe(b, 46, colours, 4);
  b.resize(54 + 4096, 0);
  return b;
}

// The hostile files, as a device owner would put one in place of the Hello sample's sky: each is
// refused with its reason, as a picture that is there and could not be decoded.
class HostilePictureTest : public t7test::RenderTest {};

TEST_F(HostilePictureTest, EachIsRefusedWithWhyWhereTheHelloSampleReadsItsSky) {
  struct Case {
    std::string name;
    PictureBytes bytes;
    std::string why;
  };
  const std::string notOurs =
      "its content is not a picture format the engine reads (PNG, JPEG, GIF, BMP, ICO, DDS or QTC)";
  const auto scanBlocks = [](const std::string& size) {
    return "a JPEG of " + size +
           " whose scans go over more than 4.5 Mi blocks (what the scan of a 200-megapixel photo goes over)";
  };
  std::vector<Case> cases = {
      {"1: a PSD whose run-length rows overflow", t7test::PsdOfLongRows(), notOurs},
      {"1: a raw PSD of 72 bits a channel", t7test::PsdOfDepth72(), notOurs},
      {"3: a TIFF of 4-bit samples in separate planes", t7test::TiffOfSeparatePlanes(false), notOurs},
      {"3: a palette TIFF in separate planes", t7test::TiffOfSeparatePlanes(true), notOurs},
      {"4: a Sun raster of 65,536 rows", t7test::SunRasterOfManyRows(), notOurs},
      {"5: a progressive JPEG of 8192 x 8192 in 20,000 empty scans", t7test::JpegOfEmptyScans(8192, 8192, 20000),
       scanBlocks("8192 x 8192")},
      {"5: a progressive JPEG of 8192 x 8192 in 1,000 empty scans", t7test::JpegOfEmptyScans(8192, 8192, 1000),
       scanBlocks("8192 x 8192")},
      {"6: a JPEG of 41,000 x 41,000 of no data, each block a pass of its one scan",
       t7test::JpegOfNoData(41000, 41000, false, false), scanBlocks("41000 x 41000")},
      {"5: a progressive JPEG of 64 x 64 in 20,000 empty scans", t7test::JpegOfEmptyScans(64, 64, 20000),
       "a JPEG of more than 1000 scans"},
      {"8: a TIFF of 8192 x 8192 floats", t7test::TiffOfFloats(8192), notOurs},
      {"8: a portable float map of 8192 x 8192", t7test::FloatMapHeader(8192), notOurs},
      {"8: a Radiance HDR of 8192 x 8192", t7test::RadianceHeader(8192), notOurs},
      {"8: an 8192 x 8192 PNG of 16-bit RGBA", t7test::PngHeaderOnly(8192, 8192, 16, 6),
       "a PNG of 8192 x 8192 whose decode would hold 768 MB (at most 288 MB)"},
      {"there, but its data is broken", t7test::PngOfBrokenData(), "a PNG that its decoder could not decode"},
  };
  for (int bits : {33, 34, 40, 48, 64, 160, 255}) {
    cases.push_back({"2: an icon of " + std::to_string(bits) + " bits", t7test::IconOfDepth(bits),
                     "an ICO whose first icon has " + std::to_string(bits) +
                         " bits per pixel (it reads 1, 4, 8, 16, 24 or 32)"});
  }
  EXPECT_LT(cases[9].bytes.size(), 210u) << "the float TIFF is a small file";

  const char16_t kSky[] = u"\\Samples\\Hello\\img\\sky.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Samples/Hello/img/sky.png", c.bytes);
    tessel7::ResourceCache::Destroy();
    ProblemTally::Reset();
    t7test::CapturedTrace trace;
    boost::shared_ptr<TextureResource> texture;
    EXPECT_FALSE(tessel7::ResourceCache::Instance().GetTexture(kSky, texture));
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotDecoded), 1);
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 0);
    // The line names the file and why (its middle cut out when long).
    const std::string summary = ProblemTally::Summary();
    EXPECT_NE(summary.find("1 picture that could not be decoded: \\Samples\\Hello\\img\\sky.png ("), std::string::npos)
        << summary;
    const std::string end = c.why.substr(c.why.size() > 60 ? c.why.size() - 60 : 0) + ")";
    EXPECT_NE(summary.find(end), std::string::npos) << summary;
    EXPECT_TRUE(trace.Contains(c.why)) << trace.Text();

    // The same file as a script's image loads it, whole, and from memory.
    tessel7::Image image;
    EXPECT_FALSE(image.LoadFile(kSky));
    EXPECT_NE(image.LoadProblem().find(c.why), std::string::npos) << image.LoadProblem();
    PictureBytes bytes = c.bytes;
    EXPECT_FALSE(image.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size())));
    EXPECT_EQ(nullptr, image.GetBitmap());
  }

  // Not there at all: not found, and nothing else.
  ProblemTally::Reset();
  boost::shared_ptr<TextureResource> texture;
  EXPECT_FALSE(tessel7::ResourceCache::Instance().GetTexture(u"\\Samples\\Hello\\img\\none.png", texture));
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 1);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotDecoded), 0);
}

TEST(PictureHeader, FormatsAreKnownByTheirContentAlone) {
  const struct {
    PictureBytes bytes;
    Format format;
  } cases[] = {
      {t7test::PngHeaderOnly(4, 4, 8, 2), Format::Png},
      {t7test::JpegOfEmptyScans(8, 8, 1), Format::Jpeg},
      {{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0}, Format::Gif},
      {Bmp(4, 4, 24, 0), Format::Bmp},
      {t7test::IconOfDepth(8), Format::Ico},
      {{'Q', 'T', 'C', '1', 0, 0, 0, 0}, Format::Qtc},
      {{'D', 'D', 'S', ' '}, Format::Dds},
      // Formats the image library reads but the engine does not: TIFF, Targa (no signature at all),
      // Photoshop, SGI, Sun raster; a cursor directory; and text.
      {t7test::TiffOfSeparatePlanes(false), Format::Unknown},
      {{0, 0, 2, 0, 0, 0, 16, 0, 16, 0, 24, 0, 0, 0, 0, 0, 0, 0}, Format::Unknown},
      {t7test::PsdOfDepth72(), Format::Unknown},
      {{0x01, 0xDA, 0, 1, 0, 2, 0, 2, 0, 2, 0, 1}, Format::Unknown},
      {t7test::SunRasterOfManyRows(), Format::Unknown},
      {{0, 0, 2, 0, 1, 0}, Format::Unknown},
      {{'h', 'e', 'l', 'l', 'o'}, Format::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PictureHeader::Name(c.format));
    PictureHeader header;
    const Status status = header.Read(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(status == Status::Unknown, c.format == Format::Unknown) << header.problem;
  }
}

// The bound is on the bytes of the decoded forms: the bitmap at the depth the library gives the
// picture, a 32-bit copy of any other depth on its way to a texture, a JPEG's coefficients.
TEST(PictureHeader, TheBoundIsOnTheBytesTheDecodeHolds) {
  const struct {
    const char* name;
    PictureBytes bytes;
    bool textureOnly;
    uint64_t bytesHeld;
    Status status;
  } cases[] = {
      {"8192 x 8192 RGBA PNG: 4 bytes a pixel", t7test::PngHeaderOnly(8192, 8192, 8, 6), false,
       (uint64_t{8192} * 8192 * 4) + 8192 * sizeof(void*), Status::Ok},
      {"8192 x 8192 palette PNG: 1 byte and the 32-bit copy", t7test::PngHeaderOnly(8192, 8192, 8, 3), false,
       (uint64_t{8192} * 8192 * 5) + 8192 * sizeof(void*), Status::Refused},
      {"6000 x 6000 RGB PNG of 16 bits: 6 bytes and the copy", t7test::PngHeaderOnly(6000, 6000, 16, 2), false,
       uint64_t{6000} * 6000 * 10 + 6000 * sizeof(void*), Status::Refused},
      {"4096 x 4096 RGB PNG of 16 bits", t7test::PngHeaderOnly(4096, 4096, 16, 2), false,
       uint64_t{4096} * 4096 * 10 + 4096 * sizeof(void*), Status::Ok},
      {"the largest RGBA PNG of 16 bits: more bytes than 64 bits count",
       t7test::PngHeaderOnly(INT32_MAX, INT32_MAX, 16, 6), false, UINT64_MAX, Status::Refused},
      // One component: the bitmap of 8 bits and its copy; the coefficients of a progressive JPEG.
      {"8192 x 8192 progressive JPEG, whole", t7test::JpegOfEmptyScans(8192, 8192, 2), false,
       uint64_t{8192} * 8192 * 5 + uint64_t{1024} * 1024 * 128, Status::Refused},
      {"8192 x 8192 progressive JPEG for a texture, at 1/8", t7test::JpegOfEmptyScans(8192, 8192, 2), true,
       uint64_t{1024} * 1024 * 5 + uint64_t{1024} * 1024 * 128, Status::Ok},
      {"a BMP of 20000 x 20000, run-length coded in a few bytes", Bmp(20000, 20000, 8, 1), false,
       uint64_t{20000} * 20000 * 5, Status::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureHeader header;
    EXPECT_EQ(header.Read(c.bytes.data(), c.bytes.size(), c.textureOnly), c.status) << header.problem;
    EXPECT_EQ(header.bytes, c.bytesHeld);
  }
}

// Each scan goes over the blocks of its components, however little it holds: the scans are bounded
// in number, and in the blocks they go over together by what the scan of a 200-megapixel photo of
// 4:2:0 colour goes over, so the largest photos pass, whatever restarts they make, and a picture of
// more blocks does not, whether in one scan of no data or in many.
TEST(PictureHeader, AJpegsScansAreBoundedInNumberAndInTheBlocksTheyGoOver) {
  const struct {
    const char* name;
    PictureBytes jpeg;
    Status status;
  } cases[] = {
      {"64 x 64 in 1,000 scans", t7test::JpegOfEmptyScans(64, 64, 1000), Status::Ok},
      {"64 x 64 in 1,001 scans", t7test::JpegOfEmptyScans(64, 64, 1001), Status::Refused},
      {"8192 x 8192 in 4 scans of 1 Mi blocks", t7test::JpegOfEmptyScans(8192, 8192, 4), Status::Ok},
      {"8192 x 8192 in 5 scans of 1 Mi blocks", t7test::JpegOfEmptyScans(8192, 8192, 5), Status::Refused},
      {"a 108-megapixel phone photo that restarts after every MCU", t7test::JpegOfNoData(12000, 9000, true, true),
       Status::Ok},
      {"a 200-megapixel photo", t7test::JpegOfNoData(16320, 12240, true, false), Status::Ok},
      {"a 268-megapixel photo", t7test::JpegOfNoData(16384, 16384, true, false), Status::Refused},
      {"41,000 x 41,000 of grey", t7test::JpegOfNoData(41000, 41000, false, false), Status::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureHeader header;
    EXPECT_EQ(header.Read(c.jpeg.data(), c.jpeg.size(), true), c.status) << header.problem;
  }
  // A JPEG cut inside a scan, and one whose scan names a component it has not.
  PictureBytes cut = t7test::JpegOfEmptyScans(16, 16, 1);
  cut.resize(cut.size() - 2);
  cut.insert(cut.end(), {0x12, 0x34});
  PictureBytes stranger = t7test::JpegOfEmptyScans(16, 16, 1);
  stranger[stranger.size() - 7] = 7;  // the scan's component
  PictureHeader header;
  EXPECT_EQ(header.Read(cut.data(), cut.size()), Status::Truncated);
  EXPECT_EQ(header.Read(stranger.data(), stranger.size()), Status::Refused);
}

// The segments of a JPEG that hold pictures of their own (an Exif block, a JFIF extension) are left
// out of what its decoder is shown, wherever they lie, and so is what follows its end; segments that
// only look like them stay. The copy the decoder reads counts in the bytes the decode holds.
TEST(PictureHeader, AJpegIsShownToItsDecoderWithoutTheSegmentsThatHoldPictures) {
  using t7test::JpegWithSegment;
  const PictureBytes plain = t7test::JpegOfEmptyScans(16, 16, 2);
  const PictureBytes exif = t7test::ExifThumbnailSegment(t7test::JpegOfEmptyScans(8, 8, 1));
  const PictureBytes jfxx = t7test::JfxxThumbnailSegment(t7test::JpegOfEmptyScans(8, 8, 1));
  const auto segment = [](uint8_t marker, std::string data) {
    PictureBytes b = {0xFF, marker, 0, static_cast<uint8_t>(2 + data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  PictureBytes trailed = JpegWithSegment(plain, jfxx, 0xC2);
  trailed.insert(trailed.end(), {0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0});  // after the end: not read
  PictureBytes lookalikes = plain;
  for (const PictureBytes& b :
       {segment(0xE2, std::string("Exif\0\0II*\0", 10)), segment(0xE1, std::string("Exif\0X", 6)),
        segment(0xE1, "http://ns.adobe.com/xap/1.0/"), segment(0xE0, "JFXY"),
        segment(0xFE, std::string("JFXX\0\x10", 6)), segment(0xE0, std::string("JFIF\0\1\2", 7))}) {
    lookalikes = JpegWithSegment(lookalikes, b, 0xDA);
  }
  const struct {
    const char* name;
    PictureBytes bytes;
    bool leftOut;
  } cases[] = {
      {"a JPEG of no such segment", plain, false},
      {"an Exif block before the frame", JpegWithSegment(plain, exif, 0xC2), true},
      {"an Exif block, a JFIF extension and an Exif block between the scans",
       JpegWithSegment(JpegWithSegment(JpegWithSegment(plain, exif, 0xDB), jfxx, 0xC2), exif, 0xDA, 2), true},
      {"a JFIF extension, and bytes after the end", trailed, true},
      {"segments that only look like them", lookalikes, false},
      // The image library reads its identifier whole, past the segment's end.
      {"an Exif block cut inside its identifier", JpegWithSegment(plain, segment(0xE1, "Exif"), 0xDA), true},
  };
  PictureHeader header;
  ASSERT_EQ(header.Read(plain.data(), plain.size()), Status::Ok) << header.problem;
  const uint64_t plainBytes = header.bytes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(header.Read(c.bytes.data(), c.bytes.size()), Status::Ok) << header.problem;
    EXPECT_EQ(header.shown.empty(), !c.leftOut);
    PictureBytes shown;
    for (const auto& s : header.shown) {
      shown.insert(shown.end(), c.bytes.begin() + s.at, c.bytes.begin() + s.at + s.length);
    }
    if (c.leftOut) {
      EXPECT_EQ(shown, plain);
    }
    EXPECT_EQ(header.bytes, plainBytes + (c.leftOut ? plain.size() : 0));
  }
}

// The chunks of a PNG that libpng would inflate or keep whatever their size (compressed text before
// and after the image data, a colour profile, suggested palettes) are left out of what its decoder
// is shown, in a PNG file and in an icon of one; text stored as it is stays, and a PNG of none of
// them is shown as it is. The copy counts in the bytes the decode holds. A chunk that claims more
// than the file holds, or more than a chunk may, and a file without its end chunk, are refused.
TEST(PictureHeader, APngIsShownToItsDecoderWithoutTheChunksLibpngWouldInflate) {
  const PictureBytes plain = t7test::PngOfCompressedChunks(0, 0, false);
  const PictureBytes compressed = t7test::PngOfCompressedChunks(4, 1 << 20, true);
  // A chunk put in before the image data (its CRC is libpng's to check).
  const auto withChunk = [&plain](const char* type, uint32_t length, size_t stored) {
    PictureBytes b = plain;
    PictureBytes chunk = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.resize(chunk.size() + stored + 4, 1);
    const char idat[] = "IDAT";
    b.insert(std::search(b.begin(), b.end(), idat, idat + 4) - 4, chunk.begin(), chunk.end());
    return b;
  };
  const PictureBytes palettes = withChunk("sPLT", 16, 16);
  const PictureBytes icon = t7test::IconOfPng(compressed);
  PictureBytes plainIcon = t7test::IconOfPng(plain);
  std::copy_n(icon.begin(), 22, plainIcon.begin());  // the icon's directory gives the file's size

  PictureHeader header;
  ASSERT_EQ(header.Read(plain.data(), plain.size()), Status::Ok) << header.problem;
  EXPECT_TRUE(header.shown.empty());
  const uint64_t plainBytes = header.bytes;
  const struct {
    const char* name;
    PictureBytes bytes, shown;
  } cases[] = {
      {"a PNG of compressed text and a colour profile", compressed, plain},
      {"a PNG of a suggested palette", palettes, plain},
      {"an icon of a PNG of compressed text and a colour profile", icon, plainIcon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(header.Read(c.bytes.data(), c.bytes.size()), Status::Ok) << header.problem;
    PictureBytes shown;
    for (const auto& s : header.shown) shown.insert(shown.end(), c.bytes.begin() + s.at, c.bytes.begin() + s.at + s.length);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(header.bytes, plainBytes + c.shown.size());
  }

  PictureBytes cut = compressed;
  cut.resize(cut.size() - 14);  // inside the last compressed text
  PictureBytes endless = plain;
  endless.resize(endless.size() - 12);
  const struct {
    const char* name;
    PictureBytes bytes;
    Status status;
    std::string problem;
  } broken[] = {
      {"cut inside a chunk", cut, Status::Truncated, "a PNG cut inside a chunk"},
      {"without its end chunk", endless, Status::Truncated, "a PNG cut before its end chunk"},
      {"a chunk of 2^31 bytes", withChunk("tEXt", 0x80000000u, 0), Status::Refused,
       "a PNG with a chunk of 2147483648 bytes (a chunk holds at most 2147483647)"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(header.Read(c.bytes.data(), c.bytes.size()), c.status);
    EXPECT_EQ(header.problem, c.problem);
    EXPECT_TRUE(header.shown.empty());
  }
}

// What the load of a picture file holds beside its decode counts in its bound: the file itself, read
// whole, and what the decoders keep of it as they read it (a PNG's text stored as it is, which libpng
// keeps and the image library copies), but not chunks libpng drops unread. So 16 x 16 pixels behind
// 250 MB of text make 750 MB, over the bound.
TEST(PictureHeader, TheFileReadForItAndTheTextItsDecodersKeepCount) {
  const PictureBytes plain = t7test::PngOfCompressedChunks(0, 0, false);
  PictureHeader header;
  ASSERT_EQ(header.Read(plain.data(), plain.size()), Status::Ok) << header.problem;
  const uint64_t plainBytes = header.bytes;
  constexpr uint32_t kMiB = 1 << 20;
  const PictureBytes text = t7test::PngWithChunks(plain, "tEXt", 6 * kMiB);
  const PictureBytes privateChunk = t7test::PngWithChunks(plain, "prVt", 6 * kMiB);
  const struct {
    const char* name;
    const PictureBytes& bytes;
    uint64_t fileBytes;
    uint64_t bytesHeld;
  } cases[] = {
      {"the picture held by its caller", plain, 0, plainBytes},
      {"the picture read from its file", plain, plain.size(), plainBytes + plain.size()},
      {"6 MiB of text, kept and copied", text, 0, plainBytes + 12 * kMiB},
      {"6 MiB of a chunk libpng drops, in the file read", privateChunk, privateChunk.size(),
       plainBytes + privateChunk.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(header.Read(c.bytes.data(), c.bytes.size(), false, c.fileBytes), Status::Ok) << header.problem;
    EXPECT_EQ(header.bytes, c.bytesHeld);
  }

}

// Forms of the formats the engine reads that the image library mishandles (an icon's depth and
// sides, a bitmap's compression and palette, a DDS's depth and compression), each refused by the
// header; the forms it handles pass.
TEST(PictureHeader, EachFormatsFormsThatItsDecoderMishandlesAreRefused) {
  PictureBytes upsideDownIcon = t7test::IconOfDepth(24);
  PutLe(upsideDownIcon, 22 + 8, static_cast<uint32_t>(-32), 4);
  PictureBytes iconWithoutRows = t7test::IconOfDepth(24);
  iconWithoutRows.resize(iconWithoutRows.size() - 100);
  PutLe(iconWithoutRows, 14, static_cast<uint32_t>(iconWithoutRows.size() - 22), 4);
  PictureBytes iconOfAPng = t7test::IconOfDepth(24);
  const PictureBytes png = t7test::PngHeaderOnly(16, 16, 8, 6);
  iconOfAPng.resize(22);
  iconOfAPng.insert(iconOfAPng.end(), png.begin(), png.end());
  PutLe(iconOfAPng, 14, static_cast<uint32_t>(png.size()), 4);
  const auto dds = [](const char* code, uint32_t bits) {
    PictureBytes b(128 + 16 * 16 * 4, 0);
    std::copy_n("DDS ", 4, b.begin());
    PutLe(b, 4, 124, 4);
    PutLe(b, 12, 16, 4);
    PutLe(b, 16, 16, 4);
    PutLe(b, 80, code ? 0x4 : 0x40, 4);
    if (code) std::copy_n(code, 4, b.begin() + 84);
    PutLe(b, 88, bits, 4);
    return b;
  };
  const struct {
    const char* name;
    PictureBytes bytes;
    Status status;
  } cases[] = {
      {"icon of 8 bits", t7test::IconOfDepth(8), Status::Ok},
      {"icon of 32 bits", t7test::IconOfDepth(32), Status::Ok},
      {"icon of 0 bits", t7test::IconOfDepth(0), Status::Refused},
      {"icon of 2 bits", t7test::IconOfDepth(2), Status::Refused},
      {"icon of a negative height", upsideDownIcon, Status::Refused},
      {"icon without all its rows", iconWithoutRows, Status::Truncated},
      {"icon of a PNG", iconOfAPng, Status::Ok},
      {"BMP of 4 bits in RLE4", Bmp(16, 16, 4, 2), Status::Ok},
      {"BMP of 8 bits in RLE4", Bmp(16, 16, 8, 2), Status::Refused},
      {"BMP of 8 bits in RLE8, top-down", Bmp(16, -16, 8, 1), Status::Refused},
      {"BMP of 24 bits in bit fields", Bmp(16, 16, 24, 3), Status::Refused},
      {"BMP of 7 bits", Bmp(16, 16, 7, 0), Status::Refused},
      {"BMP compressed as a JPEG", Bmp(16, 16, 24, 4), Status::Refused},
      {"BMP of 8 bits with 999 colours", Bmp(16, 16, 8, 0, 999), Status::Refused},
      {"DDS of DXT5", dds("DXT5", 0), Status::Ok},
      {"DDS of ATI2", dds("ATI2", 0), Status::Refused},
      {"DDS of 32 bits", dds(nullptr, 32), Status::Ok},
      {"DDS of 33 bits", dds(nullptr, 33), Status::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureHeader header;
    EXPECT_EQ(header.Read(c.bytes.data(), c.bytes.size()), c.status) << header.problem;
  }
}

}  // namespace
