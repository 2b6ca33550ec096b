// Tests of the session wrapper over the imaging kit: renders to exactly the target's size in every
// format with 5-6-5 rows and padded strides, clockwise turns, crops and their limits, the quick-view
// and Exif-thumbnail openings, raw pixels, the JPEG round trip, stepwise renders, and the records
// of failures.
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "InstalledLogger.h"
#include "TestPictures.h"
#include "caps/KitPictureFile.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::Bytes;
using albumtest::Rgb;
using albumtest::kBlue;
using albumtest::kGreen;
using albumtest::kRed;
using albumtest::kWhite;

// PaddingKept compares the bytes past each row with this value, so a stray write shows up unless
// it happens to write the same byte.
constexpr uint8_t kPadding = 0xAB;

// A 5-6-5 render target with a padded stride, its memory filled with kPadding.
struct Target {
  // The picture holds a bare pointer into this vector, so the vector must not be resized, and a
  // copied Target would still point at the original's memory.
  Bytes pixels;
  caps::KitPicture picture;
  Target(int width, int height, int stride) : pixels(size_t(stride) * height, kPadding) {
    // The size covers stride * height bytes, the padding of the last row included, so a 37x23
    // target with stride 80 gives 1840.
    picture.buffer = {static_cast<uint32_t>(pixels.size()), pixels.data()};
    picture.width = width;
    picture.height = height;
    picture.stride = stride;
    picture.format = caps::kColourRgb565Target;
  }
  // There is no range check, so x and y must lie inside the target.
  Rgb At(int x, int y) const { return albumtest::PixelAt(pixels.data(), picture.stride, x, y); }
  // The colours near the four corners: top left, top right, bottom left, bottom right.
  void ExpectCorners(Rgb tl, Rgb tr, Rgb bl, Rgb br, int tolerance) const {
    // Each sample sits one pixel in from the edges, so a target must be at least two pixels each
    // way. In a 37x23 target the samples are (1,1), (35,1), (1,21) and (35,21).
    const int w = picture.width, h = picture.height;
    const struct {
      int x, y;
      Rgb want;
    } corners[] = {{1, 1, tl}, {w - 2, 1, tr}, {1, h - 2, bl}, {w - 2, h - 2, br}};
    for (const auto& c : corners) {
      // EXPECT rather than ASSERT lets one failed render report all four corners, which tells a
      // wrong turn from a wrong colour.
      EXPECT_TRUE(albumtest::Near(At(c.x, c.y), c.want, tolerance))
          << "at " << c.x << "," << c.y << ": " << albumtest::ToString(At(c.x, c.y)) << " want "
          << albumtest::ToString(c.want);
    }
  }
  // A row's pixels take two bytes each, and the bytes from there to the stride are compared. With
  // width 37 and stride 80 those are bytes 74 to 79 of each row. Where the stride equals width * 2
  // there is nothing to compare and the result is true.
  bool PaddingKept() const {
    for (int y = 0; y < picture.height; ++y) {
      for (int x = picture.width * 2; x < picture.stride; ++x) {
        if (pixels[size_t(y) * picture.stride + x] != kPadding) return false;
      }
    }
    return true;
  }
};

// The tests share one fixture type but each gets its own log, device root and session. Several
// tests open the session more than once, and so also depend on each open replacing what the last
// one left.
class SessionTest : public ::testing::Test {
 protected:
  // Writes a picture file into the device root and returns its device path.
  std::u16string Put(const std::string& name, const Bytes& bytes) {
    root.Write(name, std::string(bytes.begin(), bytes.end()));
    // The name is widened character by character, which is right only for ASCII names.
    return u"\\" + std::u16string(name.begin(), name.end());
  }
  // A failed ASSERT returns from this helper alone, and the calling test runs on. ASSERT also
  // needs the function to return void.
  static void Hold(Buffer* buffer, const Bytes& bytes) {
    ASSERT_TRUE(buffer->Allocate(static_cast<uint32_t>(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), buffer->m_pData);
  }

  albumtest::InstalledLogger log;  // holds a device root of its own: the test's root comes after
  t7test::TempDeviceRoot root;
  // Being declared last, the session is destroyed first, while the device root and the log still
  // exist.
  Session session;
};

TEST_F(SessionTest, EveryFormatRendersToExactlyTheTargetSizeAsTopDown565Rows) {
  // JPEG compression is lossy, hence its wider tolerance. For the others, dropping the three low
  // bits of a channel in 5-6-5 changes it by at most 7, which 8 covers.
  struct Case {
    caps::KitFormat format;
    const char* name;
    int tolerance;
  } cases[] = {{caps::kFormatJpeg, "a.jpg", 24}, {caps::kFormatPng, "a.png", 8}, {caps::kFormatGif, "a.gif", 8},
               {caps::kFormatBmp, "a.bmp", 8},   {caps::kFormatTiff, "a.tif", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Put(c.name, albumtest::QuartersPicture(c.format, 120, 80));
    // The starting value is none of the formats, so the check below passes only if GetFileFormat
    // wrote its answer.
    int format = -1;
    ASSERT_TRUE(session.GetFileFormat(path, &format));
    EXPECT_EQ(format, c.format);
    ASSERT_TRUE(session.OpenFile(path, format));
    EXPECT_EQ(session.m_Width, 120);
    EXPECT_EQ(session.m_Height, 80);
    Target target(37, 23, 80);  // odd sizes, rows padded well past 74 bytes
    ASSERT_TRUE(session.Render(target.picture, nullptr));
    target.ExpectCorners(kRed, kGreen, kBlue, kWhite, c.tolerance);
    EXPECT_TRUE(target.PaddingKept());
    // The middle row of the left half is where red meets blue: the top half of the target is red.
    EXPECT_TRUE(albumtest::Near(target.At(5, 10), kRed, c.tolerance));
    // Of the 23 rows, row 11 straddles the boundary between red and blue, so the rows on either
    // side of it, 10 and 12, are the ones compared. A picture rendered bottom up would swap them.
    EXPECT_TRUE(albumtest::Near(target.At(5, 12), kBlue, c.tolerance));
  }
}

TEST_F(SessionTest, AWbmpIsFoundByItsHeaderAndRendersInBlackAndWhite) {
  const std::u16string path = Put("a.wbmp", albumtest::QuartersPicture(caps::kFormatWbmp, 64, 40));
  int format = 0;
  ASSERT_TRUE(session.GetFileFormat(path, &format));
  EXPECT_EQ(format, caps::kFormatWbmp);
  ASSERT_TRUE(session.OpenFile(path, format));
  Target target(32, 20, 64);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  // Red and blue fall below the threshold, green and white above it.
  target.ExpectCorners({0, 0, 0}, kWhite, {0, 0, 0}, kWhite, 0);
}

TEST_F(SessionTest, SetRotationTurnsClockwise) {
  const std::u16string path = Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 80, 60));
  // The upright picture has red and green above blue and white. A 90 degree clockwise turn makes
  // its left column, read from the bottom up, the new top row, which gives blue then red, and its
  // right column the bottom row, white then green.
  struct Case {
    int degrees;
    Rgb tl, tr, bl, br;
  } cases[] = {{90, kBlue, kRed, kWhite, kGreen},
               {180, kWhite, kBlue, kGreen, kRed},
               {270, kGreen, kWhite, kRed, kBlue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // Each case opens the file again, so its expected corners are those of one turn from the
    // upright picture.
    ASSERT_TRUE(session.OpenFile(path, caps::kFormatPng));
    // This has to come before SetRotation, which is refused without it.
    ASSERT_TRUE(session.EnableRotation());
    ASSERT_TRUE(session.SetRotation(c.degrees));
    // A quarter turn makes the 80x60 picture 60x80, which this target halves. The 180 degree case
    // stays 80x60 and is squeezed to fit, but its corners still fall in the same quarters.
    Target target(30, 40, 60);
    ASSERT_TRUE(session.Render(target.picture, nullptr));
    target.ExpectCorners(c.tl, c.tr, c.bl, c.br, 8);
  }
}

TEST_F(SessionTest, SetRotationOfAnotherAngleChangesNothingAndLogsNothing) {
  const std::u16string path = Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 80, 60));
  ASSERT_TRUE(session.OpenFile(path, caps::kFormatPng));
  ASSERT_TRUE(session.EnableRotation());
  // Anything logged so far is dropped, so the check below sees only what SetRotation logs.
  log.Clear();
  // The returned value is left unchecked. What counts is that nothing is logged and that the
  // picture still renders upright.
  session.SetRotation(45);
  EXPECT_TRUE(log.Output().Messages().empty());
  Target target(40, 30, 80);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  target.ExpectCorners(kRed, kGreen, kBlue, kWhite, 8);
}

TEST_F(SessionTest, ATurnWithoutTheRotationStepIsRefusedAndLogged) {
  const std::u16string path = Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 80, 60));
  ASSERT_TRUE(session.OpenFile(path, caps::kFormatPng));
  EXPECT_FALSE(session.SetRotation(90));
  // A refused turn leaves two records, the first with the angle asked for and the second with the
  // code of the failure.
  EXPECT_TRUE(log.HasRecord("elog 90 .\\caps\\Session 626"));
  EXPECT_TRUE(log.HasRecord("elog 4 .\\caps\\Session 627"));
}

TEST_F(SessionTest, ACropShowsOnlyItsRectangleWithinTheKitsLimits) {
  const std::u16string path = Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 200, 100));
  ASSERT_TRUE(session.OpenFile(path, caps::kFormatPng));
  // The pointer is fetched after the open because Kit() is null while the session is closed, and
  // no later open in this test replaces it.
  caps::KitSession* kit = session.Kit();
  // Each side may run from 10 to 16383. The accepted 16383x10 is far wider than the 200x100
  // picture, so SetCrop checks only these limits, and the picture's own bounds matter first when
  // rendering.
  struct Case {
    int width, height;
    bool accepted;
  } limits[] = {{9, 50, false}, {50, 9, false}, {10, 10, true}, {16383, 10, true}, {16384, 10, false}, {10, 16384, false}};
  for (const auto& c : limits) {
    EXPECT_EQ(kit->SetCrop(0, 0, c.width, c.height) == caps::CERR_OK, c.accepted) << c.width << "x" << c.height;
  }
  // The green quarter alone.
  ASSERT_EQ(kit->SetCrop(100, 0, 100, 50), caps::CERR_OK);
  Target target(20, 10, 40);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  target.ExpectCorners(kGreen, kGreen, kGreen, kGreen, 8);
  // A crop in the turned picture's coordinates: turned 90 degrees, the top half is blue then red.
  ASSERT_TRUE(session.EnableRotation());
  ASSERT_TRUE(session.SetRotation(90));
  // Turned, the picture is 100 wide and 200 high with quarters of 50x100, so this crop takes blue
  // in columns 0 to 49 and red in columns 50 to 99.
  ASSERT_EQ(kit->SetCrop(0, 0, 100, 100), caps::CERR_OK);
  Target turned(20, 20, 40);
  ASSERT_TRUE(session.Render(turned.picture, nullptr));
  turned.ExpectCorners(kBlue, kRed, kBlue, kRed, 8);
  // A crop wholly outside the picture is refused by the render.
  ASSERT_EQ(kit->SetCrop(500, 500, 10, 10), caps::CERR_OK);
  EXPECT_FALSE(session.Render(target.picture, nullptr));
  EXPECT_TRUE(log.HasRecord("elog 4 .\\caps\\Session 661"));
}

TEST_F(SessionTest, AStepwiseJpegRenderGivesOkUntilTheLastStepCompletesEvenAfterTheSessionCloses) {
  const std::u16string path = Put("big.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 1024, 768));
  ASSERT_TRUE(session.OpenFile(path, caps::kFormatJpeg));
  Target target(256, 192, 512);
  // The steps write into the target's memory, so the task is declared after the target and goes
  // away before it.
  KitTask task;
  // Passing a task puts the work into its steps, while nullptr makes Render finish before it
  // returns.
  ASSERT_TRUE(session.Render(target.picture, &task));
  ASSERT_NE(task.Get(), nullptr);
  session.Close();  // the task keeps the picture it renders
  int okSteps = 0;
  caps::KitResult result;
  while ((result = task.Get()->Step()) == caps::CERR_OK) ++okSteps;
  // The loop stops at any result but OK, an error included, so this check is what proves the
  // render completed.
  EXPECT_EQ(result, caps::CRES_TASK_COMPLETE);
  // Two OK steps and the completing one mean at least three calls to Step, so the work really was
  // divided.
  EXPECT_GE(okSteps, 2);
  target.ExpectCorners(kRed, kGreen, kBlue, kWhite, 24);
  EXPECT_TRUE(target.PaddingKept());
  task.Destroy();
  EXPECT_EQ(task.Get(), nullptr);
}

TEST_F(SessionTest, RawPixelsEncodeAsAJpegThatOpensAsTheSamePicture) {
  // The stride is 168 bytes for 160 bytes of pixels, so reading the rows as if they were packed
  // would shear the picture.
  const int stride = 2 * 80 + 8;
  Bytes pixels = albumtest::QuartersRgb565(80, 60, stride);
  caps::KitPicture raw{{static_cast<uint32_t>(pixels.size()), pixels.data()}, 80, 60, stride, caps::kColourRgb565};
  ASSERT_TRUE(session.OpenRaw(raw));
  EXPECT_EQ(session.m_Width, 80);
  EXPECT_EQ(session.m_Height, 60);
  caps::KitBuffer* jpeg = nullptr;
  // The buffer starts empty and the encoder makes it grow, as the size check below shows.
  ASSERT_EQ(caps::KitBufferCreate(0, &jpeg), caps::CERR_OK);
  ASSERT_EQ(session.Kit()->EncodeJpeg(jpeg, 40, 30), caps::CERR_OK);
  ASSERT_GT(jpeg->size, 0u);

  Buffer file;
  Hold(&file, Bytes(jpeg->data, jpeg->data + jpeg->size));
  // Hold has copied the JPEG into file, so the kit's buffer can go before the open.
  caps::KitBufferDestroy(jpeg);
  ASSERT_TRUE(session.OpenBuffer(file, caps::kFormatJpeg));
  EXPECT_EQ(session.m_Width, 40);
  EXPECT_EQ(session.m_Height, 30);
  Target target(40, 30, 80);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  target.ExpectCorners(kRed, kGreen, kBlue, kWhite, 24);
}

TEST_F(SessionTest, RawBitmapsOfThreeAndFourBytesAPixel) {
  for (int bytesPerPixel : {3, 4}) {
    SCOPED_TRACE(bytesPerPixel);
    // Both cases use the same colour format, so only the stride tells them apart: 60 bytes for 20
    // pixels means three bytes each, 80 means four.
    const int width = 20, height = 10, stride = width * bytesPerPixel;
    Bytes pixels(size_t(stride) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // In the four-byte case the last byte stays 0. Full red is still expected, so that byte
        // must not be taken as opacity.
        uint8_t* p = &pixels[size_t(y) * stride + x * bytesPerPixel];
        p[0] = 0;       // blue
        p[1] = 0;       // green
        p[2] = x < 10 ? 255 : 0;  // red on the left
      }
    }
    caps::KitPicture raw{{static_cast<uint32_t>(pixels.size()), pixels.data()}, width, height, stride, caps::kColourBgr};
    ASSERT_TRUE(session.OpenRaw(raw));
    Target target(20, 10, 40);
    ASSERT_TRUE(session.Render(target.picture, nullptr));
    // The target has the picture's own size, so no pixels are blended and the colours must match
    // exactly.
    target.ExpectCorners(kRed, {0, 0, 0}, kRed, {0, 0, 0}, 0);
  }
}

TEST_F(SessionTest, RawPixelsShorterThanTheirDescriptionAreRefused) {
  // The memory is larger than any size claimed below, so only the description is short. The second
  // case claims 399 bytes where 400 are needed. The third claims 300, enough if its last row had
  // three bytes a pixel, but at four it needs 320.
  Bytes pixels(400);
  struct Case {
    int width, height, stride;
    uint32_t format;
    uint32_t size;
  } cases[] = {{20, 10, 40, caps::kColourRgb565, 100},
               {20, 10, 40, caps::kColourRgb565, 40 * 9 + 39},
               // Four bytes a pixel by the stride: the last row needs all 80 of its bytes.
               {20, 4, 80, caps::kColourBgr, 80 * 3 + 60}};
  for (const Case& c : cases) {
    caps::KitPicture raw{{c.size, pixels.data()}, c.width, c.height, c.stride, c.format};
    // Without clearing, the record of an earlier case would satisfy the check for this one.
    log.Clear();
    EXPECT_FALSE(session.OpenRaw(raw)) << c.size;
    EXPECT_TRUE(log.HasRecord("elog 4 .\\caps\\Session 480"));
    EXPECT_EQ(session.Kit(), nullptr);
  }
}

TEST_F(SessionTest, QuickViewDataOpensTheFilesOwnPicture) {
  const Bytes plain = albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48);
  const std::u16string withBlock = Put("q.jpg", albumtest::SpliceAfterStart(plain, albumtest::QuickViewSegment()));
  ASSERT_TRUE(session.OpenQuickViewFile(withBlock, caps::kFormatJpeg));
  // The quick-view data stays with the session, while the size and colours checked below are those
  // of the whole JPEG.
  EXPECT_NE(session.m_pQuickView, nullptr);
  EXPECT_EQ(session.m_Width, 64);
  EXPECT_EQ(session.m_Height, 48);
  Target target(32, 24, 64);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  target.ExpectCorners(kRed, kGreen, kBlue, kWhite, 24);

  Buffer file;
  Hold(&file, albumtest::SpliceAfterStart(plain, albumtest::QuickViewSegment()));
  ASSERT_TRUE(session.OpenQuickViewBuffer(file, caps::kFormatJpeg));
  EXPECT_EQ(session.m_Width, 64);
}

TEST_F(SessionTest, WithoutQuickViewDataTheFileFormLogsAndTheBufferFormIsSilent) {
  const Bytes plain = albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48);
  // A successful open comes first, so the null kit and zero width below show that the failed open
  // closed the session and are not just its initial state.
  ASSERT_TRUE(session.OpenFile(Put("p.jpg", plain), caps::kFormatJpeg));
  EXPECT_FALSE(session.OpenQuickViewFile(u"\\p.jpg", caps::kFormatJpeg));
  EXPECT_TRUE(log.HasRecord("No Spmo. 7"));
  EXPECT_EQ(session.Kit(), nullptr);
  EXPECT_EQ(session.m_Width, 0);

  Buffer file;
  Hold(&file, plain);
  // The file form has just logged its failure, which would hide whether the buffer form is silent.
  log.Clear();
  EXPECT_FALSE(session.OpenQuickViewBuffer(file, caps::kFormatJpeg));
  EXPECT_TRUE(log.Output().Messages().empty());
  EXPECT_EQ(session.Kit(), nullptr);
}

TEST_F(SessionTest, TheExifThumbnailOpensInPlaceOfThePictureAndTheOrientationIsReadFromTheFile) {
  // The thumbnail differs from the picture in both size and colour, so opening the wrong one can't
  // pass.
  const Bytes thumbnail = albumtest::PlainJpeg(16, 12, kGreen);
  const std::u16string path = Put(
      "e.jpg", albumtest::SpliceAfterStart(albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48),
                                           albumtest::ExifSegment(6, thumbnail)));
  int orientation = 0;
  EXPECT_EQ(caps::ReadExifOrientation(path, &orientation), caps::CERR_OK);
  EXPECT_EQ(orientation, 6);
  EXPECT_EQ(caps::ReadExifOrientation(u"\\missing.jpg", &orientation), caps::CERR_IO);
  // A failed read overwrites the 6 from before with 1, the Exif value for an upright picture.
  EXPECT_EQ(orientation, 1);
  ASSERT_TRUE(session.OpenExifThumbnail(path));
  EXPECT_EQ(session.m_Width, 16);
  EXPECT_EQ(session.m_Height, 12);
  Target target(8, 6, 16);
  ASSERT_TRUE(session.Render(target.picture, nullptr));
  target.ExpectCorners(kGreen, kGreen, kGreen, kGreen, 24);

  EXPECT_FALSE(session.OpenExifThumbnail(Put("n.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48))));
  EXPECT_TRUE(log.HasRecord("No Exif thumbnail. 7"));
  // The session still had the green thumbnail open, so this shows the failed open closing it.
  EXPECT_EQ(session.Kit(), nullptr);
}

TEST_F(SessionTest, FailedOpensAreLoggedWithTheirLinesAndLeaveTheSessionClosed) {
  const std::u16string text = Put("t.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  int format = -1;
  EXPECT_FALSE(session.GetFileFormat(text, &format));
  // On failure the output is set to 0 instead of keeping its old value.
  EXPECT_EQ(format, 0);
  EXPECT_TRUE(log.HasRecord("elog \\t.txt .\\caps\\Session 708"));
  EXPECT_TRUE(log.HasRecord("elog 3 .\\caps\\Session 709"));

  const std::u16string png = Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 20, 20));
  ASSERT_TRUE(session.OpenFile(png, caps::kFormatPng));
  EXPECT_FALSE(session.OpenFile(png, caps::kFormatJpeg));  // the file is not of that format
  // A failed file open logs the path first and then a code: 3 here for a file of another format, 6
  // below for a missing one.
  EXPECT_TRUE(log.HasRecord("elog \\a.png .\\caps\\Session 107"));
  EXPECT_TRUE(log.HasRecord("elog 3 .\\caps\\Session 108"));
  EXPECT_EQ(session.Kit(), nullptr);
  EXPECT_EQ(session.m_Width, 0);

  EXPECT_FALSE(session.OpenFile(u"\\missing.jpg", caps::kFormatJpeg));
  EXPECT_TRUE(log.HasRecord("elog 6 .\\caps\\Session 108"));

  Buffer broken;
  // The data begins as a JPEG and stops after five bytes, so it fails with 8 and not with the 3 of
  // a wrong format.
  Hold(&broken, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  EXPECT_FALSE(session.OpenBuffer(broken, caps::kFormatJpeg));
  EXPECT_TRUE(log.HasRecord("elog 8 .\\caps\\Session 389"));
  // The temporary target lives until the end of the full expression, long enough for a render
  // without a task.
  EXPECT_FALSE(session.Render(Target(4, 4, 8).picture, nullptr));
  EXPECT_TRUE(log.HasRecord("elog 4 .\\caps\\Session 661"));
}

TEST_F(SessionTest, ATargetTooSmallForItsRowsIsRefused) {
  ASSERT_TRUE(session.OpenFile(Put("a.png", albumtest::QuartersPicture(caps::kFormatPng, 20, 20)), caps::kFormatPng));
  // Ten pixels need 20 bytes a row and ten rows need 200. The cases are a stride of 18, a size of
  // 198, a width of 0 and a size of 0, while the memory itself always has 400 bytes.
  struct Case {
    int width, height, stride;
    uint32_t size;
  } cases[] = {{10, 10, 18, 400}, {10, 10, 20, 198}, {0, 10, 20, 400}, {10, 10, 20, 0}};
  for (const Case& c : cases) {
    Bytes memory(400);
    caps::KitPicture target{{c.size, memory.data()}, c.width, c.height, c.stride, caps::kColourRgb565Target};
    EXPECT_FALSE(session.Render(target, nullptr)) << c.width << " " << c.stride << " " << c.size;
  }
}

}  // namespace
