// Tests of the video thumbnails: the grabber over a stand-in service (created once, its failures),
// the video decode task's edge cases and its second decode from the shared cache, the media list's
// 256 x 256 bitmap file of a video, and the real service on a short Motion JPEG video the tests
// write, whose thumbnail shows the video's colour.
#include "QTask_VideoDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountedAlloc.h"
#include "FakeThumbnailService.h"
#include "InstalledLogger.h"
#include "CQuenroAlbumModule.h"
#include "QuenroVideoThumnail.h"
#include "ShareImageCacher.h"
#include "TestPictures.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::Rgb;

// The three channels are far apart, so a mix-up of red and blue would not pass as this colour.
constexpr Rgb kOrange{230, 120, 20};

// Runs one video decode task over a buffer of the size limit for outputs, with the device's files
// in a temporary root. Most of the work is steered by what a test passes to Prepare: without a
// cacher nothing is looked up or kept, and without a grabber the task fails.
class VideoThumbnailTest : public ::testing::Test {
 protected:
  VideoThumbnailTest() : pool(QDecodeTask::kMaxOutputBytes) {}

  static void WriteFile(const std::u16string& path, const albumtest::Bytes& bytes) {
    ASSERT_TRUE(platform::files::WriteWholeFile(path, bytes.data(), bytes.size()));
  }
  // Prepares the task as the task manager does, over a pool buffer.
  void Prepare(const std::u16string& path, ShareImageCacher* cacher, CQuenroVideoThumnail* grabber) {
    // The reset has to come before the fields are set, or it would undo them; it also lets one
    // task object serve several runs in a test.
    task.Reset();
    task.m_Path = path;
    task.m_pImageCacher = cacher;
    task.m_pVideoThumbnailer = grabber;
    Buffer& out = task.m_CacheRequest.m_Output;
    out.m_pData = pool.data();
    out.m_Size = static_cast<uint32_t>(pool.size());
    out.m_OutsideOwned = true;
  }
  // Repeats single steps until the task ends. The cap on calls turns a task that never ends into a
  // failed check instead of a hang.
  void Run() {
    for (int calls = 0; task.m_State != QTask::kEnded && calls < 100000; ++calls) task.RunUntil(0);
  }
  Rgb At(int x, int y) const { return albumtest::PixelAt(pool.data(), task.m_CacheRequest.m_Output.m_Stride, x, y); }

  albumtest::InstalledLogger log;
  t7test::TempDeviceRoot root;
  std::vector<uint8_t> pool;
  QTask_VideoDecode task;
};

TEST_F(VideoThumbnailTest, TheServiceIsCreatedOnceEvenWhenThatFails) {
  albumtest::FakeThumbnailService service;
  service.creatable = false;
  CQuenroVideoThumnail grabber;
  platform::gdi::Object bitmap = nullptr;
  // The second round shows that a failed creation is remembered: the grabber fails again without
  // another attempt, so created stays at 1.
  for (int i = 0; i < 2; ++i) {
    int w = 256, h = 256;
    EXPECT_FALSE(grabber.GrabThumbnail(u"\\v.avi", &bitmap, &w, &h));
    EXPECT_EQ(bitmap, nullptr);
  }
  EXPECT_EQ(service.created, 1);
  // The first and the last position agree only if the line was not written twice.
  EXPECT_EQ(log.Output().Text().find("Init CLSID_GetThumbnail.") , log.Output().Text().rfind("Init CLSID_GetThumbnail."));
  EXPECT_TRUE(log.HasRecord("elog \\v.avi .\\QuenroVideoThumnail 72"));

  CQuenroVideoThumnail other;
  int w = 256, h = 256;
  EXPECT_FALSE(other.GrabThumbnail(nullptr, &bitmap, &w, &h));
  EXPECT_TRUE(log.HasRecord("elog .\\QuenroVideoThumnail 39"));
}

TEST_F(VideoThumbnailTest, TheGrabberGivesTheServicesBitmapAndSize) {
  albumtest::FakeThumbnailService service;
  CQuenroVideoThumnail grabber;
  platform::gdi::Object bitmap = nullptr;
  // The two sizes go in as the size asked for and come back as the size of the bitmap, here 320 x
  // 240.
  int w = 256, h = 256;
  ASSERT_TRUE(grabber.GrabThumbnail(u"\\v.avi", &bitmap, &w, &h));
  EXPECT_NE(bitmap, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_TRUE(log.HasRecord("CQuenroVideoThumnail::GrabThumbnail(\\v.avi)"));
  // The bitmap belongs to the caller, who has to delete it before the variable is used for the
  // next one.
  DeleteBitmapHandle(bitmap);
  ASSERT_TRUE(grabber.GrabThumbnail(u"\\w.avi", &bitmap, &w, &h));
  DeleteBitmapHandle(bitmap);
  EXPECT_EQ(service.created, 1);
  EXPECT_EQ(service.requests, 2);
}

TEST_F(VideoThumbnailTest, TheDecodeTaskFailsWithItsLine) {
  WriteFile(u"\\v.avi", albumtest::Bytes(100, 'v'));
  // A bit count of 0 makes the service report success without giving a bitmap, which has to count
  // as a failure too. The file \gone.avi is never written, so that case stops at opening the file,
  // before the grabber matters.
  const struct {
    const char* name;
    int32_t result;
    uint16_t bitCount;
    bool grabber;
    const char16_t* path;
    std::vector<std::string> records;
  } cases[] = {
      {"no grabber", platform::thumbnails::kOk, 32, false, u"\\v.avi", {"elog .\\QTask_VideoDecode 186"}},
      {"a failed request", platform::thumbnails::kFail, 32, true, u"\\v.avi",
       {"elog \\v.avi .\\QuenroVideoThumnail 69", "elog .\\QTask_VideoDecode 196"}},
      {"success without a bitmap", platform::thumbnails::kOk, 0, true, u"\\v.avi",
       {"IGetThumbnail::get_Thumbnail  HRESULT = 0  hBitmap = 0", "elog .\\QTask_VideoDecode 196"}},
      {"a vanished file", platform::thumbnails::kOk, 32, true, u"\\gone.avi",
       {"elog \\gone.avi .\\QTask_VideoDecode 109", "elog 2 .\\QTask_VideoDecode 110"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    albumtest::FakeThumbnailService service;
    service.result = c.result;
    service.bitCount = c.bitCount;
    CQuenroVideoThumnail grabber;
    // Without this, a line left by an earlier case could satisfy the checks of this one.
    log.Clear();
    Prepare(c.path, nullptr, c.grabber ? &grabber : nullptr);
    Run();
    EXPECT_EQ(task.m_Result, QDecodeTask::kFailed);
    for (const std::string& record : c.records) EXPECT_TRUE(log.HasRecord(record)) << record;
  }
}

TEST_F(VideoThumbnailTest, AThumbnailOfEitherDepthIsScaledToTheWholeOutputAndCached) {
  WriteFile(u"\\v.avi", albumtest::Bytes(100, 'v'));
  ShareImageCacher cacher;
  for (uint16_t bitCount : {16, 32}) {
    SCOPED_TRACE(bitCount);
    albumtest::FakeThumbnailService service;
    service.bitCount = bitCount;
    service.colour = bitCount == 16 ? albumtest::kGreen : albumtest::kRed;
    CQuenroVideoThumnail grabber;
    // Each depth gets its own path; with a shared one the second depth would be served from the
    // first one's cache entry and never reach its service.
    const std::u16string path = bitCount == 16 ? u"\\v16.avi" : u"\\v32.avi";
    WriteFile(path, albumtest::Bytes(100, 'v'));
    Prepare(path, &cacher, &grabber);
    Run();
    ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
    EXPECT_EQ(task.m_CacheRequest.m_OutputWidth, 256);
    EXPECT_EQ(task.m_CacheRequest.m_OutputHeight, 256);
    EXPECT_EQ(task.m_CacheRequest.m_SourceWidth, 320);
    EXPECT_EQ(task.m_CacheRequest.m_SourceHeight, 240);
    // The corners carry the colour as well, so the 320 x 240 bitmap is stretched over the full 256
    // x 256 without a border or empty bands.
    for (auto [x, y] : {std::pair{0, 0}, {128, 128}, {255, 255}}) {
      EXPECT_TRUE(albumtest::Near(At(x, y), service.colour, 8)) << x << "," << y << ": no border";
    }

    Prepare(path, &cacher, &grabber);
    Run();
    ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded);
    EXPECT_TRUE(task.m_UsedCache);
    EXPECT_EQ(service.requests, 1) << "the second decode comes from the cache";
    // The tolerance is wider than the 8 allowed for the direct result above.
    EXPECT_TRUE(albumtest::Near(At(128, 128), service.colour, 24));
  }
  EXPECT_TRUE(log.HasRecord("Use Cache 320,240 256,256"));
}

TEST_F(VideoThumbnailTest, TheMediaListMakesA256By256BitmapFileOfAVideo) {
  albumtest::FakeThumbnailService service;
  service.colour = albumtest::kBlue;
  WriteFile(u"\\v.avi", albumtest::Bytes(100, 'v'));
  CQuenroAlbumModule module;
  // The first round decodes through the service and the second is answered from the cache; both
  // have to give the same kind of file and the same source size.
  for (int i = 0; i < 2; ++i) {
    uint8_t* file = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(module.GetVideoThumbnailBitmap(u"\\v.avi", &file, &size)) << i;
    // The headers take 66 bytes: 14 for the file header, 40 for the info header and 12 for three
    // colour masks. The pixels follow in 256 rows of 512 bytes, two bytes for each pixel.
    EXPECT_EQ(size, 66u + 512 * 256);
    EXPECT_EQ(module.LastSourceWidth(), 320);
    EXPECT_EQ(module.LastSourceHeight(), 240);
    // The width is stored with its low byte first, so 256 appears as the bytes 0 and 1.
    EXPECT_EQ(file[18] | file[19] << 8, 256);
    EXPECT_EQ(file[46], 0) << "no colours-used count in the media list's files";
    EXPECT_TRUE(albumtest::Near(albumtest::PixelAt(file + 66, 512, 0, 0), albumtest::kBlue, 24));
    // The file is counted memory that passes to the caller, so it has to go back through
    // CountedFree.
    CountedFree(file);
  }
  EXPECT_EQ(service.requests, 1);
  EXPECT_TRUE(log.HasRecord("GVT decode 32 320 240"));
  EXPECT_TRUE(log.HasRecord("GVT Use Cache 320,240 256,256"));

  // A path not used before is needed here, since \v.avi would still be answered from the cache and
  // hide the failing service.
  service.result = platform::thumbnails::kFail;
  uint8_t* file = nullptr;
  uint32_t size = 0;
  EXPECT_FALSE(module.GetVideoThumbnailBitmap(u"\\w.avi", &file, &size));
  EXPECT_TRUE(log.HasRecord("elog \\w.avi .\\QuenroAlbumModule 520"));
  EXPECT_EQ(file, nullptr);
}

TEST_F(VideoThumbnailTest, TheRealServiceShowsAFrameOfAMotionJpegVideo) {
  // All 20 frames have the same colour, so the check does not depend on which frame the service
  // picks.
  WriteFile(u"\\clip.avi", albumtest::MjpegAvi(160, 120, std::vector<Rgb>(20, kOrange)));
  CQuenroVideoThumnail grabber;
  Prepare(u"\\clip.avi", nullptr, &grabber);
  Run();
  ASSERT_EQ(task.m_Result, QDecodeTask::kSucceeded) << log.Output().Text();
  EXPECT_EQ(task.m_CacheRequest.m_SourceWidth, 256) << "the longer side asked for, the video's proportions kept";
  // The longer side grows from 160 to 256, and the height follows as 120 * 256 / 160 = 192.
  EXPECT_EQ(task.m_CacheRequest.m_SourceHeight, 192);
  EXPECT_TRUE(albumtest::Near(At(128, 128), kOrange, 24)) << albumtest::ToString(At(128, 128));

  WriteFile(u"\\broken.avi", albumtest::Bytes(1000, 'x'));
  // The same grabber is used again, so the failure comes from the broken file and not from a
  // service that could not be created.
  Prepare(u"\\broken.avi", nullptr, &grabber);
  Run();
  EXPECT_EQ(task.m_Result, QDecodeTask::kFailed);
  EXPECT_TRUE(log.HasRecord("elog \\broken.avi .\\QuenroVideoThumnail 69"));
}

}  // namespace
