// Tests of the in-process object creation and the video thumbnail service: classes found by their
// ids, a factory put in place and taken back; the real service refusing what is not a video (a
// FIFO among them), taking a frame of the recordings a phone makes (upright as their display matrix
// says), refusing every other container and codec, and playlists without opening what they name;
// a stop or the deadline ending a thumbnail under way.
#include "platform/thumbnails.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "VideoWriter.h"
#include "platform/bstr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/TempDeviceRoot.h"

namespace {

namespace thumbnails = platform::thumbnails;

// Matches neither the thumbnail class nor its interface, so it can stand in either place as the
// unknown id.
constexpr thumbnails::Guid kOtherId{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(Thumbnails, ObjectsAreMadeByClassAndInterface) {
  // Starts as a non-null value, so that the null check below proves a failed creation clears the
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(thumbnails::CreateInstance(kOtherId, thumbnails::kInProcServer, thumbnails::kIidGetThumbnail, &object),
            thumbnails::kClassNotRegistered);
  EXPECT_EQ(object, nullptr);
  // A known class asked for an unknown interface gives a different error from an unknown class.
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer, kOtherId, &object),
            thumbnails::kNoInterface);
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, 4, thumbnails::kIidGetThumbnail, &object),
            thumbnails::kClassNotRegistered)
      << "only in-process servers";

  int made = 0;
  // Registering returns the factory that was in place, which is kept so the real service can be
  // put back. The counter shows whether a creation went through the replacement.
  thumbnails::ClassFactory previous = thumbnails::RegisterClassFactory(
      thumbnails::kClsidGetThumbnail, [&made](const thumbnails::Guid&, void** out) {
        ++made;
        *out = nullptr;
        return thumbnails::kFail;
      });
  EXPECT_TRUE(previous);
  EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kFail);
  EXPECT_EQ(made, 1);
  // Restored before the ASSERT that follows: the replacement refers to a local of this test and
  // must not stay registered after it ends.
  thumbnails::RegisterClassFactory(thumbnails::kClsidGetThumbnail, previous);
  ASSERT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kOk);
  // Still one, so the successful creation came from the restored factory.
  EXPECT_EQ(made, 1);
  // The creation handed over a reference, which the caller has to release.
  static_cast<thumbnails::IGetThumbnail*>(object)->Release();
}

TEST(Thumbnails, TheServiceFailsOnWhatIsNotAVideo) {
  void* object = nullptr;
  ASSERT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                       thumbnails::kIidGetThumbnail, &object),
            thumbnails::kOk);
  auto* service = static_cast<thumbnails::IGetThumbnail*>(object);
  // Nor on a FIFO of the device (not waited on).
  t7test::TempDeviceRoot root;
  // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/waiting.avi").c_str(), 0600), 0);
  for (const char16_t* path : {u"\\no such video.avi", u"", u"\\waiting.avi"}) {
    platform::Bstr text = platform::SysAllocString(path);
    // Set to a non-null value so that the check below sees the service clear it on failure.
    platform::gdi::Object bitmap = reinterpret_cast<platform::gdi::Object>(1);
    int32_t width = 256, height = 256;
    EXPECT_TRUE(thumbnails::Failed(service->get_Thumbnail(text, &bitmap, &width, &height)));
    EXPECT_EQ(bitmap, nullptr);
    platform::SysFreeString(text);
  }
  // Zero left means that this was the last reference, and that the failed requests above kept none
  // of their own.
  EXPECT_EQ(service->Release(), 0u);
}

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The real service, and what it made of a video.
class VideoThumbnailTest : public ::testing::Test {
 protected:
  // Holds its own copy of the pixels, so the bitmap can be deleted before a test looks at the
  // colours.
  struct Thumbnail {
    int32_t result = thumbnails::kFail;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // blue, green, red, 0
    Rgb At(int x, int y) const {
      // Rows are stored without padding at four bytes a pixel. In a picture 256 wide, the point
      // (64, 48) starts at byte (48 * 256 + 64) * 4 = 49408.
      const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
      return {p[2], p[1], p[0]};
    }
  };

  VideoThumbnailTest() {
    void* object = nullptr;
    EXPECT_EQ(thumbnails::CreateInstance(thumbnails::kClsidGetThumbnail, thumbnails::kInProcServer,
                                         thumbnails::kIidGetThumbnail, &object),
              thumbnails::kOk);
    service = static_cast<thumbnails::IGetThumbnail*>(object);
  }
  ~VideoThumbnailTest() override { service->Release(); }

  // Returns nothing because the ASSERT macros need a void function. A failed one leaves this
  // helper, not the test that called it.
  void Write(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_FALSE(bytes.empty()) << "FFmpeg could not make the video";
    ASSERT_TRUE(platform::files::WriteWholeFile(path, bytes.data(), bytes.size()));
  }
  // Asks the service for a thumbnail within 256 by 256, copies the picture out and frees the
  // bitmap. It returns a value, so it checks with EXPECT; a failure comes back as the result code
  // with no pixels.
  Thumbnail Ask(const std::u16string& path) {
    Thumbnail thumbnail;
    platform::Bstr text = platform::SysAllocString(path.c_str());
    platform::gdi::Object bitmap = nullptr;
    // These go in as the largest size wanted and come back as the size of the bitmap made, which
    // is compared with the bitmap's own description below.
    int32_t width = 256, height = 256;
    thumbnail.result = service->get_Thumbnail(text, &bitmap, &width, &height);
    platform::SysFreeString(text);
    platform::gdi::Bitmap description;
    if (bitmap && platform::gdi::GetBitmap(bitmap, &description)) {
      EXPECT_EQ(description.bitsPixel, 32);
      // At() counts rows from the top, so the first row in memory has to be the top one.
      EXPECT_TRUE(description.topDown);
      EXPECT_EQ(description.width, width);
      EXPECT_EQ(description.height, height);
      thumbnail.width = width;
      thumbnail.height = height;
      const auto* bits = static_cast<const uint8_t*>(description.bits);
      // Copied row by row because widthBytes is the distance between rows in the bitmap and need
      // not equal width * 4.
      for (int y = 0; y < height; ++y) {
        thumbnail.pixels.insert(thumbnail.pixels.end(), bits + size_t(y) * description.widthBytes,
                                bits + size_t(y) * description.widthBytes + size_t(width) * 4);
      }
    }
    if (bitmap) platform::gdi::DeleteObject(bitmap);
    // Success and a bitmap must come together: a failure that leaves a bitmap, or a success
    // without one, is an error. The deleted handle is merely compared with null.
    EXPECT_EQ(thumbnails::Failed(thumbnail.result), bitmap == nullptr);
    return thumbnail;
  }
  // Lossy coding and scaling shift colours a little, so each channel may be off by 48. The four
  // test colours differ from one another by 255 in at least one channel and cannot be confused.
  static bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 48 && std::abs(a.g - b.g) <= 48 && std::abs(a.b - b.b) <= 48; }

  // Members are destroyed after the destructor's body, so the service is released while the device
  // root still exists.
  t7test::TempDeviceRoot root;
  thumbnails::IGetThumbnail* service = nullptr;
};

TEST_F(VideoThumbnailTest, ARecordingOfAPhoneGivesAFrameUprightAtTheSizeAsked) {
  // The longer side is scaled to 256 and the shape is kept: 160 by 120 becomes 256 by 192. For 176
  // by 144 the height is 256 * 144 / 176 = 209; had the 12:11 pixels been applied, it would be
  // 192. The unturned picture has red and green above blue and white, so a quarter turn clockwise
  // brings blue to the top left and red to the top right.
  const struct {
    const char* name;
    platformtest::VideoSpec spec;
    int width, height;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      {"MPEG-4 in MP4", {"mp4", "mpeg4", 160, 120}, 256, 192, kRed, kGreen, kBlue, kWhite},
      {"H.264 in MP4", {"mp4", "libx264", 160, 120}, 256, 192, kRed, kGreen, kBlue, kWhite},
      {"HEVC in MP4", {"mp4", "libx265", 160, 120}, 256, 192, kRed, kGreen, kBlue, kWhite},
      {"H.263 in 3GP (its 12:11 pixels taken as square)", {"3gp", "h263", 176, 144}, 256, 209, kRed, kGreen, kBlue, kWhite},
      {"Motion JPEG in MOV", {"mov", "mjpeg", 120, 160}, 192, 256, kRed, kGreen, kBlue, kWhite},
      {"Motion JPEG in AVI", {"avi", "mjpeg", 160, 120}, 256, 192, kRed, kGreen, kBlue, kWhite},
      {"turned a quarter clockwise", {"mp4", "mpeg4", 160, 120, 10, 1}, 192, 256, kBlue, kRed, kWhite, kGreen},
      {"turned upside down", {"mp4", "mpeg4", 160, 120, 10, 2}, 256, 192, kWhite, kBlue, kGreen, kRed},
      {"turned a quarter back", {"mp4", "mpeg4", 160, 120, 10, 3}, 192, 256, kGreen, kWhite, kRed, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name ends in mp4 for the AVI, MOV and 3GP cases too, so the service has to go by the
    // content.
    Write(u"\\My Documents\\clip.mp4", platformtest::WriteVideo(c.spec));
    const Thumbnail thumbnail = Ask(u"\\My Documents\\clip.mp4");
    ASSERT_EQ(thumbnail.result, thumbnails::kOk);
    EXPECT_EQ(thumbnail.width, c.width);
    EXPECT_EQ(thumbnail.height, c.height);
    const int w = thumbnail.width, h = thumbnail.height;
    // Sampled at the middle of each quarter, away from the edges where compression and scaling mix
    // neighbouring colours.
    const struct {
      int x, y;
      Rgb colour;
    } quarters[] = {{w / 4, h / 4, c.topLeft}, {w * 3 / 4, h / 4, c.topRight}, {w / 4, h * 3 / 4, c.bottomLeft},
                    {w * 3 / 4, h * 3 / 4, c.bottomRight}};
    for (const auto& q : quarters) {
      const Rgb seen = thumbnail.At(q.x, q.y);
      EXPECT_TRUE(Near(seen, q.colour)) << q.x << "," << q.y << ": " << seen.r << " " << seen.g << " " << seen.b;
    }
  }
}

TEST_F(VideoThumbnailTest, EveryOtherContainerOrCodecIsRefusedWhateverItsName) {
  // Also supplies the last case, which keeps just the first half of its bytes. That case expects
  // no more than the general start of the message, while the others name a refused container or a
  // refused codec.
  const std::vector<uint8_t> mp4 = platformtest::WriteVideo({});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
  } cases[] = {
      {"Matroska", platformtest::WriteVideo({"matroska"}), "not a video format the thumbnailer reads"},
      {"ASF", platformtest::WriteVideo({"asf"}), "not a video format the thumbnailer reads"},
      {"MPEG-TS", platformtest::WriteVideo({"mpegts"}), "not a video format the thumbnailer reads"},
      {"FLV", platformtest::WriteVideo({"flv", "flv"}), "not a video format the thumbnailer reads"},
      {"MPEG-2 video in MP4", platformtest::WriteVideo({"mp4", "mpeg2video"}), "no video of a codec the thumbnailer decodes"},
      {"a recording still being written", std::vector<uint8_t>(mp4.begin(), mp4.begin() + mp4.size() / 2),
       "no thumbnail of \\clip.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(u"\\clip.mp4", c.bytes);
    // Created anew in each round, so a message from an earlier case cannot satisfy the check.
    const t7test::CapturedDebugOutput output;
    EXPECT_EQ(Ask(u"\\clip.mp4").result, thumbnails::kFail);
    EXPECT_TRUE(output.Contains(c.line)) << output.Text();
  }
}

TEST_F(VideoThumbnailTest, APlaylistIsRefusedAndNothingItNamesIsOpened) {
  // A folder beside the root, watched for any open of what is in it.
  const std::string parent = root.HostFolder().substr(0, root.HostFolder().rfind('/'));
  std::string outside = parent + "/outside-XXXXXX";
  // mkdtemp replaces the X letters in the string itself, so from here on it holds the real folder
  // name.
  ASSERT_NE(mkdtemp(outside.data()), nullptr);
  const std::string secret = outside + "/secret.ts";
  // WriteWholeFile takes device paths, which lie inside the root, so the file is written there
  // first and then copied out with cp.
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\x", "x", 1));
  ASSERT_EQ(std::system(("cp '" + root.HostFolder() + "/x' '" + secret + "'").c_str()), 0);
  // The playlist lies in media, so the first step up reaches the root and the second its parent,
  // where the outside folder is.
  const std::string relative = "../../" + outside.substr(parent.size() + 1) + "/secret.ts";
  // Gives the case with a key an existing segment, so that the key's URI is the part that points
  // outside.
  root.Write("media/clip.ts", "not a stream");
  // A FIFO without a writer: following the playlist to it with a blocking open would hang.
  ASSERT_EQ(mkfifo((root.HostFolder() + "/media/wait.ts").c_str(), 0600), 0);
  // Non-blocking, so that reading with no event queued returns at once with -1 instead of waiting.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Added after the copy, whose own opening of the file would otherwise be reported. A watch on a
  // folder also reports what happens to the files in it.
  ASSERT_GE(inotify_add_watch(watch, outside.c_str(), IN_OPEN | IN_ACCESS), 0);

  const std::string head = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
  const struct {
    const char* name;
    std::string playlist;
  } cases[] = {
      {"a segment out of the root", head + "#EXTINF:10,\n" + relative + "\n#EXT-X-ENDLIST\n"},
      {"an absolute path", head + "#EXTINF:10,\n" + secret + "\n#EXT-X-ENDLIST\n"},
      {"a key's URI", head + "#EXT-X-KEY:METHOD=AES-128,URI=\"" + relative + "\"\n#EXTINF:10,\nclip.ts\n#EXT-X-ENDLIST\n"},
      {"a FIFO in the folder", head + "#EXTINF:10,\nwait.ts\n#EXT-X-ENDLIST\n"},
      {"a concat script", "ffconcat version 1.0\nfile '" + secret + "'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root.Write("media/clip.mp4", c.playlist);
    const t7test::CapturedDebugOutput output;
    EXPECT_EQ(Ask(u"\\media\\clip.mp4").result, thumbnails::kFail);
    // The refusal must be the one for an unknown container, so the playlist is turned away as a
    // format and not because a segment failed to load.
    EXPECT_TRUE(output.Contains("not a video format the thumbnailer reads")) << output.Text();
    char events[4096];
    // A negative result means that no event was waiting. Checked in each round, so the trace names
    // the playlist that caused an open.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a file outside the root was opened";
  }
  close(watch);
  std::system(("rm -rf '" + outside + "'").c_str());
}

// A clock that runs `onReading` at every reading of its monotonic time.
class ReadingClock : public platform::VirtualClock {
 public:
  // Becomes the process's clock for as long as it lives, and the destructor takes it out again;
  // the blocks in the test below keep that time short.
  ReadingClock() { platform::SetClock(this); }
  ~ReadingClock() override { platform::SetClock(nullptr); }
  int64_t MonotonicNanoseconds() override {
    // Runs before the time is taken, so an advance made by the hook already counts in the reading
    // being returned.
    if (onReading) onReading();
    return VirtualClock::MonotonicNanoseconds();
  }
  std::function<void()> onReading;
};

TEST_F(VideoThumbnailTest, AStopOrTheDeadlineEndsAThumbnailUnderWay) {
  Write(u"\\clip.mp4", platformtest::WriteVideo({}));
  {
    ReadingClock clock;
    int readings = 0;
    clock.onReading = [&] {
      // Equality rather than a threshold: the count goes past 3 in the last request of this block,
      // which must not be stopped again.
      if (++readings == 3) service->SetStopped(true);  // as a shutdown on another thread would
    };
    const t7test::CapturedDebugOutput output;
    EXPECT_EQ(Ask(u"\\clip.mp4").result, thumbnails::kFail);
    EXPECT_TRUE(output.Contains("no thumbnail of \\clip.mp4: stopped")) << output.Text();
    EXPECT_EQ(readings, 3) << "given up at the first check after the stop";
    EXPECT_EQ(Ask(u"\\clip.mp4").result, thumbnails::kFail) << "a stopped service fails at once";
    // The stop lasts beyond the request it ended, and the next one is refused before it even reads
    // the clock.
    EXPECT_EQ(readings, 3);
    service->SetStopped(false);
    EXPECT_EQ(Ask(u"\\clip.mp4").result, thumbnails::kOk);
  }
  {
    ReadingClock clock;
    int readings = 0;
    clock.onReading = [&] {
      ++readings;
      // The first reading sets the deadline two halves ahead of itself. The second is one half
      // later, the third exactly at the deadline and still allowed, and the fourth one half past
      // it, which ends the work.
      clock.Advance(thumbnails::kThumbnailDeadlineMs / 2);  // each step of the read takes long
    };
    const t7test::CapturedDebugOutput output;
    EXPECT_EQ(Ask(u"\\clip.mp4").result, thumbnails::kFail);
    EXPECT_TRUE(output.Contains("took longer than 10 seconds")) << output.Text();
    EXPECT_EQ(readings, 4) << "the deadline's own reading, then two within it and one past it";
  }
}

}  // namespace
