// Tests of the imaging kit's renders of pictures phones make every day: 48-megapixel JPEG, PNG and
// TIFF thumbnails made with memory of the thumbnail's size (measured in a child process), an
// interlaced PNG, CMYK and YCCK JPEGs (Adobe's inverted form and the plain one); and the pixel
// bound: small files whose headers claim more pixels than the kit decodes are refused at the
// header, before any decoder allocates for them (the indexer's sizes come from the same check);
// and the hostile files of the kit's formats that once crashed, stalled or ballooned a decoder (a
// PNG's compressed chunks among them).
#include "caps/KitRenderTask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "StreamedPictures.h"
#include "caps/KitPictureFile.h"
#include "caps/KitSession.h"
#include "support/HostilePictures.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"

namespace {

using albumtest::Bytes;
using albumtest::Rgb;

// A 5-6-5 render target.
struct Target {
  Bytes pixels;
  caps::KitPicture picture;
  Target(int width, int height) : pixels(size_t(width) * 2 * height) {
    picture.buffer = {static_cast<uint32_t>(pixels.size()), pixels.data()};
    picture.width = width;
    picture.height = height;
    picture.stride = width * 2;
    picture.format = caps::kColourRgb565Target;
  }
  Rgb At(int x, int y) const { return albumtest::PixelAt(pixels.data(), picture.stride, x, y); }
};

// Renders the picture into a width x height target; the result code.
caps::KitResult Render(const Bytes& file, caps::KitFormat format, Target* target) {
  std::unique_ptr<caps::KitSession> session;
  const caps::KitResult opened = caps::KitSession::OpenMemory(file.data(), file.size(), format, nullptr, &session);
  return opened == caps::CERR_OK ? session->Render(target->picture) : opened;
}

::testing::AssertionResult Quarters(const Target& target, Rgb bottomRight, int tolerance) {
  const int w = target.picture.width, h = target.picture.height;
  const struct {
    int x, y;
    Rgb want;
  } points[] = {{w / 4, h / 4, albumtest::kRed},
                {3 * w / 4, h / 4, albumtest::kGreen},
                {w / 4, 3 * h / 4, albumtest::kBlue},
                {3 * w / 4, 3 * h / 4, bottomRight}};
  for (const auto& p : points) {
    if (!albumtest::Near(target.At(p.x, p.y), p.want, tolerance))
      return ::testing::AssertionFailure() << albumtest::ToString(target.At(p.x, p.y)) << " at " << p.x << ","
                                           << p.y << ", not " << albumtest::ToString(p.want);
  }
  return ::testing::AssertionSuccess();
}

using t7test::kMeasuresMemory;
using t7test::PeakGrowthKib;

// A phone's 48-megapixel photo in each format decodes into a thumbnail; the whole picture would take
// 144 MB as RGB, the render takes a few megabytes beyond the file it reads.
TEST(KitRenderTask, FortyEightMegapixelPicturesMakeThumbnailsWithLittleMemory) {
  constexpr int kWidth = 8000, kHeight = 6000;
  constexpr long kMostKib = 32 * 1024;
  for (const caps::KitFormat format : {caps::kFormatJpeg, caps::kFormatPng, caps::kFormatTiff}) {
    SCOPED_TRACE(format);
    const Bytes file = albumtest::StreamedQuarters(format, kWidth, kHeight);
    ASSERT_FALSE(file.empty());
    Target target(256, 192);
    ASSERT_EQ(Render(file, format, &target), caps::CERR_OK);
    EXPECT_TRUE(Quarters(target, albumtest::kWhite, 16));
    if (kMeasuresMemory) {
      const long growth = PeakGrowthKib([&] {
        Target again(256, 192);
        Render(file, format, &again);
      });
      ASSERT_GE(growth, 0);
      EXPECT_LT(growth, kMostKib) << "KiB";
      std::printf("48-megapixel %s thumbnail: peak %ld KiB past the file\n",
                  format == caps::kFormatJpeg ? "JPEG" : format == caps::kFormatPng ? "PNG" : "TIFF", growth);
    }
  }
}

TEST(KitRenderTask, AnInterlacedPngDecodesPassByPass) {
  const Bytes file = albumtest::StreamedQuarters(caps::kFormatPng, 603, 401, true);
  for (const auto& size : {std::pair{603, 401}, std::pair{64, 48}}) {
    Target target(size.first, size.second);
    ASSERT_EQ(Render(file, caps::kFormatPng, &target), caps::CERR_OK);
    EXPECT_TRUE(Quarters(target, albumtest::kWhite, 8)) << size.first;
  }
}

TEST(KitRenderTask, CmykAndYcckJpegsDecodeInAdobesInvertedFormAndThePlainOne) {
  for (const auto form : {albumtest::InkForm::kAdobeCmyk, albumtest::InkForm::kAdobeYcck,
                          albumtest::InkForm::kPlainCmyk}) {
    SCOPED_TRACE(static_cast<int>(form));
    const Bytes file = albumtest::InkJpeg(form, 160, 120);
    Target target(80, 60);
    ASSERT_EQ(Render(file, caps::kFormatJpeg, &target), caps::CERR_OK);
    EXPECT_TRUE(Quarters(target, albumtest::kGrey, 24));
  }
}

// Small files claiming large pictures: each is refused from its header. A JPEG of 900 megapixels
// (progressive, which libjpeg would start by allocating its every coefficient: 2.8 GB), a PNG, a
// GIF frame and a TIFF over the bound; and an 84-byte BMP of 2,686,988 x 8 pixels (within the bound)
// whose rows are not in the file.
TEST(KitRenderTask, HeadersClaimingMoreThanTheFileOrTheBoundAreRefusedBeforeDecoding) {
  Bytes png = albumtest::StreamedQuarters(caps::kFormatPng, 16, 16);
  png[18] = 0x4E, png[19] = 0x20, png[22] = 0x4E, png[23] = 0x20;  // 20000 x 20000, with the chunk's CRC
  uint32_t crc = 0xFFFFFFFF;
  for (size_t at = 12; at < 29; ++at) {
    crc ^= png[at];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
  Bytes gif = albumtest::QuartersPicture(caps::kFormatGif, 16, 16);
  for (size_t at = 13; at + 9 < gif.size(); ++at) {
    if (gif[at] == 0x2C) {  // the first image descriptor: 65535 x 65535
      gif[at + 5] = gif[at + 6] = gif[at + 7] = gif[at + 8] = 0xFF;
      break;
    }
  }
  Bytes tiff = albumtest::StreamedQuarters(caps::kFormatTiff, 16, 16);
  {  // the width and length entries of its directory: 12000 x 12000
    const size_t directory = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | size_t(tiff[7]) << 24;
    const size_t entries = tiff[directory] | tiff[directory + 1] << 8;
    for (size_t i = 0; i < entries; ++i) {
      uint8_t* entry = &tiff[directory + 2 + 12 * i];
      const int tag = entry[0] | entry[1] << 8;
      if (tag == 256 || tag == 257) entry[8] = 0xE0, entry[9] = 0x2E, entry[10] = entry[11] = 0;
    }
  }
  Bytes bmp = {'B', 'M', 84, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  for (const uint32_t v : {2686988u, 8u}) bmp.insert(bmp.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0});
  bmp.insert(bmp.end(), {1, 0, 24, 0});  // one plane, 24 bits, then no compression and zeros
  bmp.resize(84, 0);

  const struct {
    const char* name;
    caps::KitFormat format;
    Bytes file;
    caps::KitResult refused;
  } cases[] = {
      {"JPEG", caps::kFormatJpeg, albumtest::ProgressiveJpegClaiming(30000, 30000), caps::CERR_MEMORY},
      {"PNG", caps::kFormatPng, png, caps::CERR_MEMORY},
      {"GIF", caps::kFormatGif, gif, caps::CERR_MEMORY},
      {"TIFF", caps::kFormatTiff, tiff, caps::CERR_MEMORY},
      {"BMP", caps::kFormatBmp, bmp, caps::CERR_CORRUPT_DATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caps::DetectFormat(c.file.data(), c.file.size()), c.format);
    std::unique_ptr<caps::KitSession> session;
    EXPECT_EQ(caps::KitSession::OpenMemory(c.file.data(), c.file.size(), c.format, nullptr, &session), c.refused);
    EXPECT_EQ(session, nullptr);
    int width = -1, height = -1;
    EXPECT_EQ(caps::ReadPictureSize(c.file.data(), c.file.size(), c.format, &width, &height), c.refused);
    EXPECT_EQ(width, 0);
  }
  EXPECT_LE(cases[0].file.size(), 1000u) << "a few hundred bytes";
}

// Hostile files in the kit's formats: TIFFs of separate planes (4-bit grey samples, a palette) and
// of floats, progressive JPEGs whose empty scans each cost a pass over the picture (bounded in number
// and in the blocks they go over together), and a PNG that is there but whose data is broken. Each ends in its result code, in seconds.
TEST(KitRenderTask, HostileFilesOfTheKitsFormatsEndInTheirResult) {
  const Bytes emptyScans = t7test::JpegOfEmptyScans(8192, 8192, 1000);
  const struct {
    const char* name;
    caps::KitFormat format;
    Bytes file;
    caps::KitResult result;
  } cases[] = {
      {"a TIFF of 4-bit samples in separate planes", caps::kFormatTiff, t7test::TiffOfSeparatePlanes(false),
       caps::CERR_UNSUPPORTED_FORMAT},
      {"a palette TIFF in separate planes", caps::kFormatTiff, t7test::TiffOfSeparatePlanes(true), caps::CERR_OK},
      {"a TIFF of 8192 x 8192 floats", caps::kFormatTiff, t7test::TiffOfFloats(8192), caps::CERR_MEMORY},
      {"a JPEG of 8192 x 8192 in 1,000 empty scans", caps::kFormatJpeg, emptyScans, caps::CERR_CORRUPT_DATA},
      // Over the blocks the scan of a 200-megapixel photo goes over.
      {"a JPEG of 8192 x 8192 in 5 empty scans", caps::kFormatJpeg, t7test::JpegOfEmptyScans(8192, 8192, 5),
       caps::CERR_CORRUPT_DATA},
      {"a JPEG of 64 x 64 in 1,001 empty scans", caps::kFormatJpeg, t7test::JpegOfEmptyScans(64, 64, 1001),
       caps::CERR_CORRUPT_DATA},
      {"a JPEG of 64 x 64 in 1,000 empty scans", caps::kFormatJpeg, t7test::JpegOfEmptyScans(64, 64, 1000),
       caps::CERR_OK},
      {"a PNG whose data is broken", caps::kFormatPng, t7test::PngOfBrokenData(), caps::CERR_CORRUPT_DATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caps::DetectFormat(c.file.data(), c.file.size()), c.format);
    Target target(32, 24);
    EXPECT_EQ(Render(c.file, c.format, &target), c.result);
  }
  EXPECT_LT(emptyScans.size(), 11000u) << "ten bytes a scan";
}

// A PNG's compressed text and colour profile, which libpng would inflate (here 32 chunks before
// the image data of 7 MiB each once inflated, from a file of 450 KiB), are left out before libpng
// reads the file: the picture renders, and its render holds less than one chunk inflated.
TEST(KitRenderTask, APngsCompressedTextAndColourProfileAreNotInflated) {
  constexpr uint32_t kInflated = 7 << 20;
  const Bytes file = t7test::PngOfCompressedChunks(64, kInflated, true);
  int width = 0, height = 0;
  ASSERT_EQ(caps::ReadPictureSize(file.data(), file.size(), caps::kFormatPng, &width, &height), caps::CERR_OK);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  Target target(16, 16);
  ASSERT_EQ(Render(file, caps::kFormatPng, &target), caps::CERR_OK);
  EXPECT_TRUE(albumtest::Near(target.At(3, 8), albumtest::kRed, 8));
  EXPECT_TRUE(albumtest::Near(target.At(12, 8), albumtest::kBlue, 8));
  if (kMeasuresMemory) {
    const long growth = PeakGrowthKib([&] {
      Target again(16, 16);
      Render(file, caps::kFormatPng, &again);
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, long{kInflated / 1024}) << "KiB";
  }
}

// Bitmaps whose header shows a form FreeImage's loader does not take (a depth, a compression on
// the wrong depth, run-length coding of rows top-down, a palette larger than the depth) are refused
// from the header, as unsupported.
TEST(KitRenderTask, BitmapsOfFormsTheDecoderDoesNotTakeAreRefusedFromTheHeader) {
  const auto bmp = [](int32_t height, int bits, uint32_t compression, uint32_t colours) {
    Bytes b(54 + 4096, 0);
    const auto put = [&b](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(10, 54, 4), put(14, 40, 4), put(18, 16, 4), put(22, uint32_t(height), 4), put(26, 1, 2);
    put(28, uint32_t(bits), 2), put(30, compression, 4), put(46, colours, 4);
    return b;
  };
  const struct {
    const char* name;
    Bytes file;
    caps::KitResult result;
  } cases[] = {
      {"8 bits, RLE8", bmp(16, 8, 1, 0), caps::CERR_OK},
      {"8 bits, RLE4", bmp(16, 8, 2, 0), caps::CERR_UNSUPPORTED_FORMAT},
      {"8 bits, RLE8, rows top-down", bmp(-16, 8, 1, 0), caps::CERR_UNSUPPORTED_FORMAT},
      {"24 bits in bit fields", bmp(16, 24, 3, 0), caps::CERR_UNSUPPORTED_FORMAT},
      {"7 bits", bmp(16, 7, 0, 0), caps::CERR_UNSUPPORTED_FORMAT},
      {"compressed as a JPEG", bmp(16, 24, 4, 0), caps::CERR_UNSUPPORTED_FORMAT},
      {"4 bits with a palette of 999 colours", bmp(16, 4, 0, 999), caps::CERR_CORRUPT_DATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int width = 0, height = 0;
    EXPECT_EQ(caps::ReadPictureSize(c.file.data(), c.file.size(), caps::kFormatBmp, &width, &height), c.result);
  }
}

}  // namespace
