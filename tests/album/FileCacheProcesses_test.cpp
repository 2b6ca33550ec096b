// Tests of the thumbnail cache shared by processes forked by the test: a fetch overlapping a store
// of its slot in another process, a process that dies holding a mutex, the sentinel of a live and
// of a killed process, and processes killed at random moments while they store and fetch.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>

#include "CacheFiles.h"
#include "CacheIndex.h"
#include "FileCache.h"
#include "InstalledLogger.h"
#include "Session.h"
#include "ShareImageCacher.h"
#include "TestPictures.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::EntryBytes;
using albumtest::Fetch;
using albumtest::OpenCache;
using albumtest::Store;

// One direction of talk between the test and a child: single bytes through a pipe.
class Channel {
 public:
  Channel() { EXPECT_EQ(::pipe(m_fds), 0); }
  ~Channel() {
    ::close(m_fds[0]);
    ::close(m_fds[1]);
  }
  void Send(char c) { EXPECT_EQ(::write(m_fds[1], &c, 1), 1); }
  // The next byte, or 0 when none comes within 20 seconds.
  char Receive() {
    pollfd ready = {m_fds[0], POLLIN, 0};
    char c = 0;
    return ::poll(&ready, 1, 20000) == 1 && ::read(m_fds[0], &c, 1) == 1 ? c : 0;
  }

 private:
  int m_fds[2] = {-1, -1};
};

// Runs `body` in a forked child, which exits with what it returns.
template <typename Body>
pid_t Spawn(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  return child;
}

// The child's exit code; -1 when it was killed or did not end within the time.
int WaitFor(pid_t child, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    ::usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileCacheProcessesTest : public ::testing::Test {
 protected:
  albumtest::InstalledLogger log;  // holds a device root of its own: the test's root comes after
  t7test::TempDeviceRoot root;
};

TEST_F(FileCacheProcessesTest, AFetchOverlappingAStoreInAnotherProcessFails) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  ASSERT_TRUE(Store(*cache, u"\\a.jpg", EntryBytes(1, 64)));
  Channel toChild, toParent;
  const pid_t writer = Spawn([&] {
    auto own = OpenCache();
    if (!own) return 1;
    FileCache::SetPauseHook([&](FileCache::Pause where) {
      if (where != FileCache::Pause::BetweenVersionWrites) return;
      toParent.Send('p');  // paused between the version writes
      toChild.Receive();
    });
    toChild.Receive();  // start
    return Store(*own, u"\\a.jpg", EntryBytes(2, 64)) ? 0 : 2;
  });
  // The fetch has read the slot when the store begins; it checks the versions once the store has
  // written its first one.
  FileCache::SetPauseHook([&](FileCache::Pause where) {
    if (where != FileCache::Pause::AfterSlotRead) return;
    toChild.Send('s');
    EXPECT_EQ(toParent.Receive(), 'p');
  });
  EXPECT_TRUE(Fetch(*cache, u"\\a.jpg").empty());
  FileCache::SetPauseHook({});
  EXPECT_TRUE(log.HasRecord("FileCache - GetCacheDirect : check version and find cache maybe change !"));
  // While the store is still between its version writes the slot is refused outright.
  log.Clear();
  EXPECT_TRUE(Fetch(*cache, u"\\a.jpg").empty());
  EXPECT_TRUE(log.HasRecord("FileCacheManager - CheckVersion0() : Version different 0 !"));
  toChild.Send('c');
  EXPECT_EQ(WaitFor(writer), 0);
  EXPECT_EQ(Fetch(*cache, u"\\a.jpg"), EntryBytes(2, 64));
}

TEST_F(FileCacheProcessesTest, AProcessThatDiesHoldingTheMutexesLeavesTheIndexChecked) {
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store(*cache, u"\\" + platform::Utf8ToUtf16(std::to_string(i)), EntryBytes(i, 64)));
  // The child dies holding both mutexes after spoiling a table in the shared index.
  const pid_t child = Spawn([] {
    platform::NamedMutex data(u"FILECACHEMUTEX_RezorImageCache"), table(u"FILECACHETABLEMUTEX");
    if (data.Lock() == platform::WaitResult::Failed || table.Lock() == platform::WaitResult::Failed) return 1;
    auto index =
        platform::files::FileMapping::Map(albumtest::kIndexPath, 0, true, platform::files::kDocumentLimit);
    if (!index) return 2;
    const uint32_t slot = 200;
    std::memcpy(static_cast<uint8_t*>(index->Data()) + cacheindex::kKeyTableOffset + offsetof(cacheindex::KeyRecord, fileIndex),
                &slot, 4);
    ::_exit(0);  // no unlocking, no clean-up
  });
  ASSERT_EQ(WaitFor(child), 0);
  // The next operation is told the holder died, checks the tables and builds them afresh.
  EXPECT_TRUE(Fetch(*cache, u"\\1").empty());
  EXPECT_TRUE(log.HasRecord("[QuenroAlbum] Cache index damaged. Re-construct index.\n"));
  ASSERT_TRUE(Store(*cache, u"\\1", EntryBytes(9, 64)));
  EXPECT_EQ(Fetch(*cache, u"\\1"), EntryBytes(9, 64));
}

TEST_F(FileCacheProcessesTest, TheSentinelOfALiveProcessKeepsTheCacheAndThatOfAKilledOneRebuildsIt) {
  Channel toParent;
  const pid_t holder = Spawn([&] {
    auto own = OpenCache();
    if (!own || !Store(*own, u"\\a.jpg", EntryBytes(1, 64))) return 1;
    toParent.Send('o');
    ::pause();  // until killed
    return 0;
  });
  ASSERT_EQ(toParent.Receive(), 'o');
  {
    auto cache = OpenCache();
    ASSERT_TRUE(cache);
    EXPECT_FALSE(log.HasRecord("Abnormal closed. Re-construct file cache"));
    EXPECT_EQ(Fetch(*cache, u"\\a.jpg"), EntryBytes(1, 64));
  }
  // This process closed normally: the holder still has the sentinel.
  EXPECT_TRUE(platform::files::Exists(albumtest::kSentinelPath));
  ::kill(holder, SIGKILL);
  EXPECT_EQ(WaitFor(holder), -1);
  auto cache = OpenCache();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(log.HasRecord("Abnormal closed. Re-construct file cache"));
  EXPECT_TRUE(Fetch(*cache, u"\\a.jpg").empty());
}

// The picture stored for key `id`: its left half in one colour and its right half in another, both
// chosen by the id, and its source size telling the id.
constexpr int kKeys = 100;
const albumtest::Rgb kPalette[10] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                     {255, 255, 0}, {0, 255, 255},   {255, 0, 255}, {128, 128, 128}, {255, 128, 0}};

std::u16string KeyPath(int id) { return platform::Utf8ToUtf16("\\DCIM\\IMG_" + std::to_string(id) + ".jpg"); }

bool StorePicture(ShareImageCacher& cacher, int id) {
  CacheRequest request;
  if (!request.m_Output.Create(16, 8)) return false;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const albumtest::Rgb c = kPalette[x < 8 ? id % 10 : id / 10];
      const uint16_t p = static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
      std::memcpy(request.m_Output.m_pData + y * request.m_Output.m_Stride + 2 * x, &p, 2);
    }
  }
  request.m_Width = request.m_Height = 512;
  request.m_SourceWidth = 1000 + id;
  request.m_SourceHeight = 7 * id + 3;
  request.m_OutputWidth = 16;
  request.m_OutputHeight = 8;
  return cacher.SaveImageCache(KeyPath(id), 2, 1, &request);
}

// 0: a miss or the picture of the id; 1: another picture.
int CheckPicture(ShareImageCacher& cacher, int id) {
  CacheRequest request;
  request.m_Width = request.m_Height = 128;
  if (!cacher.GetImageCache(KeyPath(id), 2, 1, &request)) return 0;
  if (request.m_SourceWidth != 1000 + id || request.m_SourceHeight != 7 * id + 3) return 1;
  Session session;
  Buffer jpeg, pixels;
  if (!jpeg.Allocate(request.m_pCached->size) || !pixels.Create(16, 8)) return 1;
  std::memcpy(jpeg.m_pData, request.m_pCached->data, request.m_pCached->size);
  if (!session.OpenBuffer(jpeg, caps::kFormatJpeg) ||
      !session.Render({pixels.Kit(), 16, 8, pixels.m_Stride, caps::kColourRgb565Target}, nullptr)) {
    return 1;
  }
  const bool left = albumtest::Near(albumtest::PixelAt(pixels.m_pData, pixels.m_Stride, 2, 4), kPalette[id % 10], 48);
  const bool right = albumtest::Near(albumtest::PixelAt(pixels.m_pData, pixels.m_Stride, 13, 4), kPalette[id / 10], 48);
  return left && right ? 0 : 1;
}

TEST_F(FileCacheProcessesTest, ProcessesKilledAtAnyMomentNeverLeaveAnotherPicturesEntry) {
  // This process keeps the cache open throughout, so the killed ones are no abnormal close of the
  // cache and what they stored stays.
  ShareImageCacher keeper;
  ASSERT_TRUE(keeper.Init());
  std::mt19937 random(30);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0, found = 0;
  while (rounds < 5 || std::chrono::steady_clock::now() < end) {
    ++rounds;
    pid_t workers[2];
    Channel started;
    for (pid_t& worker : workers) {
      const unsigned seed = random();
      worker = Spawn([seed, &started] {
        std::mt19937 own(seed);
        ShareImageCacher cacher;
        bool told = false;
        for (;;) {
          const int id = static_cast<int>(own() % kKeys);
          if (own() % 2) {
            if (StorePicture(cacher, id) && !told) {
              started.Send('s');
              told = true;
            }
          } else {
            CheckPicture(cacher, id);
          }
        }
        return 0;
      });
    }
    // Killed at a random moment once each has stored a picture.
    for (int i = 0; i < 2; ++i) started.Receive();
    ::usleep(static_cast<useconds_t>(random() % 40000));
    for (pid_t worker : workers) ::kill(worker, SIGKILL);
    for (pid_t worker : workers) WaitFor(worker);
    // Another process opens the cache and fetches every key.
    Channel counts;
    const pid_t checker = Spawn([&] {
      ShareImageCacher cacher;
      int hits = 0;
      for (int id = 0; id < kKeys; ++id) {
        CacheRequest probe;
        if (CheckPicture(cacher, id) != 0) return 1;
        hits += cacher.GetImageCache(KeyPath(id), 2, 1, &probe) ? 1 : 0;
      }
      counts.Send(static_cast<char>(hits));
      return 0;
    });
    ASSERT_EQ(WaitFor(checker), 0) << "round " << rounds << ": a wrong picture, a crash or a hang";
    found += counts.Receive();
  }
  EXPECT_GT(found, 0) << rounds << " rounds stored nothing";
}

}  // namespace
