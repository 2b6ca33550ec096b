// The Album sample played headless with the album service plug-in, end to end, on a device that
// still has the media list of an earlier run, in the other order: the scene's script makes an album
// object, which reads that list, shows its photos (the placeholder where a picture is not decoded)
// and starts the indexer on the sample's pictures. The indexer (a process of its own) writes the
// media list and changes its registry value; the album reads the list again and the script's
// OnDBUpdate handler shows the new list, opens the roll at its middle picture and starts the decode
// thread. The thumbnails the thread decodes come back through OnFinishDecode, and the album's
// layout shows them as a stack with the selected photo in front; the replayed tap brings the next
// one forward. At the end the album tells the indexer to close.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CacheIndex.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "Player.h"
#include "SampleDevice.h"
#include "support/CapturedTrace.h"
#include "support/Eventually.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/ThreadDispatcher.h"

namespace {

constexpr long kFrames = 150;
constexpr long kTapped = 100;  // the replay taps after this frame
constexpr int kPictures = 9;
// The sample's pictures are 240 x 180, their field in the middle.
constexpr unsigned kPictureMiddleX = 120, kPictureMiddleY = 90;
// Where the middle of the photo in front lies on the screen: the list view's origin (240, 420),
// raised by the 80 at which the layout puts the selected item.
constexpr unsigned kFrontX = 240, kFrontY = 340;

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The colour at (x, y), counted from the top, of a picture file; r -1 when it can't be read.
Rgb PixelOf(const std::string& file, unsigned x, unsigned y) {
  Rgb colour;
  FIBITMAP* picture = FreeImage_Load(FreeImage_GetFileType(file.c_str(), 0), file.c_str(), 0);
  if (picture == nullptr) return colour;
  const unsigned height = FreeImage_GetHeight(picture);
  RGBQUAD pixel{};
  if (FreeImage_GetPixelColor(picture, x, height - 1 - y, &pixel)) colour = {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
  FreeImage_Unload(picture);
  return colour;
}

// The colour of the table the photos lie on (40, 30, 25), as the screen's 16-bit colours show it.
constexpr Rgb kTable{41, 28, 24};

// Within the steps of the screen's 16-bit colours and the thumbnail's scaling.
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

std::string Describe(const Rgb& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class AlbumSample : public ::testing::Test {
 protected:
  t7test::SeededRegistry m_registry;
  const std::string m_folder = m_registry.Root().HostFolder();
};

// Whether the front photo of a screenshot shows the middle of the picture file.
::testing::AssertionResult InFront(const std::string& shot, const std::string& picture) {
  const Rgb expected = PixelOf(picture, kPictureMiddleX, kPictureMiddleY);
  if (expected.r == -1) return ::testing::AssertionFailure() << picture << " can't be read";
  // Two points of the field around the middle, which stay on it however the photo leans.
  for (unsigned d : {0u, 20u}) {
    const Rgb shown = PixelOf(shot, kFrontX - 30 + d, kFrontY - 20 + d);
    if (!Near(shown, expected))
      return ::testing::AssertionFailure() << Describe(shown) << " at the front photo of " << shot << ", not "
                                           << Describe(expected) << " of " << picture;
  }
  return ::testing::AssertionSuccess();
}

// The pixels of a screenshot's column at x = 240 from y = 480 to 560, below the front photo, that
// are not the table: the photos of the stack lie there.
int StackPixels(const std::string& shot) {
  int count = 0;
  for (unsigned y = 480; y < 560; ++y) count += Near(PixelOf(shot, 240, y), kTable) ? 0 : 1;
  return count;
}

TEST_F(AlbumSample, TheIndexersListReachesTheScriptAndTheDecodedThumbnailsFormTheStack) {
  hosttest::CopySamples(m_folder);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/Samples/Album/Pictures"))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), size_t(kPictures));
  std::sort(names.rbegin(), names.rend());
  std::u16string earlier;
  for (const std::string& name : names)
    earlier += u"\\Samples\\Album\\Pictures\\" + std::u16string(name.begin(), name.end()) + u":240:180\r\n";
  m_registry.Root().Write("Application Data/Quenro/QUENRO ALBUM/SG_MediaList.db", t7test::Utf16File(earlier));

  player::Options options;
  options.root = m_folder;
  options.frames = kFrames;
  options.quiet = true;
  options.scene = "/Samples/Album/album.t7";
  options.services = {"PictoriumService.dll"};
  options.replay = T7_REPLAYS "/album-next.replay";
  const std::string before = m_folder + "/before.png", after = m_folder + "/after.png";
  options.screenshots = {{kTapped, before}, {kFrames, after}};
  t7test::CapturedTrace trace;
  const auto allDecoded = [&trace] {
    for (int index = 0; index < kPictures; ++index)
      if (!trace.Contains("album: OnFinishDecode " + std::to_string(index) + " 1\n")) return false;
    return true;
  };
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start()) << trace.Text();
    // The frames the replay and the screenshots count begin once the indexer's list is in and every
    // thumbnail decoded, however long the indexer and the decode thread take on this machine: until
    // then the movie runs without drawing.
    tessel7::Movie* movie = player.GetMovie();
    movie->EnableRender(false);
    CThreadDispatcher* ui = CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI);
    ASSERT_NE(ui, nullptr);
    std::thread waiter([&] {
      if (t7test::Eventually(allDecoded, std::chrono::minutes(2)))
        ui->Post([movie] { movie->EnableRender(true); });
      else
        platform::window::Post(platform::window::Find(u"tessel7PlayerWindow"), platform::window::msg::kQuit, 0, 0);
    });
    const bool ran = player.Run();
    waiter.join();
    ASSERT_TRUE(ran) << trace.Text();
  }

  // The indexer wrote the list of the sample's pictures and changed the value the album watches.
  platform::registry::Reload();
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine, u"Software\\Quenro\\QuenroAlbum",
                                          u"sg_update"),
            1u);
  EXPECT_TRUE(platform::files::Exists(u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db"));
  // The album read it again when the value changed, and the script's handler ran.
  EXPECT_TRUE(trace.Contains("album: 9 pictures listed at the start\n")) << trace.Text();
  EXPECT_TRUE(trace.Contains("album: OnDBUpdate 1, 9 pictures, photo 4 in front\n")) << trace.Text();
  // The album decodes the first four itself as it reads the list; the others, the stack from the
  // middle on, come from the decode thread, which starts after the new list. The photos of those
  // were made with the earlier list and showed the placeholder until then.
  for (int index = 0; index < kPictures; ++index)
    EXPECT_TRUE(trace.Contains("album: OnFinishDecode " + std::to_string(index) + " 1\n"))
        << "picture " << index << "\n" << trace.Text();

  // The photos show the new list's pictures, not the grey placeholder: the middle one in front (the
  // middle of the earlier list too), the next one after the tap (the earlier list's 04), and the
  // rest of the stack below.
  const std::string pictures = m_folder + "/Samples/Album/Pictures/";
  EXPECT_TRUE(InFront(before, pictures + "05-lavender.jpg"));
  EXPECT_TRUE(trace.Contains("album: photo 5 in front\n")) << trace.Text();
  EXPECT_TRUE(InFront(after, pictures + "06-orchard.jpg"));
  EXPECT_GE(StackPixels(before), 4);
  EXPECT_GE(StackPixels(after), 4);

  // The album, collected with the scene, told the indexer to close.
  EXPECT_TRUE(t7test::Eventually([] { return platform::window::Find(u"Scoutling") == nullptr; }));
}

// A photo arrives while the album is open: the indexer runs again, on the sample's pictures, while
// the decode thread works on the thumbnails of the first list. The album reads the list again with
// its decode thread kept paused through its own decodes (the player died here on every run), the
// script's handler shows the list a second time and the thread goes on; the indexer started second
// ends by itself, and the first is told to close when the album goes.
TEST_F(AlbumSample, ASecondIndexerRunWhileTheDecodeThreadWorksIsTakenInAndNoIndexerStaysBehind) {
  hosttest::CopySamples(m_folder);
  player::Options options;
  options.root = m_folder;
  options.frames = 0;      // until the test has seen what it waits for
  options.seconds = 240;   // or it gives up
  options.quiet = true;
  options.scene = "/Samples/Album/album.t7";
  options.services = {"PictoriumService.dll"};
  t7test::CapturedTrace trace;
  const std::string update = "album: OnDBUpdate 1, 9 pictures, photo 4 in front\n";
  const auto count = [&trace](const std::string& line) {
    const std::vector<std::u16string> lines = trace.Lines();
    return std::count(lines.begin(), lines.end(), std::u16string(line.begin(), line.end()));
  };
  // Whether the last thumbnail was decoded after the second list came: how far the first pass got
  // before it came depends on the machine.
  const auto lastDecodedAfterSecondList = [&trace, &update] {
    const std::vector<std::u16string> lines = trace.Lines();
    const std::u16string list(update.begin(), update.end()), last(u"album: OnFinishDecode 8 1\n");
    auto at = std::find(lines.begin(), lines.end(), list);
    if (at != lines.end()) at = std::find(at + 1, lines.end(), list);
    return at != lines.end() && std::find(at + 1, lines.end(), last) != lines.end();
  };
  platform::process::Started second;
  bool secondStarted = false, secondUpdate = false;
  int secondExit = -1;
  std::thread indexer([&] {
    // The decode thread starts with the first list: the second run comes while it works.
    if (!t7test::Eventually([&] { return count(update) >= 1; }, std::chrono::minutes(2))) {
      platform::window::Post(platform::window::Find(u"tessel7PlayerWindow"), platform::window::msg::kQuit, 0, 0);
      return;
    }
    secondStarted = platform::process::Start(u"\\windows\\Scoutling.exe", u"\\Samples\\Album\\Pictures", &second);
    const auto within = std::chrono::minutes(2);
    secondUpdate = secondStarted && t7test::Eventually([&] { return count(update) >= 2; }, within) &&
                   t7test::Eventually(lastDecodedAfterSecondList, within);
    // The player ends the programs still running as it goes: it waits for the second indexer to
    // end by itself first, however long the machine takes.
    if (secondStarted) secondExit = platform::process::Wait(second.processId, 120000);
    platform::window::Post(platform::window::Find(u"tessel7PlayerWindow"), platform::window::msg::kQuit, 0, 0);
  });
  {
    player::Player player(options);
    const bool started = player.Start();
    EXPECT_TRUE(started) << trace.Text();
    if (started) {
      EXPECT_TRUE(player.Run()) << trace.Text();
    }
  }
  indexer.join();
  ASSERT_TRUE(secondStarted);
  EXPECT_TRUE(secondUpdate) << trace.Text();
  EXPECT_EQ(secondExit, 0) << "the second indexer ends by itself";
  platform::registry::Reload();
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine, u"Software\\Quenro\\QuenroAlbum",
                                          u"sg_update"),
            2u);
  EXPECT_TRUE(t7test::Eventually([] { return platform::window::Find(u"Scoutling") == nullptr; }))
      << "the first indexer was told to close";
}

// The album ends as the album program ends it: once every thumbnail is decoded, its script calls
// DeInit, drops its only reference to the album, collects twice (the album's events first, then the
// album) and quits. The album's deletion closes its thumbnail cache, whose lock file goes with it,
// so the next start takes the cache as it was left: it serves every thumbnail from it and writes
// no record.
TEST_F(AlbumSample, AQuitAfterTheAlbumIsDroppedClosesItsCacheAndTheNextStartServesFromIt) {
  hosttest::CopySamples(m_folder);
  m_registry.Root().Write("Samples/Album/Quenro/album.lua", t7test::Utf16File(uR"(
album = QuenroPictorium()
local pictures, decoded, left = 0, {}, false
album.OnDBUpdate:connect(function(value)
  pictures = album:GetImageCount()
  album:SetCurrent(math.floor(pictures / 2))
  album:OnRezorNavComplete()
end)
album.OnFinishDecode:connect(function(index, ok)
  if ok == 1 then decoded[index] = true end
  local count = 0
  for _ in pairs(decoded) do count = count + 1 end
  if left or pictures == 0 or count < pictures then return end
  left = true
  album:DeInit()
  album = nil
  collectgarbage()
  collectgarbage()
  quit()
end)
album:Init(2)
album:CreateProcess("\\windows\\Scoutling.exe", "\\Samples\\Album\\Pictures")
)"));
  platform::process::RegisterStandIn(u"\\windows\\tessel7-player.exe", T7_PLAYER);
  const std::u16string cache = u"\\Application Data\\Quenro\\Quenro Album\\Cache\\";
  const auto play = [] {
    platform::process::Started player;
    if (!platform::process::Start(u"\\windows\\tessel7-player.exe",
                                  u"--headless --quiet --frames 0 --seconds 240 --service PictoriumService.dll "
                                  u"/Samples/Album/album.t7",
                                  &player))
      return -1;
    return platform::process::Wait(player.processId, 300000);
  };
  const auto read = [&cache](const char16_t* file) {
    return platform::files::ReadWholeFile(cache + file, uint64_t(1) << 30).value_or(std::vector<uint8_t>());
  };
  // Each record of the index, as writing it leaves it (a read only marks when it was last used).
  const auto records = [&read] {
    const std::vector<uint8_t> index = read(u"PG_IC_R");
    std::vector<std::string> written;
    if (index.size() != cacheindex::kIndexSize) return written;
    const auto* header = reinterpret_cast<const cacheindex::Header*>(index.data());
    for (uint32_t i = 0; i < header->fileCount && i < cacheindex::kTableRecords; ++i) {
      cacheindex::FileRecord record;
      std::memcpy(&record, index.data() + cacheindex::kFileTableOffset + i * sizeof record, sizeof record);
      record.time = {};
      written.emplace_back(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return written;
  };

  ASSERT_EQ(play(), 1337 % 256) << "every thumbnail decoded, then quit()";
  EXPECT_FALSE(platform::files::Exists(cache + u"PG_IC_L")) << "the cache was closed";
  const std::vector<std::string> written = records();
  const std::vector<uint8_t> content = read(u"PG_IC_C");
  ASSERT_EQ(written.size(), size_t(kPictures));

  ASSERT_EQ(play(), 1337 % 256);
  EXPECT_FALSE(platform::files::Exists(cache + u"PG_IC_L"));
  EXPECT_TRUE(records() == written) << "no record written: every thumbnail came from the cache";
  EXPECT_TRUE(read(u"PG_IC_C") == content);
}

}  // namespace
