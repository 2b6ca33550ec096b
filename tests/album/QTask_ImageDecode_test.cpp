// Tests of the picture decode task on pictures the tests write: the crop and output size table by
// panel and texture resolutions setting, the Exif turn, the pixels of a thumbnail, a file that
// vanishes, pictures it can't show named once with why, a second decode served from the shared
// cache, and outputs from outside (a cached entry, a prepared thumbnail) too large for a pool buffer.
#include "QTask_ImageDecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageProvider.h"
#include "InstalledLogger.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "QuenroPictorium.h"
#include "ShareImageCacher.h"
#include "support/HostilePictures.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/ProblemTally.h"
#include "TestPictures.h"

namespace {

using albumtest::Bytes;

// Runs one decode task over a buffer of the size limit for outputs. The panel and the texture
// setting are remembered for the whole process, so the helpers that change them also make the code
// forget what it read.
class ImageDecodeTest : public ::testing::Test {
 protected:
  ImageDecodeTest() : pool(QDecodeTask::kMaxOutputBytes) {}
  // Puts the screen size back and drops the remembered panel and setting, so that no value of one
  // test decides the output sizes in the next.
  ~ImageDecodeTest() override {
    platform::process::SetScreenSize(480, 640);
    QuenroPictorium::ForgetPanelForTest();
    ImageProvider::ForgetTextureResolutionsForTest();
  }

  static void SetPanel(int width, int height) {
    platform::process::SetScreenSize(width, height);
    // A panel remembered from an earlier case would otherwise hide the new size.
    QuenroPictorium::ForgetPanelForTest();
  }
  // Writes the setting and drops the remembered one, so the next decode reads the new value. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  static void SetResolutions(uint32_t value) {
    namespace reg = platform::registry;
    reg::Key key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", &key), reg::kSuccess);
    ASSERT_EQ(reg::SetValue(key, u"rezor_photo_texture_resolutions", 4, &value, sizeof value), reg::kSuccess);
    reg::CloseKey(key);
    ImageProvider::ForgetTextureResolutionsForTest();
  }
  static void WriteFile(const std::u16string& path, const Bytes& bytes) {
    ASSERT_TRUE(platform::files::WriteWholeFile(path, bytes.data(), bytes.size()));
  }
  // Prepares the task as the task manager does, over the pool buffer.
  void Prepare(const std::u16string& path, ShareImageCacher* cacher = nullptr) {
    // Resetting comes first so that nothing of the last run carries over. For the same reason a
    // test sets extras such as m_FullImage or m_ThumbnailPath after Prepare and not before.
    task.Reset();
    task.m_Path = path;
    task.m_pImageCacher = cacher;
    Buffer& out = task.m_CacheRequest.m_Output;
    out.m_pData = pool.data();
    out.m_Size = static_cast<uint32_t>(pool.size());
    // The memory belongs to the vector, so the buffer must not free it.
    out.m_OutsideOwned = true;
  }
  // Runs the task in slices that each make one step, as a busy decode thread would.
  void RunInSlices() {
    // The cap on calls keeps a task that never reaches kEnded from hanging the run; the check of
    // m_Result in the test then reports it.
    for (int calls = 0; task.m_State != QTask::kEnded && calls < 100000; ++calls) task.RunUntil(0);
  }
  // Reads with the stride the task left in its output, so it is meaningful only after a decode has
  // succeeded.
  albumtest::Rgb At(int x, int y) const {
    return albumtest::PixelAt(pool.data(), task.m_CacheRequest.m_Output.m_Stride, x, y);
  }

  albumtest::InstalledLogger log;
  std::vector<uint8_t> pool;
  QTask_ImageDecode task;
};

TEST_F(ImageDecodeTest, CropAndOutputTableByPanelAndResolutions) {
  const float a = QTask_ImageDecode::kRatioInverseA;
  // The crop keeps the full extent of one side, cuts the other to the target ratio and centres
  // what is left. For 700 x 400 at 5:3 the width becomes 400 * 5 / 3 = 666 and x is (700 - 666) /
  // 2 = 17. Fractions are dropped, and float rounding can cost one more pixel: 1000 / (4 / 3)
  // comes out as 749 and not 750.
  const struct {
    int width, height;
    // Chooses a 320 x 480 panel instead of 480 x 800. The wide target follows the panel's shape,
    // 3:2 instead of 5:3, so an 800 x 480 picture stays whole on the larger panel but is cut to
    // 720 columns here, 40 lost on each side.
    bool hvga;
    // Which digit counts depends on the target ratio. 0x00010000 takes a 4:3 picture from 256 x
    // 256 to 512 x 256, 0x01000000 does the same for 5:3 and 3:2, and 0x00001000 gives a 3:4
    // picture 256 x 512.
    uint32_t resolutions;
    float target;
    // An empty crop means that the picture already has the target ratio and is used whole.
    QTask_ImageDecode::Crop crop;
    int outWidth, outHeight;
  } cases[] = {
      {640, 480, false, 0, 4.0f / 3.0f, {}, 256, 256},
      {640, 480, false, 0x00010000, 4.0f / 3.0f, {}, 512, 256},
      {800, 480, false, 0, 5.0f / 3.0f, {}, 256, 256},
      {800, 480, false, 0x01000000, 5.0f / 3.0f, {}, 512, 256},
      {800, 480, true, 0, 1.5f, {40, 0, 720, 480}, 256, 256},
      {800, 480, true, 0x01000000, 1.5f, {40, 0, 720, 480}, 512, 256},
      {1000, 1000, false, 0, 4.0f / 3.0f, {0, 125, 1000, 749}, 256, 256},
      {100, 300, false, 0, a, {0, 59, 100, 182}, 128, 256},
      {100, 300, false, 0x00000100, a, {0, 59, 100, 182}, 256, 512},
      {400, 100, false, 0, QTask_ImageDecode::kRatioA, {109, 0, 182, 100}, 256, 128},
      {400, 100, false, 0x00100000, QTask_ImageDecode::kRatioA, {109, 0, 182, 100}, 512, 256},
      {400, 100, false, 0x00200000, QTask_ImageDecode::kRatioA, {109, 0, 182, 100}, 256, 128},
      {200, 100, false, 0, QTask_ImageDecode::kRatioA, {9, 0, 182, 100}, 256, 128},  // r = 2
      {700, 400, false, 0, 5.0f / 3.0f, {17, 0, 666, 400}, 256, 256},
      {700, 400, true, 0, 1.5f, {50, 0, 600, 400}, 256, 256},
      {500, 450, false, 0x00010000, 4.0f / 3.0f, {0, 38, 500, 374}, 512, 256},
      {300, 400, true, 0x00001000, 0.75f, {}, 256, 512},
      {300, 420, false, 0, 0.75f, {0, 10, 300, 400}, 256, 256},
      {300, 540, false, 0x00000100, 0.6f, {0, 20, 300, 499}, 256, 512},
      {300, 540, true, 0, 2.0f / 3.0f, {0, 45, 300, 449}, 256, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.hvga ? " hvga" : ""));
    SetPanel(c.hvga ? 320 : 480, c.hvga ? 480 : 800);
    SetResolutions(c.resolutions);
    // The same path is written again for each case. That works because Prepare gets no cacher
    // here, so no earlier result can be served.
    WriteFile(u"\\p.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, c.width, c.height));
    Prepare(u"\\p.jpg");
    task.RunToEnd();
    ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
    // The ratios are compared exactly, which is why the table spells them as float quotients and
    // not as rounded decimals.
    EXPECT_EQ(task.m_TargetRatio, c.target);
    EXPECT_EQ(task.m_Crop.x, c.crop.x);
    EXPECT_EQ(task.m_Crop.y, c.crop.y);
    EXPECT_EQ(task.m_Crop.width, c.crop.width);
    EXPECT_EQ(task.m_Crop.height, c.crop.height);
    EXPECT_EQ(task.m_CacheRequest.m_OutputWidth, c.outWidth);
    EXPECT_EQ(task.m_CacheRequest.m_OutputHeight, c.outHeight);
  }
}

TEST_F(ImageDecodeTest, ThumbnailPixelsAreTheCroppedPictureInsideAWhiteBorder) {
  SetResolutions(0);
  // 1000 x 1000 loses 125 rows at the top and the bottom; the quarters stay in their corners.
  WriteFile(u"\\q.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 1000, 1000));
  Prepare(u"\\q.jpg");
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  // The points lie 20 pixels in from the edges, clear of the border and far from the middle where
  // the quarters meet. The tolerance allows for JPEG loss and scaling.
  EXPECT_TRUE(albumtest::Near(At(20, 20), albumtest::kRed, 24)) << albumtest::ToString(At(20, 20));
  EXPECT_TRUE(albumtest::Near(At(235, 20), albumtest::kGreen, 24));
  EXPECT_TRUE(albumtest::Near(At(20, 235), albumtest::kBlue, 24));
  // These points lie on the outermost pixels. The border has to be pure white, hence a tolerance
  // of 0.
  for (const auto& corner : {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 100}, std::pair{100, 255}}) {
    EXPECT_TRUE(albumtest::Near(At(corner.first, corner.second), albumtest::kWhite, 0));
  }
}

TEST_F(ImageDecodeTest, ExifOrientationSixTurnsTheSourceSize) {
  SetResolutions(0);
  const Bytes jpeg = albumtest::QuartersPicture(caps::kFormatJpeg, 2048, 1536);
  // Only an orientation tag is added; the stored pixels stay 2048 x 1536, so the swapped size
  // below can come only from the tag.
  WriteFile(u"\\turned.jpg", albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(6, {})));
  Prepare(u"\\turned.jpg");
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  EXPECT_EQ(task.m_Rotation, 90);
  EXPECT_EQ(task.m_CacheRequest.m_SourceWidth, 1536);
  EXPECT_EQ(task.m_CacheRequest.m_SourceHeight, 2048);
  // After the turn 1536 / 2048 is exactly 0.75, so nothing is cropped and the crop width stays 0.
  EXPECT_EQ(task.m_TargetRatio, 0.75f);
  EXPECT_EQ(task.m_Crop.width, 0);
  // Turned clockwise: the blue bottom-left quarter comes to the top left.
  EXPECT_TRUE(albumtest::Near(At(20, 20), albumtest::kBlue, 24)) << albumtest::ToString(At(20, 20));
}

TEST_F(ImageDecodeTest, AFileThatVanishesAfterItsFormatFailsWithTheTwoOpenLines) {
  WriteFile(u"\\gone.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48));
  Prepare(u"\\gone.jpg");
  // One step is enough to get past the format check while the file still exists. Deleting it
  // afterwards makes the later opening fail instead.
  task.RunUntil(0);
  ASSERT_TRUE(platform::files::DeleteFile(u"\\gone.jpg"));
  RunInSlices();
  EXPECT_EQ(task.m_Result, QDecodeTask::kFailed);
  EXPECT_TRUE(log.HasRecord("elog \\gone.jpg .\\QTask_ImageDecode 251"));
  EXPECT_TRUE(log.HasRecord("elog 2 .\\QTask_ImageDecode 252"));
}

TEST_F(ImageDecodeTest, TheFullImageIsNeitherCroppedNorBorderedButReportsItsCrop) {
  SetResolutions(0);
  WriteFile(u"\\full.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 1000, 1000));
  Prepare(u"\\full.jpg");
  task.m_FullImage = true;
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  // The crop is still worked out as for a thumbnail, 1000 rows cut to 749, although the pixels are
  // not cut by it.
  EXPECT_EQ(task.m_Crop.height, 749);
  // Uncropped: the red quarter reaches the top-left corner, with no border over it.
  EXPECT_TRUE(albumtest::Near(At(0, 0), albumtest::kRed, 32)) << albumtest::ToString(At(0, 0));
  EXPECT_TRUE(albumtest::Near(At(2, 60), albumtest::kRed, 32));
}

TEST_F(ImageDecodeTest, AFileThatIsNoPictureFailsAtItsFormat) {
  // The letter B repeated matches no picture signature; even a BMP needs "BM" at its start.
  WriteFile(u"\\bad.jpg", Bytes(5000, 0x42));
  Prepare(u"\\bad.jpg");
  RunInSlices();
  EXPECT_EQ(task.m_Result, QDecodeTask::kFailed);
  EXPECT_TRUE(log.HasRecord("elog \\bad.jpg .\\QTask_ImageDecode 228"));
}

// A picture the album can't show is named once among the run's problems, with why (what the imaging
// kit said of it, or the step that failed), however often it is tried: as the thumbnail, then as the
// full image. The log says it too.
TEST_F(ImageDecodeTest, APictureItCantShowIsNamedOnceWithWhy) {
  // Each case fails for a different reason: unknown content, too much scan work, too many pixels
  // (12000 x 9000 is 108 megapixels) and broken data. The last reason stops at an open bracket
  // because libpng's own words follow it.
  const struct {
    std::u16string path;
    Bytes bytes;
    std::string why;
  } cases[] = {
      {u"\\bad.jpg", Bytes(5000, 0x42),
       "its content is not a picture format the album reads (JPEG, PNG, GIF, BMP, WBMP or TIFF)"},
      {u"\\scans.jpg", t7test::JpegOfEmptyScans(8192, 8192, 5),
       "a JPEG of 8192 x 8192 whose scans go over more than 4.5 Mi blocks (what the scan of a 200-megapixel "
       "photo goes over)"},
      {u"\\phone.jpg", t7test::JpegOfNoData(12000, 9000, true, false),
       "a JPEG of 12000 x 9000, more than the album's 100 megapixels"},
      {u"\\broken.png", t7test::PngOfBrokenData(), "a PNG that libpng can't decode ("},
  };
  for (const auto& c : cases) {
    const std::string path = platform::Utf16ToUtf8(c.path);
    SCOPED_TRACE(path);
    // Starting each case from an empty tally lets the count of 1 below stand for this picture
    // alone, after two failed tries.
    ProblemTally::Reset();
    WriteFile(c.path, c.bytes);
    for (const bool full : {false, true}) {
      Prepare(c.path);
      task.m_FullImage = full;
      RunInSlices();
      EXPECT_EQ(task.m_Result, QDecodeTask::kFailed);
      EXPECT_NE(task.m_Problem.find(c.why), std::string::npos) << task.m_Problem;
    }
    EXPECT_EQ(ProblemTally::Count(ProblemTally::kAlbumPictureNotShown), 1);
    const std::string summary = ProblemTally::Summary();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(summary.rfind("1 picture the album could not show: " + path + " (", 0), 0u) << summary;
    // Only the last 60 characters of a long reason are looked for, so the check also holds if the
    // summary shortens the front of it.
    EXPECT_NE(summary.find(c.why.substr(c.why.size() > 60 ? c.why.size() - 60 : 0)), std::string::npos) << summary;
    EXPECT_TRUE(log.HasRecord("Can not show " + path + ": " + task.m_Problem));
  }
  // The failures provoked here must not stay in the tally for whatever runs next in the process.
  ProblemTally::Reset();
}

// Adds a cacher that tests hand to Prepare. The tests on the plain fixture pass none, so their
// pictures are decoded each time.
class CachedDecodeTest : public ImageDecodeTest {
 protected:
  t7test::TempDeviceRoot root;  // the cache's files, apart from the logger's registry
  // Declared after root, so it is destroyed first, while the root is still in place.
  ShareImageCacher cacher;
};

TEST_F(CachedDecodeTest, ASecondDecodeIsServedFromTheCache) {
  SetResolutions(0);
  WriteFile(u"\\c.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 1000, 1000));
  Prepare(u"\\c.jpg", &cacher);
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  EXPECT_TRUE(task.m_SaveToCache);
  EXPECT_FALSE(task.m_UsedCache);
  // Wiping the pool proves that the pixels seen after the second run were delivered by it and are
  // not left over from the first.
  std::fill(pool.begin(), pool.end(), 0);

  log.Clear();
  Prepare(u"\\c.jpg", &cacher);
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  EXPECT_TRUE(task.m_UsedCache);
  // A result that came from the cache is not marked to be saved there again.
  EXPECT_FALSE(task.m_SaveToCache);
  EXPECT_TRUE(log.HasRecord("Use Cache 1000,1000 256,256"));
  EXPECT_EQ(task.m_CacheRequest.m_OutputWidth, 256);
  EXPECT_TRUE(albumtest::Near(At(20, 20), albumtest::kRed, 32)) << albumtest::ToString(At(20, 20));
  EXPECT_TRUE(albumtest::Near(At(0, 0), albumtest::kWhite, 0));
}

TEST_F(CachedDecodeTest, ACachedEntryTooLargeForAPoolBufferIsAMiss) {
  SetResolutions(0);
  WriteFile(u"\\big.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 640, 480));
  const auto info = platform::files::GetFileInfo(u"\\big.jpg");
  ASSERT_TRUE(info);
  CacheRequest stored;
  ASSERT_TRUE(stored.m_Output.Create(600, 300));  // 360,000 bytes: more than a pool buffer
  std::memset(stored.m_Output.m_pData, 0, stored.m_Output.m_Size);
  stored.m_Width = stored.m_Height = 512;
  stored.m_SourceWidth = 640;
  stored.m_SourceHeight = 480;
  stored.m_OutputWidth = 600;
  stored.m_OutputHeight = 300;
  // The entry is stored under the file's real write time, split into its low and high 32 bits.
  // With another time the lookup would miss because the entry looked stale, and the size check
  // would go untested.
  ASSERT_TRUE(cacher.SaveImageCache(u"\\big.jpg", static_cast<uint32_t>(info->lastWriteTime),
                                    static_cast<uint32_t>(info->lastWriteTime >> 32), &stored));
  Prepare(u"\\big.jpg", &cacher);
  RunInSlices();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
  EXPECT_FALSE(task.m_UsedCache);
  // The oversized entry is passed over, and the fresh 256 x 256 result is marked for saving.
  EXPECT_TRUE(task.m_SaveToCache);
  EXPECT_EQ(task.m_CacheRequest.m_OutputWidth, 256);
  EXPECT_EQ(task.m_CacheRequest.m_OutputHeight, 256);
}

TEST_F(ImageDecodeTest, APreparedThumbnailKeepsItsSizeOrIsScaledDownToFitAPoolBuffer) {
  // Neither side may exceed 512, and both shrink by the same factor: 2048 x 600 is divided by 4
  // into 512 x 150, while 200 x 150 is small enough to stay as it is.
  const struct {
    int width, height, outWidth, outHeight;
  } cases[] = {{200, 150, 200, 150}, {1024, 512, 512, 256}, {256, 1024, 128, 512}, {2048, 600, 512, 150}};
  WriteFile(u"\\item.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    WriteFile(u"\\thumb.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, c.width, c.height));
    Prepare(u"\\item.jpg");
    task.m_ThumbnailPath = u"\\thumb.jpg";
    // The source size describes the item and not its thumbnail, so it is supplied here along with
    // the thumbnail's path.
    task.m_CacheRequest.m_SourceWidth = 64;
    task.m_CacheRequest.m_SourceHeight = 48;
    RunInSlices();
    ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
    EXPECT_EQ(task.m_CacheRequest.m_OutputWidth, c.outWidth);
    EXPECT_EQ(task.m_CacheRequest.m_OutputHeight, c.outHeight);
    EXPECT_TRUE(albumtest::Near(At(2, 2), albumtest::kRed, 32)) << "no border on a prepared thumbnail";
  }
  EXPECT_TRUE(log.HasRecord("Load from cache file. \\thumb.jpg"));
}

}  // namespace
