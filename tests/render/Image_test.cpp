// Tests of Image: decoding each picture format from memory and from files, whatever their names
// say, refusing truncated and lying files (the formats it does not read, and the hostile forms of
// those it does, are PictureHeader_test's), a JPEG decoded without the thumbnails it holds and a
// PNG without its compressed text and colour profile, a decode that runs out of memory anywhere
// (the image library's own requests among them), the texture sizes and the dithered 16-bit
// texels read back from GL, keep-texture, the UI-thread rules, deferred QTC uploads and the screen
// capture.
#include "tessel7/render/Image.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "luart/fastheap.h"
#include "luart/faults.h"
#include "platform/egl.h"
#include "platform/text.h"
#include "QtcFile.h"
#include "RenderTest.h"
#include "support/CapturedTrace.h"
#include "support/HostilePictures.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "TextureProbe.h"

namespace {

using Bstrlib::BString;
using t7test::QtcFile;
using t7test::TextureProbe;
using tessel7::Image;

// The first rows of the three dither tables.
constexpr int kBlueRow[16] = {192, 11, 183, 125, 26, 145, 44, 244, 8, 168, 139, 38, 174, 27, 141, 43};
constexpr int kGreenRow[16] = {184, 63, 169, 99, 204, 70, 111, 179, 62, 231, 101, 206, 132, 85, 237, 109};
constexpr int kRedRow[16] = {23, 233, 121, 159, 89, 149, 46, 82, 157, 122, 24, 150, 52, 226, 61, 143};

// Left half red, right half blue.
uint32_t Halves(int x, int width) { return x < width / 2 ? 0xFF0000 : 0x0000FF; }

class ImageTest : public t7test::RenderTest {
 protected:
  // Sets every pixel of a 24- or 32-bit bitmap.
  static void Fill(FIBITMAP* bitmap, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const unsigned bytes = FreeImage_GetBPP(bitmap) / 8;
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
      BYTE* p = FreeImage_GetScanLine(bitmap, y);
      for (unsigned x = 0; x < FreeImage_GetWidth(bitmap); ++x, p += bytes) {
        p[FI_RGBA_RED] = red;
        p[FI_RGBA_GREEN] = green;
        p[FI_RGBA_BLUE] = blue;
        if (bytes == 4) p[FI_RGBA_ALPHA] = alpha;
      }
    }
  }
  static bool LoadBytes(Image& image, std::vector<uint8_t> bytes) {
    return image.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size()));
  }
  static std::vector<uint8_t> HalvesFile(FREE_IMAGE_FORMAT format, int width, int height) {
    FIBITMAP* picture = Picture24(width, height, [width](int x, int) { return Halves(x, width); });
    if (format == FIF_GIF) {
      FIBITMAP* palette = FreeImage_ColorQuantize(picture, FIQ_WUQUANT);
      FreeImage_Unload(picture);
      picture = palette;
    }
    return Encode(picture, format);
  }
  // The pixel (x, y), y from the top, as 0xRRGGBB.
  static uint32_t PixelOf(Image& image, int x, int y) {
    FIBITMAP* wide = FreeImage_ConvertTo24Bits(image.GetBitmap());
    const BYTE* p = FreeImage_GetScanLine(wide, FreeImage_GetHeight(wide) - 1 - y) + 3 * x;
    const uint32_t rgb = p[FI_RGBA_RED] << 16 | p[FI_RGBA_GREEN] << 8 | p[FI_RGBA_BLUE];
    FreeImage_Unload(wide);
    return rgb;
  }
  static bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
  }
};

TEST(ImageSizes, TextureSidesArePowersOfTwoOfAtMost512) {
  const int powers[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {512, 512}, {513, 1024}};
  for (const auto& p : powers) EXPECT_EQ(p[1], Image::NextPowerTwo(p[0])) << p[0];
  const int sides[][2] = {{1, 1}, {100, 128}, {300, 512}, {512, 512}, {700, 512}};
  for (const auto& s : sides) EXPECT_EQ(s[1], Image::TextureSide(s[0])) << s[0];
}

TEST_F(ImageTest, DecodesEachFormatFromMemoryAndFromFiles) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    int width, height, depth;
  };
  const Case cases[] = {
      {"t/p.png", HalvesFile(FIF_PNG, 40, 20), 40, 20, 24},
      {"t/p.jpg", HalvesFile(FIF_JPEG, 40, 20), 40, 20, 24},
      {"t/p.bmp", HalvesFile(FIF_BMP, 40, 20), 40, 20, 24},
      {"t/p.gif", HalvesFile(FIF_GIF, 40, 20), 40, 20, 8},
      {"t/p.ico", HalvesFile(FIF_ICO, 20, 20), 20, 20, 24},  // icons are square
      {"t/p.dds", Dds(40, 20, [](int x, int) { return Halves(x, 40); }), 40, 20, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image fromMemory;
    ASSERT_TRUE(LoadBytes(fromMemory, c.bytes));
    EXPECT_TRUE(fromMemory.CanModify());
    EXPECT_EQ(c.width, fromMemory.GetWidth());
    EXPECT_EQ(c.height, fromMemory.GetHeight());
    EXPECT_EQ(c.depth, fromMemory.GetDepth());
    EXPECT_TRUE(Near(0xFF0000, PixelOf(fromMemory, 4, 3)));
    EXPECT_TRUE(Near(0x0000FF, PixelOf(fromMemory, c.width - 5, c.height - 4)));

    WriteFile(c.file, c.bytes);
    Image fromFile;
    ASSERT_TRUE(fromFile.LoadFile(BString(u"\\T\\") + platform::Utf8ToUtf16(c.file + 2).c_str()));
    EXPECT_EQ(c.width, fromFile.GetWidth());
    EXPECT_TRUE(Near(0x0000FF, PixelOf(fromFile, c.width - 5, c.height - 4)));
  }
}

TEST_F(ImageTest, AFileIsDecodedByItsContentWhenItsNameSaysNothingOrLies) {
  WriteFile("t/noextension", HalvesFile(FIF_PNG, 8, 8));
  WriteFile("t/lying.jpg", HalvesFile(FIF_BMP, 8, 8));
  for (const char16_t* path : {u"\\t\\noextension", u"\\t\\lying.jpg"}) {
    Image image;
    EXPECT_TRUE(image.LoadFile(path));
    EXPECT_EQ(8, image.GetWidth());
  }
}

TEST_F(ImageTest, AnUnknownFileFailsAndKeepsThePreviousPicture) {
  WriteFile("t/a.png", HalvesFile(FIF_PNG, 8, 4));
  WriteFile("t/notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  WriteFile("t/notes", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  Image image;
  ASSERT_TRUE(image.LoadFile(u"\\t\\a.png"));
  t7test::CapturedTrace output;
  EXPECT_FALSE(image.LoadFile(u"\\t\\notes"));
  EXPECT_TRUE(output.Contains("LoadFile(\\t\\notes) with unknown format"));
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(image.LoadMemory(text.data(), static_cast<unsigned long>(text.size())));
  EXPECT_EQ(8, image.GetWidth());
  EXPECT_TRUE(image.CanModify());
  EXPECT_FALSE(image.LoadFile(u"\\t\\missing"));
  EXPECT_EQ(8, image.GetWidth());
}

// The process runs out of memory at each request of a decode in turn, the image library's own
// requests among them: the image holds the whole picture, or none and says that memory was refused.
// (Not GIF: the library's GIF loader writes into the table of a bitmap header that it failed to
// make, and falls inside the library itself, before the image can see the bitmap.)
TEST_F(ImageTest, ADecodeThatRunsOutOfMemoryAnywhereFailsAsARefusalOfMemory) {
  for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG, FIF_BMP}) {
    SCOPED_TRACE(format);
    const std::vector<uint8_t> bytes = HalvesFile(format, 40, 20);
    Image started;  // the library started before its requests fail
    ASSERT_TRUE(LoadBytes(started, bytes));
    bool failed = true;
    for (size_t nth = 1; failed; ++nth) {
      SCOPED_TRACE("request " + std::to_string(nth) + " fails");
      Image image;
      luart::FailCountedRequest(nth);
      bool loaded = false, raised = false;
      try {
        loaded = LoadBytes(image, bytes);
      } catch (const std::bad_alloc&) {
        raised = true;
      }
      failed = !luart::CountedFailurePending();
      luart::FailCountedRequest(0);
      if (loaded) {
        EXPECT_EQ(40, image.GetWidth());
        EXPECT_TRUE(Near(0x0000FF, PixelOf(image, 35, 16)));
      } else {
        EXPECT_TRUE(failed);
        EXPECT_TRUE(raised || image.RefusedForMemory()) << image.LoadProblem();
      }
    }
  }
}

// Big-endian and little-endian words for the lying headers.
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(ImageTest, TruncatedAndLyingPictureFilesAreRefused) {
  const std::vector<uint8_t> png = HalvesFile(FIF_PNG, 16, 16);
  const std::vector<uint8_t> jpeg = HalvesFile(FIF_JPEG, 16, 16);
  const std::vector<uint8_t> bmp = HalvesFile(FIF_BMP, 16, 16);
  const std::vector<uint8_t> gif = HalvesFile(FIF_GIF, 16, 16);
  const std::vector<uint8_t> dds = Dds(16, 16, [](int x, int) { return Halves(x, 16); });
  size_t sof = 2;  // the JPEG's start-of-frame segment
  while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) sof += 2 + (jpeg[sof + 2] << 8 | jpeg[sof + 3]);
  size_t descriptor = 13 + ((gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0);  // the first image descriptor
  while (gif[descriptor] == 0x21) {
    descriptor += 2;
    while (gif[descriptor] != 0) descriptor += 1 + gif[descriptor];
    ++descriptor;
  }
  ASSERT_EQ(0x2C, gif[descriptor]);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto edited = [&](const char* name, std::vector<uint8_t> bytes, auto edit) {
    edit(bytes);
    cases.push_back({name, std::move(bytes)});
  };
  edited("PNG cut inside its header", png, [](auto& b) { b.resize(20); });
  edited("PNG cut inside its pixels", png, [](auto& b) { b.resize(b.size() / 2); });
  edited("PNG of width 0", png, [](auto& b) { PutBe32(b, 16, 0); });
  edited("PNG claiming 100000 x 100000", png, [](auto& b) {
    PutBe32(b, 16, 100000);
    PutBe32(b, 20, 100000);
  });
  edited("JPEG cut before its frame", jpeg, [&](auto& b) { b.resize(sof); });
  edited("JPEG cut inside its pixels", jpeg, [](auto& b) { b.resize(b.size() * 2 / 3); });
  edited("JPEG of height 0", jpeg, [&](auto& b) { PutLe(b, sof + 5, 0, 2); });
  edited("JPEG claiming 65535 x 65535", jpeg, [&](auto& b) { PutLe(b, sof + 5, 0xFFFFFFFF, 4); });
  edited("BMP cut inside its header", bmp, [](auto& b) { b.resize(20); });
  edited("BMP cut inside its pixels", bmp, [](auto& b) { b.resize(b.size() / 2); });
  edited("BMP of the most negative height", bmp, [](auto& b) { PutLe(b, 22, 0x80000000u, 4); });
  edited("BMP claiming 2000000000 x 16", bmp, [](auto& b) { PutLe(b, 18, 2000000000u, 4); });
  edited("GIF cut inside its header", gif, [](auto& b) { b.resize(10); });
  edited("GIF cut before its image", gif, [&](auto& b) { b.resize(descriptor); });
  edited("GIF frame of 65535 x 65535 on a 16 x 16 screen", gif, [&](auto& b) {
    PutLe(b, descriptor + 5, 0xFFFF, 2);
    PutLe(b, descriptor + 7, 0xFFFF, 2);
  });
  edited("DDS cut inside its header", dds, [](auto& b) { b.resize(100); });
  edited("DDS cut inside its pixels", dds, [](auto& b) { b.resize(b.size() - 1); });
  edited("DDS claiming 65535 x 65535", dds, [](auto& b) {
    PutLe(b, 12, 0xFFFF, 4);
    PutLe(b, 16, 0xFFFF, 4);
  });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    EXPECT_FALSE(LoadBytes(image, c.bytes));
    EXPECT_EQ(nullptr, image.GetBitmap());
    WriteFile("t/bad.png", c.bytes);
    Image fromFile;
    EXPECT_FALSE(fromFile.LoadFile(u"\\t\\bad.png"));
  }
}

// A JPEG may hold pictures of its own, a thumbnail in its Exif block or in a JFIF extension, which
// the image library would decode too, past every check (and theirs in turn). The picture decodes;
// the library, never shown them, gives its bitmap no thumbnail.
TEST_F(ImageTest, TheThumbnailsInsideAJpegAreNotDecoded) {
  using t7test::JpegWithSegment;
  const std::vector<uint8_t> photo = HalvesFile(FIF_JPEG, 40, 20);
  const std::vector<uint8_t> thumbnail = HalvesFile(FIF_JPEG, 8, 8);
  const std::vector<uint8_t> exif = t7test::ExifThumbnailSegment(thumbnail);
  const std::vector<uint8_t> grey = t7test::JpegOfEmptyScans(40, 20, 2);  // progressive, all 0x808080
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t left, right;
  } cases[] = {
      {"an Exif thumbnail", JpegWithSegment(photo, exif, 0xDB), 0xFF0000, 0x0000FF},
      {"a JFIF extension's thumbnail", JpegWithSegment(photo, t7test::JfxxThumbnailSegment(thumbnail), 0xDB),
       0xFF0000, 0x0000FF},
      // The library reads the markers after the whole file of several scans is read.
      {"an Exif thumbnail between the scans of a progressive JPEG", JpegWithSegment(grey, exif, 0xDA, 2), 0x808080,
       0x808080},
      {"an Exif thumbnail of 8192 x 6000 in 6,000 empty scans",
       JpegWithSegment(photo, t7test::ExifThumbnailSegment(t7test::JpegOfEmptyScans(8192, 6000, 6000)), 0xDB),
       0xFF0000, 0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ASSERT_TRUE(LoadBytes(image, c.bytes)) << image.LoadProblem();
    EXPECT_EQ(40, image.GetWidth());
    EXPECT_EQ(20, image.GetHeight());
    EXPECT_TRUE(Near(c.left, PixelOf(image, 4, 3)));
    EXPECT_TRUE(Near(c.right, PixelOf(image, 35, 16)));
    EXPECT_EQ(nullptr, FreeImage_GetThumbnail(image.GetBitmap()));
  }
}

// A PNG's compressed text and colour profile are never inflated: 64 chunks of text that would each
// take 7 MiB once inflated (464 MiB in all from a file of 450 KiB), in a PNG and in an icon of it.
// The picture decodes, for a script's image through the image library and for a texture alone
// through libpng, and neither load holds as much as one chunk inflated; the image library gives the
// bitmap the one text stored as it is, and none of the compressed ones.
TEST_F(ImageTest, ThePngChunksThatLibpngWouldInflateAreNotDecoded) {
  constexpr uint32_t kInflated = 7 << 20;
  const std::vector<uint8_t> png = t7test::PngOfCompressedChunks(64, kInflated, true);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"a PNG", png}, {"an icon of a PNG", t7test::IconOfPng(png)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ASSERT_TRUE(LoadBytes(image, c.bytes)) << image.LoadProblem();
    EXPECT_TRUE(Near(0xFF0000, PixelOf(image, 4, 3)));
    EXPECT_TRUE(Near(0x0000FF, PixelOf(image, 12, 12)));
    EXPECT_EQ(1u, FreeImage_GetMetadataCount(FIMD_COMMENTS, image.GetBitmap()));
    if (t7test::kMeasuresMemory) {
      const long growth = t7test::PeakGrowthKib([&] {
        Image again;
        LoadBytes(again, c.bytes);
      });
      ASSERT_GE(growth, 0);
      EXPECT_LT(growth, long{kInflated / 1024}) << "KiB";
    }
  }

  WriteFile("t/chunks.png", png);
  Image textureOnly;
  textureOnly.TextureOnly(true);
  ASSERT_TRUE(textureOnly.LoadFile(u"\\t\\chunks.png")) << textureOnly.LoadProblem();
  EXPECT_EQ(nullptr, textureOnly.GetBitmap());  // decoded by libpng
  boost::shared_ptr<TextureResource> texture;
  ASSERT_TRUE(textureOnly.GetTexture(texture));
  const std::vector<TextureProbe::Texel> texels = TextureProbe::Read(texture->GetName(), 16, 16);
  for (const int at : {3 * 16 + 4, 12 * 16 + 12}) {
    const TextureProbe::Texel t = texels[static_cast<size_t>(at)];
    EXPECT_TRUE(Near(at % 16 < 8 ? 0xFF0000 : 0x0000FF, uint32_t(t.r) << 16 | t.g << 8 | t.b)) << at;
  }
  if (t7test::kMeasuresMemory) {
    const long growth = t7test::PeakGrowthKib([&] {
      Image again;
      again.TextureOnly(true);
      LoadBytes(again, png);
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, long{kInflated / 1024}) << "KiB";
  }
}

// Bytes this process has read from files so far.
uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

TEST_F(ImageTest, APictureThatItsHeaderRefusesIsNotReadFurther) {
  // A bitmap whose header claims 2000000000 x 16 pixels, with 8 MB after it.
  std::vector<uint8_t> bmp = HalvesFile(FIF_BMP, 16, 16);
  PutLe(bmp, 18, 2000000000u, 4);
  bmp.resize(8 << 20, 0);
  WriteFile("t/lying.bmp", bmp);
  WriteFile("t/lying.dat", bmp);  // a name that says nothing: identified by its content
  for (const char16_t* path : {u"\\t\\lying.bmp", u"\\t\\lying.dat"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(path));
    const uint64_t before = BytesRead();
    Image image;
    EXPECT_FALSE(image.LoadFile(path));
    EXPECT_LT(BytesRead() - before, uint64_t{1} << 20);
  }
}

// A GIF's comments, which the image library keeps whatever their size (at three times it), are left
// out of what it is shown: the picture loads without them and its load holds less than them.
TEST_F(ImageTest, AGifsCommentsAreNotKept) {
  constexpr uint32_t kComments = 16 << 20;
  std::vector<uint8_t> gif = t7test::GifWithComments(HalvesFile(FIF_GIF, 16, 16), kComments);
  Image image;
  ASSERT_TRUE(LoadBytes(image, gif)) << image.LoadProblem();
  EXPECT_TRUE(Near(0xFF0000, PixelOf(image, 4, 3)));
  EXPECT_TRUE(Near(0x0000FF, PixelOf(image, 12, 12)));
  EXPECT_EQ(0u, FreeImage_GetMetadataCount(FIMD_COMMENTS, image.GetBitmap()));
  if (t7test::kMeasuresMemory) {
    const long growth = t7test::PeakGrowthKib([&] {
      Image again;
      again.LoadMemory(gif.data(), static_cast<unsigned long>(gif.size()));
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, long{kComments / 1024}) << "KiB";
  }
}

// The file a picture is read from is held whole while it decodes, and counts in the bound: an
// 8192 x 8000 RGBA PNG, whose decode holds 250 MB, in a file of 40 MiB (of a chunk the decoder drops)
// is refused from its head, unread further.
TEST_F(ImageTest, TheFileOfAPictureCountsInItsBound) {
  const std::vector<uint8_t> png = t7test::PngWithChunks(t7test::PngHeaderOnly(8192, 8000, 8, 6), "prVt", 40 << 20);
  WriteFile("t/padded.png", png);
  const uint64_t before = BytesRead();
  Image image;
  EXPECT_FALSE(image.LoadFile(u"\\t\\padded.png"));
  EXPECT_EQ(image.LoadProblem(), "a PNG of 8192 x 8000 whose decode would hold 290 MB (at most 288 MB)");
  EXPECT_LT(BytesRead() - before, uint64_t{1} << 20);
}

TEST_F(ImageTest, RawPixelsNeedASizeAndADepth) {
  uint8_t pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // 2 x 2, 24 bits, padded rows
  Image image;
  EXPECT_FALSE(image.LoadMemory(nullptr, 2, 2, 24));
  EXPECT_FALSE(image.LoadMemory(pixels, 0, 2, 24));
  EXPECT_FALSE(image.LoadMemory(pixels, -2, 2, 24));
  EXPECT_FALSE(image.LoadMemory(pixels, 2, -2, 24));
  EXPECT_FALSE(image.LoadMemory(pixels, 2, 2, 0));
  EXPECT_FALSE(image.LoadMemory(pixels, 100000, 100000, 24));
  ASSERT_TRUE(image.LoadMemory(pixels, 2, 2, 24));
  EXPECT_EQ(0xFF0000u, PixelOf(image, 0, 1));  // the first row in memory is the bottom row
  EXPECT_EQ(0x0000FFu, PixelOf(image, 0, 0));
}

TEST_F(ImageTest, SaveMemoryEncodesWhatLoadMemoryDecodes) {
  Image image;
  ASSERT_TRUE(LoadBytes(image, HalvesFile(FIF_PNG, 12, 6)));
  for (int type : {FIF_PNG, FIF_JPEG, FIF_BMP}) {
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(image.SaveMemory(&bytes, &length, type));
    Image again;
    EXPECT_TRUE(again.LoadMemory(bytes, length));
    EXPECT_EQ(12, again.GetWidth());
    EXPECT_TRUE(Near(0x0000FF, PixelOf(again, 10, 3)));
    fast_free(bytes);
  }
  Image empty;
  unsigned char* bytes = nullptr;
  unsigned long length = 0;
  EXPECT_FALSE(empty.SaveMemory(&bytes, &length, FIF_PNG));
}

TEST_F(ImageTest, ResizeForTexturePadsTheCanvasAndGetTextureUploadsIt) {
  Image image;
  ASSERT_TRUE(LoadBytes(image, HalvesFile(FIF_PNG, 100, 50)));
  ASSERT_TRUE(image.ResizeForTexture());
  EXPECT_EQ(128, image.GetWidth());
  EXPECT_EQ(64, image.GetHeight());
  EXPECT_EQ(RectF(ostrim::fixed(), ostrim::fixed(), ostrim::fixed::FromRaw(51200), ostrim::fixed::FromRaw(51200)),
            image.GetTextureCoords());
  EXPECT_EQ(0x0000FFu, PixelOf(image, 99, 0));
  EXPECT_EQ(0u, PixelOf(image, 100, 0));
  EXPECT_EQ(0u, PixelOf(image, 0, 50));

  boost::shared_ptr<TextureResource> texture;
  ASSERT_TRUE(image.GetTexture(texture));
  const TextureProbe::Size size = TextureProbe::SizeOf(texture->GetName());
  EXPECT_EQ(128, size.width);
  EXPECT_EQ(64, size.height);
  std::vector<TextureProbe::Texel> texels = TextureProbe::Read(texture->GetName(), 128, 64);
  EXPECT_GE(texels[0].r, 240);   // top left: red
  EXPECT_GE(texels[49 * 128 + 99].b, 240);  // last picture row, last picture column: blue
  EXPECT_EQ(0, texels[49 * 128 + 100].b);   // padding
}

TEST_F(ImageTest, PicturesOver512AreScaledNotPadded) {
  Image image;
  ASSERT_TRUE(LoadBytes(image, HalvesFile(FIF_BMP, 600, 600)));
  EXPECT_FALSE(image.ResizeForTexture());
  EXPECT_EQ(600, image.GetWidth());
  ASSERT_TRUE(image.RescaleForTexture());
  EXPECT_EQ(512, image.GetWidth());
  EXPECT_EQ(512, image.GetHeight());

  Image unscaled;
  ASSERT_TRUE(LoadBytes(unscaled, HalvesFile(FIF_BMP, 600, 300)));
  boost::shared_ptr<TextureResource> texture;
  ASSERT_TRUE(unscaled.GetTexture(texture));
  const TextureProbe::Size size = TextureProbe::SizeOf(texture->GetName());
  EXPECT_EQ(512, size.width);
  EXPECT_EQ(512, size.height);
}

TEST_F(ImageTest, A565PictureUploadsAsItIsAtTextureSize) {
  // 5-6-5 pictures skip the dithering; a picture of another size still makes a texture-sized texture.
  for (int width : {64, 100}) {
    SCOPED_TRACE(width);
    FIBITMAP* picture = FreeImage_AllocateT(FIT_BITMAP, width, 32, 16, 0xF800, 0x07E0, 0x001F);
    for (int y = 0; y < 32; ++y) {
      uint16_t* line = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(picture, 31 - y));
      for (int x = 0; x < width; ++x) line[x] = y == 0 ? 0x001F : 0x8410;  // top row blue, then grey
    }
    Image image;
    ASSERT_TRUE(LoadBytes(image, Encode(picture, FIF_BMP)));
    ASSERT_EQ(16, image.GetDepth());
    boost::shared_ptr<TextureResource> texture;
    ASSERT_TRUE(image.GetTexture(texture));
    const TextureProbe::Size size = TextureProbe::SizeOf(texture->GetName());
    EXPECT_EQ(width == 64 ? 64 : 128, size.width);
    EXPECT_EQ(32, size.height);
    if (width == 64) {
      std::vector<TextureProbe::Texel> texels = TextureProbe::Read(texture->GetName(), 64, 32);
      EXPECT_EQ(255, texels[5].b);
      EXPECT_EQ(0, texels[5].r);
      EXPECT_EQ(132, texels[64 * 10 + 5].r);  // 0x8410 exactly: 16 of 31 red
      EXPECT_EQ(130, texels[64 * 10 + 5].g);  // 32 of 63 green
    }
  }
}

TEST_F(ImageTest, PackingDithersWithTheTablesAndClampsAtFullIntensity) {
  // Source scanline 0 (the bottom row) uses the tables' first rows, column counted from the right.
  auto colour = [](int x, int) { return uint32_t(250 - 16 * x) << 16 | uint32_t(16 * x + 2) << 8 | uint32_t(16 * x + 5); };
  Image image;
  ASSERT_TRUE(image.LoadMemory(nullptr, 0, 0, 0) == false);
  FIBITMAP* picture = Picture24(16, 16, colour);
  ASSERT_TRUE(image.LoadMemory(FreeImage_GetBits(picture), 16, 16, 24));
  FreeImage_Unload(picture);
  ASSERT_TRUE(image.ConvertToFitTextureFormat());
  EXPECT_TRUE(image.IsFitTextureFormat());
  EXPECT_FALSE(image.CanModify());
  EXPECT_EQ(16, image.GetDepth());
  // The packed bitmap's first scanline is the picture's top row, so source scanline 0 is its last.
  const uint16_t* packed = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(image.GetBitmap(), 15));
  for (int x = 0; x < 16; ++x) {
    const uint32_t rgb = colour(x, 15);
    const int column = 15 - x;
    const int b = std::min(31, (int(rgb & 0xFF) + kBlueRow[column] / 32) >> 3);
    const int g = std::min(63, (int((rgb >> 8) & 0xFF) + kGreenRow[column] / 64) >> 2);
    const int r = std::min(31, (int(rgb >> 16) + kRedRow[column] / 32) >> 3);
    EXPECT_EQ(r << 11 | g << 5 | b, packed[x]) << "column " << x;
  }
  EXPECT_FALSE(image.FlipVertical());

  struct Case {
    const char* name;
    uint32_t argb;
    bool alpha;
    uint16_t texel;
  };
  const Case cases[] = {
      {"white packs to 0xFFFF whatever the dither", 0xFFFFFFFF, false, 0xFFFF},
      {"black packs to 0", 0xFF000000, false, 0x0000},
      {"opaque white with alpha packs to 0xFFFF", 0xFFFFFFFF, true, 0xFFFF},
      {"transparent black packs to 0", 0x00000000, true, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FIBITMAP* solid = FreeImage_Allocate(32, 32, c.alpha ? 32 : 24);
    Fill(solid, BYTE(c.argb >> 16), BYTE(c.argb >> 8), BYTE(c.argb), BYTE(c.argb >> 24));
    Image packedImage;
    ASSERT_TRUE(packedImage.LoadMemory(FreeImage_GetBits(solid), 32, 32, c.alpha ? 32 : 24));
    FreeImage_Unload(solid);
    ASSERT_TRUE(packedImage.ConvertToFitTextureFormat());
    for (int y = 0; y < 32; ++y) {
      const uint16_t* line = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(packedImage.GetBitmap(), y));
      for (int x = 0; x < 32; ++x) ASSERT_EQ(c.texel, line[x]) << x << "," << y;
    }
  }
}

// The channels of two packed bitmaps of one size (5-6-5 or 4-4-4-4) differ by at most `steps`.
::testing::AssertionResult TexelsWithin(FIBITMAP* a, FIBITMAP* b, bool alpha, int steps) {
  const int width = static_cast<int>(FreeImage_GetWidth(a));
  const int height = static_cast<int>(FreeImage_GetHeight(a));
  if (width != static_cast<int>(FreeImage_GetWidth(b)) || height != static_cast<int>(FreeImage_GetHeight(b))) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  // Each channel's shift and mask.
  const std::vector<std::array<int, 2>> channels =
      alpha ? std::vector<std::array<int, 2>>{{12, 15}, {8, 15}, {4, 15}, {0, 15}}
            : std::vector<std::array<int, 2>>{{11, 31}, {5, 63}, {0, 31}};
  for (int y = 0; y < height; ++y) {
    const uint16_t* ra = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(a, y));
    const uint16_t* rb = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(b, y));
    for (int x = 0; x < width; ++x) {
      for (const std::array<int, 2>& channel : channels) {
        const int va = (ra[x] >> channel[0]) & channel[1];
        const int vb = (rb[x] >> channel[0]) & channel[1];
        if (std::abs(va - vb) > steps) {
          return ::testing::AssertionFailure() << "texel " << x << "," << y << ": " << std::hex << ra[x] << " against " << rb[x];
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ImageTest, PicturesPackedAtTextureSizeAreScaledWithFreeImagesBilinearFilter) {
  // Noisy pictures, so that every weight of the filter shows. The reference is scaled by FreeImage
  // itself, then packed as it is; the engine's own scaling may differ by one step of a channel.
  struct Case {
    int width, height, bpp, textureWidth, textureHeight;
  };
  const Case cases[] = {{1024, 768, 24, 512, 512}, {700, 300, 24, 512, 512}, {100, 50, 32, 128, 64}, {37, 13, 24, 64, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bpp);
    FIBITMAP* picture = FreeImage_Allocate(c.width, c.height, c.bpp);
    uint32_t seed = 12345;
    for (int y = 0; y < c.height; ++y) {
      BYTE* line = FreeImage_GetScanLine(picture, y);
      for (int i = 0; i < c.width * c.bpp / 8; ++i) {
        seed = seed * 1103515245u + 12345u;
        line[i] = static_cast<BYTE>((i * 3 + y * 5) / 4 + (seed >> 26));
      }
    }
    FIBITMAP* scaled = FreeImage_Rescale(picture, c.textureWidth, c.textureHeight, FILTER_BILINEAR);
    Image engine, reference;
    ASSERT_TRUE(engine.LoadMemory(FreeImage_GetBits(picture), c.width, c.height, c.bpp));
    ASSERT_TRUE(reference.LoadMemory(FreeImage_GetBits(scaled), c.textureWidth, c.textureHeight, c.bpp));
    FreeImage_Unload(picture);
    FreeImage_Unload(scaled);
    ASSERT_TRUE(engine.ConvertToFitTextureFormat());
    ASSERT_TRUE(reference.ConvertToFitTextureFormat());
    EXPECT_TRUE(TexelsWithin(engine.GetBitmap(), reference.GetBitmap(), c.bpp == 32, 1));
  }
}

TEST_F(ImageTest, ALargeJpegForATextureOnlyIsDecodedScaledAndPacksAsTheFullPictureWould) {
  // Gradients with fine detail, as a photo has.
  auto photo = [](int width, int height) {
    return Encode(Picture24(width, height,
                            [=](int x, int y) {
                              return uint32_t(x * 255 / width) << 16 | uint32_t(y * 255 / height) << 8 |
                                     uint32_t(((x / 3) ^ (y / 3)) & 31) * 8;
                            }),
                  FIF_JPEG, 90);
  };
  const std::vector<uint8_t> large = photo(2048, 1536);
  Image full, scaled;
  scaled.TextureOnly(true);
  ASSERT_TRUE(LoadBytes(full, large));
  ASSERT_TRUE(LoadBytes(scaled, large));
  EXPECT_EQ(2048, full.GetWidth());
  EXPECT_EQ(1024, scaled.GetWidth());  // half: a quarter would leave 384 rows for a 512-row texture
  EXPECT_EQ(768, scaled.GetHeight());
  ASSERT_TRUE(full.ConvertToFitTextureFormat());
  ASSERT_TRUE(scaled.ConvertToFitTextureFormat());
  EXPECT_TRUE(TexelsWithin(scaled.GetBitmap(), full.GetBitmap(), false, 2));

  Image small;  // no smaller scale keeps a 600 x 400 picture's 512 x 512 texture
  small.TextureOnly(true);
  ASSERT_TRUE(LoadBytes(small, photo(600, 400)));
  EXPECT_EQ(600, small.GetWidth());
}

// A PNG file written with libpng: `colour` is libpng's colour type (a palette gets the first 16
// of a grey ramp), 8 bits a channel, a gamma when not 0, a transparent colour or palette entry
// when asked; noisy pixels, so that every weight of the scaling and every dither entry shows.
std::vector<uint8_t> NoisyPng(int width, int height, int colour, bool interlaced, double gamma, bool transparent) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 17), png_byte(i * 17), png_byte(i * 17)};
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 16);
  if (gamma != 0) png_set_gAMA(png, info, gamma);
  png_byte opacity[1] = {0};
  png_color_16 key{0, 40, 80, 120, 0};
  if (transparent) png_set_tRNS(png, info, opacity, 1, &key);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  std::vector<png_byte> pixels(size_t(width) * height * channels);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels[i] = png_byte(colour == PNG_COLOR_TYPE_PALETTE ? seed >> 28 : (i * 3) / 4 + (seed >> 26));
  }
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &pixels[size_t(y) * width * channels];
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// A 108-megapixel phone photo (12,000 x 9,000 of 4:2:0 colour, here of no data and restarting after
// every MCU) is within the bounds on a JPEG's scans and loads for its texture, decoded at 1/8.
TEST_F(ImageTest, APhonesLargestPhotoLoadsForItsTexture) {
  std::vector<uint8_t> photo = t7test::JpegOfNoData(12000, 9000, true, true);
  Image image;
  image.TextureOnly(true);
  ASSERT_TRUE(image.LoadMemory(photo.data(), static_cast<unsigned long>(photo.size()))) << image.LoadProblem();
  EXPECT_EQ(1500, image.GetWidth());
  EXPECT_EQ(1125, image.GetHeight());
}

TEST_F(ImageTest, APngForATextureOnlyIsDecodedWithoutTheImageLibraryIntoTheSameTexels) {
  // Each picture loaded from a file for its texture alone, and the usual way (decoded by the image
  // library, which the texture-only load leaves the kinds it does not take to). The textures'
  // texels must be the same to the bit.
  struct Case {
    const char* name;
    int width, height, colour;
    bool interlaced;
    double gamma;
    bool transparent;
    bool takenByLibpng;
  };
  const Case cases[] = {
      {"RGB at texture size", 64, 32, PNG_COLOR_TYPE_RGB, false, 0, false, true},
      {"RGB scaled up", 37, 13, PNG_COLOR_TYPE_RGB, false, 0, false, true},
      {"RGB over 512, scaled down", 700, 300, PNG_COLOR_TYPE_RGB, false, 0, false, true},
      {"RGBA scaled, 4-4-4-4", 100, 50, PNG_COLOR_TYPE_RGB_ALPHA, false, 0, false, true},
      {"RGB interlaced", 40, 24, PNG_COLOR_TYPE_RGB, true, 0, false, true},
      {"RGBA with a gamma of 1", 16, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, 1.0, false, true},
      {"RGB with a gamma of 1/2.2", 16, 16, PNG_COLOR_TYPE_RGB, false, 1 / 2.2, false, true},
      {"one column", 1, 8, PNG_COLOR_TYPE_RGB, false, 0, false, true},
      {"RGB with a transparent colour", 16, 16, PNG_COLOR_TYPE_RGB, false, 0, true, false},
      {"a palette", 20, 10, PNG_COLOR_TYPE_PALETTE, false, 0, false, false},
      {"grey", 16, 16, PNG_COLOR_TYPE_GRAY, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("t/p.png", NoisyPng(c.width, c.height, c.colour, c.interlaced, c.gamma, c.transparent));
    Image textureOnly, usual;
    textureOnly.TextureOnly(true);
    ASSERT_TRUE(textureOnly.LoadFile(u"\\t\\p.png"));
    ASSERT_TRUE(usual.LoadFile(u"\\t\\p.png"));
    EXPECT_EQ(c.takenByLibpng, textureOnly.GetBitmap() == nullptr);
    EXPECT_EQ(c.takenByLibpng, !textureOnly.CanModify());
    EXPECT_EQ(usual.GetWidth(), textureOnly.GetWidth());
    EXPECT_EQ(usual.GetHeight(), textureOnly.GetHeight());
    EXPECT_EQ(usual.GetDepth(), textureOnly.GetDepth());
    boost::shared_ptr<TextureResource> a, b;
    ASSERT_TRUE(textureOnly.GetTexture(a));
    ASSERT_TRUE(usual.GetTexture(b));
    const int tw = Image::TextureSide(c.width), th = Image::TextureSide(c.height);
    const std::vector<TextureProbe::Texel> ta = TextureProbe::Read(a->GetName(), tw, th);
    const std::vector<TextureProbe::Texel> tb = TextureProbe::Read(b->GetName(), tw, th);
    for (size_t i = 0; i < ta.size(); ++i) {
      ASSERT_TRUE(ta[i].r == tb[i].r && ta[i].g == tb[i].g && ta[i].b == tb[i].b && ta[i].a == tb[i].a)
          << "texel " << i % tw << "," << i / tw;
    }
  }
}

TEST_F(ImageTest, UploadsAre565ForOpaquePicturesAnd4444WithAlpha) {
  struct Case {
    const char* name;
    FIBITMAP* picture;
    TextureProbe::Texel expected;
  };
  FIBITMAP* transparent = FreeImage_Allocate(16, 16, 32);
  Fill(transparent, 255, 0, 0, 0);  // red, alpha 0
  FIBITMAP* palette = FreeImage_Allocate(16, 16, 8);
  RGBQUAD* colours = FreeImage_GetPalette(palette);
  colours[0] = RGBQUAD{255, 0, 0, 0};  // blue
  const Case cases[] = {
      {"32 bits with transparency", transparent, {255, 0, 0, 0}},
      {"8-bit palette", palette, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ASSERT_TRUE(LoadBytes(image, Encode(c.picture, c.picture == palette ? FIF_BMP : FIF_PNG)));
    boost::shared_ptr<TextureResource> texture;
    ASSERT_TRUE(image.GetTexture(texture));
    TextureProbe::Texel t = TextureProbe::Read(texture->GetName(), 1, 1)[0];
    EXPECT_EQ(c.expected.r, t.r);
    EXPECT_EQ(c.expected.b, t.b);
    EXPECT_EQ(c.expected.a, t.a);
  }
}

TEST_F(ImageTest, KeepTextureDecidesWhetherTheSameTextureComesBack) {
  const std::vector<uint8_t> bytes = HalvesFile(FIF_PNG, 8, 8);
  Image keeping;
  ASSERT_TRUE(LoadBytes(keeping, bytes));
  boost::shared_ptr<TextureResource> first, second;
  ASSERT_TRUE(keeping.GetTexture(first));
  ASSERT_TRUE(keeping.GetTexture(second));
  EXPECT_EQ(first, second);
  EXPECT_TRUE(keeping.FlipHorizontal());  // an edit drops the texture
  ASSERT_TRUE(keeping.GetTexture(second));
  EXPECT_NE(first, second);

  Image handing(false);
  ASSERT_TRUE(LoadBytes(handing, bytes));
  ASSERT_TRUE(handing.GetTexture(first));
  ASSERT_TRUE(handing.GetTexture(second));
  EXPECT_NE(first, second);
  EXPECT_NE(first->GetName(), second->GetName());
}

TEST_F(ImageTest, OffTheUiThreadNoTextureIsMade) {
  Image image;
  ASSERT_TRUE(LoadBytes(image, HalvesFile(FIF_PNG, 8, 8)));
  boost::shared_ptr<TextureResource> before(new TextureResource(0));
  boost::shared_ptr<TextureResource> out = before;
  bool created = true, got = true;
  t7test::CapturedTrace output;
  std::thread([&] {
    created = Image::CreateTexture(GL_RGB, 8, 8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, FreeImage_GetBits(image.GetBitmap()), out);
    EXPECT_EQ(before, out);
    got = image.GetTexture(out);
  }).join();
  EXPECT_FALSE(created);
  EXPECT_FALSE(got);
  EXPECT_FALSE(out);
  EXPECT_TRUE(output.Contains("Image::CreateTexture isn't in UI thread ( exception caught )"));
  EXPECT_TRUE(output.Contains("GetTexture isn't in UI Thread"));
  EXPECT_TRUE(tessel7::Movie::g_FreeTexture.empty());
  // Back on the UI thread the same image uploads.
  EXPECT_TRUE(image.GetTexture(out));
  EXPECT_NE(before, out);
}

TEST_F(ImageTest, AQtcFileLoadedOffTheUiThreadUploadsOnItsFirstUseThere) {
  WriteFile("t/tex.qtc", QtcFile(48, 40).Level(64, 64, 3, QtcFile::Solid16(64, 64, 0xF800)).Bytes());
  std::vector<uint8_t> bytes = QtcFile().Level(32, 16, 3, QtcFile::Solid16(32, 16, 0x07E0)).Bytes();
  Image fromFile, fromMemory, missing;
  bool loaded[3] = {};
  std::thread([&] {
    loaded[0] = fromFile.LoadFile(u"\\t\\tex.qtc");
    loaded[1] = fromMemory.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size()));
    loaded[2] = missing.LoadFile(u"\\t\\missing.qtc");  // its content decides: a file not there is none
    EXPECT_EQ(0, fromFile.GetWidth());  // no upload off the UI thread
  }).join();
  EXPECT_TRUE(loaded[0] && loaded[1]);
  EXPECT_FALSE(loaded[2]);
  std::fill(bytes.begin(), bytes.end(), 0);  // the image kept its own copy

  EXPECT_FALSE(fromFile.CanModify());
  EXPECT_FALSE(fromFile.FlipHorizontal());
  EXPECT_EQ(64, fromFile.GetWidth());
  EXPECT_EQ(64, fromFile.GetHeight());
  EXPECT_EQ(49152, fromFile.GetTextureCoords().width.raw());
  EXPECT_EQ(32, fromMemory.GetWidth());
  boost::shared_ptr<TextureResource> texture;
  ASSERT_TRUE(fromMemory.GetTexture(texture));
  EXPECT_EQ(0, TextureProbe::Read(texture->GetName(), 1, 1)[0].r);
  EXPECT_EQ(255, TextureProbe::Read(texture->GetName(), 1, 1)[0].g);
  EXPECT_FALSE(missing.GetTexture(texture));

  Image onUiThread;
  EXPECT_TRUE(onUiThread.LoadFile(u"\\t\\tex.qtc"));
  EXPECT_EQ(64, onUiThread.GetWidth());
  EXPECT_FALSE(onUiThread.FlipHorizontal());
}

TEST_F(ImageTest, LoadFromDesktopCopiesTheScreenAtTextureSize) {
  platform::egl::RawFramebuffer screen;
  platform::egl::ScreenFramebuffer(&screen);
  ASSERT_NE(nullptr, screen.frame);
  ASSERT_GE(screen.width, 200);
  ASSERT_GE(screen.height, 200);
  // A screen whose pixel (x, y) is red when x < 50, else blue, row 20 green.
  for (int y = 0; y < screen.height; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen.frame) + y * screen.yStride);
    for (int x = 0; x < screen.width; ++x) row[x] = y == 20 ? 0x07E0 : x < 50 ? 0xF800 : 0x001F;
  }
  auto rect = [](int x, int y, int w, int h) {
    return RectF(ostrim::fixed::FromInt(x), ostrim::fixed::FromInt(y), ostrim::fixed::FromInt(w), ostrim::fixed::FromInt(h));
  };
  Image image;
  EXPECT_FALSE(image.LoadFromDesktop(rect(-300, 0, 200, 100)));
  EXPECT_FALSE(image.LoadFromDesktop(rect(0, screen.height, 100, 100)));

  ASSERT_TRUE(image.LoadFromDesktop(rect(40, 20, 128, 64)));  // exact: rows copied as they are
  EXPECT_FALSE(image.CanModify());
  boost::shared_ptr<TextureResource> texture;
  ASSERT_TRUE(image.GetTexture(texture));
  TextureProbe::Size size = TextureProbe::SizeOf(texture->GetName());
  EXPECT_EQ(128, size.width);
  EXPECT_EQ(64, size.height);
  std::vector<TextureProbe::Texel> texels = TextureProbe::Read(texture->GetName(), 128, 64);
  EXPECT_EQ(255, texels[0].g);                // the screen's row 20 is the texture's first row
  EXPECT_EQ(255, texels[128 + 9].r);          // x = 49
  EXPECT_EQ(255, texels[128 + 10].b);         // x = 50

  ASSERT_TRUE(image.LoadFromDesktop(rect(0, 100, 100, 100)));  // scaled to 128 x 128
  ASSERT_TRUE(image.GetTexture(texture));
  size = TextureProbe::SizeOf(texture->GetName());
  EXPECT_EQ(128, size.width);
  EXPECT_EQ(128, size.height);
}

}  // namespace
