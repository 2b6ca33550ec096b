// Tests of the image provider's decoding over an item source of plain pictures the tests write and
// a listener that records what it is told: the window around the current item, the items cut to
// 99, a removal while a later item decodes, copies that overlap a refill of their buffer, forced
// decodes that evict or use the temporary buffer, a prepared thumbnail too large for a buffer, a
// video item, and whole runs of the decode thread, one with a new current item set just as the
// thread pauses itself; the thread's stop with a video thumbnail that stalls, and with a playlist
// that names a FIFO in the album's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CountedAlloc.h"
#include "FakeThumbnailService.h"
#include "ImageProvider.h"
#include "InstalledLogger.h"
#include "QuenroVideoThumnail.h"
#include "ShareImageCacher.h"
#include "TestPictures.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/TempDeviceRoot.h"

namespace {

using albumtest::Rgb;

// A colour of its own for every item, far from its neighbours'.
Rgb ColourOf(unsigned index) {
  // The multiplication and remainder come before the subtraction, so each channel stays within 0
  // to 255. Item 1 gives 67, 131, 226 and item 2 gives 134, 6, 197, well apart even after a
  // picture has lost some precision.
  return {int(index * 67 % 256), int(index * 131 % 256), int(255 - index * 29 % 256)};
}

// The interface passes a bare pointer, so `to` must have room for 260 characters: at most 259 of
// the path and the closing zero. A longer path is cut without an error.
void CopyPath(char16_t* to, const std::u16string& from) {
  const size_t length = std::min<size_t>(from.size(), 259);
  std::copy(from.begin(), from.begin() + length, to);
  to[length] = 0;
}

std::u16string PathOf(unsigned index) { return u"\\item" + platform::Utf8ToUtf16(std::to_string(index)) + u".jpg"; }

// The tests fill and change `items` directly. Nothing locks it, so they do so only before the
// decode thread is started.
class PictureSource : public IImageItemSource {
 public:
  struct Item {
    explicit Item(std::u16string p) : path(std::move(p)) {}
    std::u16string path;
    // The tests set 1 for a video; 0 stands for a picture.
    int type = 0;
    std::u16string thumbnail;
    // Reported along with the prepared thumbnail as the size of the source, and need not match the
    // thumbnail file's own size.
    int width = 0, height = 0;
  };
  std::vector<Item> items;

  unsigned GetItemCount() override { return static_cast<unsigned>(items.size()); }
  bool GetItemFileInfo(unsigned index, char16_t* path, int* type) override {
    if (index >= items.size()) return false;
    CopyPath(path, items[index].path);
    *type = items[index].type;
    return true;
  }
  bool GetItemThumbnailInfo(unsigned index, char16_t* path, int* width, int* height) override {
    // An empty thumbnail path means the item has no prepared file. The outputs are then left as
    // they were.
    if (index >= items.size() || items[index].thumbnail.empty()) return false;
    CopyPath(path, items[index].thumbnail);
    *width = items[index].width;
    *height = items[index].height;
    return true;
  }
};

// The decode thread may report while the test's thread reads, so both sides take the lock. Calls()
// returns a copy, which the test can walk without holding it.
class RecordingListener : public IDecodeFinishListener {
 public:
  void OnDecodeFinished(unsigned index, bool hasPicture) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.emplace_back(index, hasPicture);
  }
  std::vector<std::pair<unsigned, bool>> Calls() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<std::pair<unsigned, bool>> m_calls;
};

// The provider with its thread's step callable from the test's thread, and a step the decode thread
// takes once, on its own, just before it would pause itself.
class TestProvider : public ImageProvider {
 public:
  using ImageProvider::RunOnce;
  // Set it before Start(): the decode thread reads and clears it without a lock.
  std::function<void()> m_BeforeIdlePause;

 protected:
  void BeforeIdlePause() override {
    // The member is emptied before the step runs. A step that sets a new current item leads to a
    // second idle pause, and that one must find nothing left to do.
    if (const auto step = std::exchange(m_BeforeIdlePause, nullptr)) step();
  }
};

// Reads four bytes, lowest first. The top byte is made unsigned before its shift, because a value
// of 0x80 or more moved up by 24 bits would not fit a signed int.
uint32_t Word(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

// What a bitmap file shows: its size and the colour at its centre. Frees the file.
struct Shown {
  int width = 0, height = 0;
  Rgb centre{};
};
// Takes over the buffer, which must come from the counted allocator, and must not be used by the
// caller afterwards.
Shown TakeBitmap(uint8_t* file) {
  Shown shown;
  shown.width = static_cast<int>(Word(file + 18));
  shown.height = static_cast<int>(Word(file + 22));
  // Two bytes a pixel, with each row padded to a multiple of four: a width of 3 takes 6 bytes and
  // is stored in 8, a width of 64 takes exactly 128.
  const int stride = (shown.width * 2 + 3) & ~3;
  shown.centre = albumtest::PixelAt(file + 66, stride, shown.width / 2, shown.height / 2);
  CountedFree(file);
  return shown;
}

class ImageProviderDecodeTest : public ::testing::Test {
 protected:
  // The remembered texture resolutions belong to the class, not to one provider, so they are
  // cleared on both sides of a test to keep one test's from reaching the next.
  ImageProviderDecodeTest() { ImageProvider::ForgetTextureResolutionsForTest(); }
  ~ImageProviderDecodeTest() override {
    // The allocation hook outlives the test body and may refer to the body's local variables, so
    // it is removed here even if a test returned early.
    SetCountedAllocFailure(nullptr);
    ImageProvider::ForgetTextureResolutionsForTest();
  }

  // `count` items of 64 x 48 pictures of their own colour; `broken` ones are not pictures.
  void MakeItems(unsigned count, const std::vector<unsigned>& broken = {}) {
    for (unsigned i = 0; i < count; ++i) {
      const std::u16string path = PathOf(i);
      albumtest::Bytes bytes = albumtest::PlainJpeg(64, 48, ColourOf(i));
      for (unsigned b : broken) {
        if (b == i) bytes.assign(100, 'x');
      }
      // A failed ASSERT leaves only this helper, not the test that called it; the test is still
      // marked as failed.
      ASSERT_TRUE(platform::files::WriteWholeFile(path, bytes.data(), bytes.size()));
      source.items.emplace_back(path);
    }
  }
  // Despite its name this starts no thread. It readies the provider, and the test then either
  // decodes step by step on its own thread or calls provider.Start().
  void Start(unsigned count, const std::vector<unsigned>& broken = {}) {
    MakeItems(count, broken);
    ASSERT_TRUE(provider.Init(&source, &listener, &grabber, &cacher));
    provider.ResetItems();
  }
  // Decodes an item at once, as the leading items are.
  void Decode(int index) {
    // A given index selects that item whatever the current one is, while -1 leaves the choice to
    // the task. All three steps run on the caller's thread, so the result is there when this
    // returns.
    ASSERT_TRUE(provider.m_MainTask.InitTask(index, &cacher));
    provider.m_MainTask.m_pRunningTask->RunToEnd();
    provider.m_MainTask.FinishTask();
  }
  // The picture GetImageBitmap gives, or nothing.
  bool Get(unsigned index, Shown* shown = nullptr) {
    uint8_t* file = nullptr;
    uint32_t size = 0;
    int sourceWidth = 0, sourceHeight = 0;
    if (!provider.GetImageBitmap(index, &file, &size, &sourceWidth, &sourceHeight)) return false;
    // The bitmap is taken even when the caller wants no details, because that is what frees it.
    const Shown taken = TakeBitmap(file);
    if (shown) *shown = taken;
    return true;
  }
  // The two indexes differ after a removal, when a picture is found under a new index but keeps
  // the colour of its old one. A missing picture gives false with no message of its own.
  bool ShowsItem(unsigned shownIndex, unsigned itemIndex) {
    Shown shown;
    if (!Get(shownIndex, &shown)) return false;
    const bool near = albumtest::Near(shown.centre, ColourOf(itemIndex), 24);
    EXPECT_TRUE(near) << shownIndex << " shows " << albumtest::ToString(shown.centre) << ", not item " << itemIndex;
    return near;
  }
  // Counts whole records, prefix and line end included, so a longer record that merely contains
  // the text is not counted.
  int Count(const std::string& record) const {
    const std::string text = log.Output().Text();
    const std::string whole = "[Photo]" + record + "\n";
    int count = 0;
    for (size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at + 1)) ++count;
    return count;
  }
  // Waits (at most half a minute) for the decode thread to pause itself for the n-th time.
  bool WaitForFinishedRun(int n) {
    for (int i = 0; i < 3000; ++i) {
      // Both conditions are needed. After a new current item is set the thread may still be seen
      // paused from the run before, and only the count tells the runs apart; the state shows that
      // it has come to rest.
      if (Count("Finish all decode task for current.") >= n && provider.GetState() == AcThread::Paused) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Members are destroyed in reverse order, so the provider goes first, while the source,
  // listener, grabber and cacher it was given pointers to still exist.
  albumtest::InstalledLogger log;
  t7test::TempDeviceRoot root;
  ShareImageCacher cacher;
  PictureSource source;
  RecordingListener listener;
  CQuenroVideoThumnail grabber;
  TestProvider provider;
};

TEST_F(ImageProviderDecodeTest, TheWindowSpansThirteenItemsAroundTheCurrentOne) {
  MakeItems(99);
  ASSERT_TRUE(provider.Init(&source, &listener, nullptr, &cacher));
  EXPECT_TRUE(log.HasRecord("Sensitive Buffers Count = 13"));
  provider.ResetItems();
  // Six items on each side of the current one: 20 gives 14 to 26. Near the start the window keeps
  // its thirteen items by reaching further ahead, so 2 gives 0 to 12. Near the end it is cut
  // instead: 95 gives 89 to 98, ten items.
  const struct {
    unsigned current;
    const char* range;
  } cases[] = {{20, "Range 14 20 26"}, {2, "Range 0 2 12"}, {95, "Range 89 95 98"}};
  for (const auto& c : cases) {
    provider.SetCurrentItem(c.current);
    // With -1 the task chooses for itself, which is what the checks below look at.
    ASSERT_TRUE(provider.m_MainTask.InitTask(-1, &cacher));
    EXPECT_TRUE(log.HasRecord(c.range)) << c.current;
    EXPECT_EQ(provider.m_MainTask.m_Index, static_cast<int>(c.current)) << "the current item comes first";
    EXPECT_TRUE(provider.m_MainTask.m_Notify);
    provider.m_MainTask.CancelTask();
  }
}

TEST_F(ImageProviderDecodeTest, ItemsAreCutTo99AndTheCurrentItemToTheLast) {
  // All items name one file that does not exist; this test counts items and decodes none.
  source.items.resize(120, PictureSource::Item(u"\\none.jpg"));
  ASSERT_TRUE(provider.Init(&source, &listener, nullptr, &cacher));
  provider.ResetItems();
  EXPECT_EQ(provider.m_ItemCount, 99u);
  EXPECT_TRUE(log.HasRecord("ImageProvider itemsCount 99"));
  uint8_t* file = nullptr;
  uint32_t size = 0;
  int w = 0, h = 0;
  // Index 99 is valid in the source, which has 120 items, but is the first one past the provider's
  // cut.
  EXPECT_FALSE(provider.GetImageBitmap(99, &file, &size, &w, &h));
  EXPECT_TRUE(log.HasRecord("elog .\\ImageProvider 374"));

  // Shrinking the source takes effect through ResetItems. With ten items left, a current item of
  // 500 becomes 9.
  source.items.erase(source.items.begin() + 10, source.items.end());
  provider.ResetItems();
  provider.SetCurrentItem(500);
  EXPECT_EQ(provider.m_CurrentItem.load(), 9u);
  EXPECT_TRUE(log.HasRecord("ImageProvider currentItem 9"));
}

TEST_F(ImageProviderDecodeTest, RemovingAnItemWhileALaterOneDecodesMovesTheLaterPicturesDown) {
  Start(10);
  provider.DecodeLeadingItems();
  // Item 5 is left out so that its decode can be the one under way when item 3 is removed. Ten
  // items fit in the thirteen buffers, so nothing is evicted here.
  for (int i : {4, 6, 7, 8, 9}) Decode(i);
  ASSERT_TRUE(provider.m_MainTask.InitTask(5, &cacher));
  provider.m_MainTask.m_pRunningTask->RunUntil(0);  // one step of item 5's decode

  provider.RemoveItem(3);
  EXPECT_TRUE(log.HasRecord("Cancel main decode task."));
  EXPECT_EQ(provider.m_MainTask.m_pRunningTask, nullptr);
  EXPECT_EQ(provider.m_ItemCount, 9u);
  // Items before the removed one keep their index; those after it move down by one, so item 4 is
  // now found at 3 and item 9 at 8.
  EXPECT_TRUE(ShowsItem(2, 2));
  EXPECT_TRUE(ShowsItem(3, 4)) << "the former item 4";
  EXPECT_FALSE(Get(4)) << "the former item 5, whose decode was cancelled";
  EXPECT_TRUE(log.HasRecord("Not decoded."));
  EXPECT_TRUE(ShowsItem(8, 9));
  // The slot left over at the end must give up its buffer, or slots 8 and 9 would both hold the
  // same one.
  EXPECT_EQ(provider.m_Slots[9].m_pBuffer.load(), nullptr);
}

TEST_F(ImageProviderDecodeTest, ACopyOverlappingARefillOfItsBufferIsDiscarded) {
  Start(10);
  // Comes to 131138 bytes. The hook below recognises the allocation for the copy by this exact
  // size.
  const uint32_t fileSize = 66 + 512 * 256;  // a 256 x 256 thumbnail's bitmap file
  // What the decode thread does to item 3's buffer while the album copies it.
  const struct {
    const char* name;
    std::function<void(DecodeBuffer*)> refill;
    const char* record;
  } cases[] = {
      {"stamped for another item before the first check", nullptr, "Buffer begin code invalid."},
      {"stamped for another item during the copy", [](DecodeBuffer* b) { b->Stamp(7); }, "Buffer end code invalid."},
      {"decoded again for the same item during the copy",
       [](DecodeBuffer* b) {
         // Stamped and finished for the same item, so comparing item numbers alone would accept a
         // copy that mixes old and new pixels. The copy must be refused all the same.
         b->Stamp(3);
         std::memset(b->m_pPixels, 0, BufferSource::kBufferSize);
         b->Finish(3);
       },
       "Buffer end code invalid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decode(3);
    DecodeBuffer* buffer = provider.m_Slots[3].m_pBuffer.load();
    ASSERT_NE(buffer, nullptr);
    if (!c.refill) buffer->Stamp(7);
    // The copy's memory is allocated after the first check of the buffer's code and before the
    // second, so a refill made from this hook lands between them every time, with no second
    // thread. Returning false lets the allocation succeed.
    SetCountedAllocFailure([&](size_t size) {
      if (size == fileSize && c.refill) c.refill(buffer);
      return false;
    });
    log.Clear();
    // Starts with values that are neither null nor zero, so the checks below prove that the
    // provider itself cleared them.
    uint8_t* file = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 1;
    int w = 0, h = 0;
    EXPECT_FALSE(provider.GetImageBitmap(3, &file, &size, &w, &h));
    SetCountedAllocFailure(nullptr);
    EXPECT_TRUE(log.HasRecord(c.record));
    EXPECT_TRUE(log.HasRecord("GetImageBitmap 3"));
    if (c.refill) {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(size, 0u);
    }
    provider.ResetItems();  // empties the slot for the next case
  }
  Decode(3);
  EXPECT_TRUE(ShowsItem(3, 3)) << "an undisturbed copy";
}

TEST_F(ImageProviderDecodeTest, AForcedDecodeEvictsTheFarthestBufferOutsideTheWindow) {
  Start(30);
  for (int i = 0; i <= 12; ++i) Decode(i);  // the window of item 0: every pool buffer taken
  provider.SetCurrentItem(10);              // the window is now 4 to 16

  uint8_t* file = nullptr;
  uint32_t size = 0;
  int w = 0, h = 0;
  // Item 16 is inside the window but has no buffer, and none is free. Items 0 to 3 lie outside, at
  // distances 10, 9, 8 and 7 from item 10, so item 0 gives up its buffer and the others keep
  // theirs.
  ASSERT_TRUE(provider.ForceGetImageBitmap(16, &file, &size, &w, &h));
  const Shown shown = TakeBitmap(file);
  EXPECT_TRUE(albumtest::Near(shown.centre, ColourOf(16), 24)) << albumtest::ToString(shown.centre);
  // The size reported is the source picture's, not that of the scaled bitmap.
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_TRUE(log.HasRecord("ForceGetImageBitmap 16"));
  EXPECT_FALSE(Get(0)) << "item 0 was the farthest outside the window";
  EXPECT_TRUE(ShowsItem(1, 1));
  EXPECT_TRUE(ShowsItem(3, 3));
}

TEST_F(ImageProviderDecodeTest, AForcedDecodeWithNoBufferToSpareOnlyFillsTheCache) {
  Start(30);
  for (int i = 0; i <= 12; ++i) Decode(i);  // the window of item 0, nothing outside it

  uint8_t* file = nullptr;
  uint32_t size = 0;
  int w = 0, h = 0;
  // False although the decode itself works: all buffers belong to the window, and the temporary
  // one is given back before a picture could be handed out.
  EXPECT_FALSE(provider.ForceGetImageBitmap(20, &file, &size, &w, &h));
  EXPECT_TRUE(log.HasRecord("Use temp buffer."));
  EXPECT_TRUE(log.HasRecord("Give back temp buffer."));
  EXPECT_NE(log.Output().Text().find("[Photo]ForceGetImageBitmap 0 - "), std::string::npos);
  EXPECT_EQ(provider.m_Slots[20].m_pBuffer.load(), nullptr);
  // Being decoded and holding a buffer are separate things: this slot's picture is found in the
  // cache alone.
  EXPECT_EQ(provider.m_Slots[20].m_State, ImageProvider::kDecoded);
  for (int i = 0; i <= 12; ++i) EXPECT_TRUE(ShowsItem(i, i)) << "the window keeps its pictures";

  const auto info = platform::files::GetFileInfo(PathOf(20));
  ASSERT_TRUE(info);
  CacheRequest request;
  // The cache is asked with the file's path and its last write time, split into a low and a high
  // half.
  EXPECT_TRUE(cacher.GetImageCache(PathOf(20), static_cast<uint32_t>(info->lastWriteTime),
                                   static_cast<uint32_t>(info->lastWriteTime >> 32), &request));
  EXPECT_EQ(request.m_SourceWidth, 64);

  EXPECT_FALSE(provider.ForceGetImageBitmap(120, &file, &size, &w, &h));
  EXPECT_TRUE(log.HasRecord("elog .\\ImageProvider 437"));
}

TEST_F(ImageProviderDecodeTest, APreparedThumbnailTooLargeForABufferIsScaledDown) {
  MakeItems(2);
  // Painted in item 1's colour but attached to item 0, so the colour shown tells which file was
  // decoded.
  const albumtest::Bytes big = albumtest::PlainJpeg(1024, 512, ColourOf(1));
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\thumb.jpg", big.data(), big.size()));
  source.items[0].thumbnail = u"\\thumb.jpg";
  source.items[0].width = 4000;
  source.items[0].height = 2000;
  ASSERT_TRUE(provider.Init(&source, &listener, nullptr, &cacher));
  provider.ResetItems();
  provider.DecodeLeadingItems();

  uint8_t* file = nullptr;
  uint32_t size = 0;
  int w = 0, h = 0;
  ASSERT_TRUE(provider.GetImageBitmap(0, &file, &size, &w, &h));
  EXPECT_EQ(w, 4000) << "the media list's source size";
  EXPECT_EQ(h, 2000);
  const Shown shown = TakeBitmap(file);
  // 1024 x 512 is halved to 512 x 256: the shape is kept, and the picture is not cut to a square.
  EXPECT_EQ(shown.width, 512);
  EXPECT_EQ(shown.height, 256);
  EXPECT_TRUE(albumtest::Near(shown.centre, ColourOf(1), 24)) << "the prepared file, not the item's";
  EXPECT_TRUE(log.HasRecord("Load from cache file. \\thumb.jpg"));
}

TEST_F(ImageProviderDecodeTest, DeinitLetsGoOfEveryBufferSoThatANewInitStartsClean) {
  Start(6);
  provider.DecodeLeadingItems();
  provider.Deinit();
  for (const auto& slot : provider.m_Slots) EXPECT_EQ(slot.m_pBuffer.load(), nullptr) << "a buffer of the gone pool";
  EXPECT_FALSE(Get(0));

  ASSERT_TRUE(provider.Init(&source, &listener, &grabber, &cacher));
  provider.ResetItems();
  provider.DecodeLeadingItems();
  for (unsigned i = 0; i < 4; ++i) EXPECT_TRUE(ShowsItem(i, i));
}

TEST_F(ImageProviderDecodeTest, AVideoItemIsDecodedThroughTheGrabberUncropped) {
  albumtest::FakeThumbnailService service;
  service.colour = ColourOf(1);
  service.width = 400;  // not a standard ratio: a picture of it would be cropped
  service.height = 100;
  MakeItems(3);
  source.items[1].type = 1;
  ASSERT_TRUE(provider.Init(&source, &listener, &grabber, &cacher));
  provider.ResetItems();
  provider.DecodeLeadingItems();
  // The video's colour is also that of the picture file behind item 1, so colour alone proves
  // little. This count and the 400,100 in the record show that the grabber supplied the picture.
  EXPECT_EQ(service.requests, 1);
  Shown shown;
  ASSERT_TRUE(Get(1, &shown));
  // 400 x 100 is squeezed into the square whole; nothing is cut from its sides.
  EXPECT_EQ(shown.width, 256);
  EXPECT_EQ(shown.height, 256);
  EXPECT_TRUE(albumtest::Near(shown.centre, ColourOf(1), 24));
  EXPECT_FALSE(provider.m_Slots[1].m_Cropped);
  EXPECT_TRUE(log.HasRecord("Decode OK  400,100  256,256"));
}

TEST_F(ImageProviderDecodeTest, AWholeRunDecodesTheWindowThenTheFullImageAndPauses) {
  Start(20);
  provider.RunOnce();  // on the test's thread: runs until the work for item 0 is done
  EXPECT_TRUE(log.HasRecord("Finish main decode task for current. 0"));
  EXPECT_TRUE(log.HasRecord("Finish full image decode task for current. 0"));
  EXPECT_TRUE(log.HasRecord("Finish all decode task for current."));
  const auto calls = listener.Calls();
  // All 20 items get decoded, but the listener hears of items 0 to 12 alone. Items 13 to 19 go
  // into the cache unannounced and hold no buffer.
  ASSERT_EQ(calls.size(), 13u) << "the window's items only";
  for (const auto& call : calls) {
    EXPECT_LE(call.first, 12u);
    EXPECT_TRUE(call.second);
  }
  for (unsigned i = 0; i <= 12; ++i) EXPECT_TRUE(ShowsItem(i, i));
  for (unsigned i = 13; i < 20; ++i) {
    EXPECT_EQ(provider.m_Slots[i].m_State, ImageProvider::kDecoded) << i << ": decoded into the cache";
    EXPECT_FALSE(Get(i));
  }

  uint8_t* file = nullptr;
  uint32_t size = 0;
  int w = 0, h = 0, dw = 0, dh = 0;
  ASSERT_TRUE(provider.GetFullImageBitmap(0, &file, &size, &w, &h, &dw, &dh));
  // The full image keeps the picture's own 64 x 48, unlike the 256 x 256 thumbnail.
  EXPECT_EQ(dw, 64);
  EXPECT_EQ(dh, 48);
  const Shown full = TakeBitmap(file);
  EXPECT_TRUE(albumtest::Near(full.centre, ColourOf(0), 24));
}

TEST_F(ImageProviderDecodeTest, TheThreadPausesOnceTheCurrentItemIsDoneEvenBesideAFailedItem) {
  // Item 1 is not a picture and lies inside the window. Were it counted as work still to do, the
  // thread would try it again and again and never pause.
  Start(20, {1});
  provider.Start();
  ASSERT_TRUE(WaitForFinishedRun(1)) << "the thread keeps running";
  for (const auto& call : listener.Calls()) EXPECT_EQ(call.second, call.first != 1) << call.first;
  EXPECT_TRUE(log.HasRecord("Decode NG"));
  EXPECT_TRUE(ShowsItem(2, 2));

  // Moves the window to items 9 to 19 and has to wake the paused thread, which then finishes a
  // second run.
  provider.SetCurrentItem(15);
  ASSERT_TRUE(WaitForFinishedRun(2));
  EXPECT_TRUE(log.HasRecord("Finish full image decode task for current. 15"));
  EXPECT_TRUE(ShowsItem(15, 15));
  EXPECT_TRUE(ShowsItem(19, 19));
}

TEST_F(ImageProviderDecodeTest, ANewCurrentItemSetAsTheThreadIsAboutToPauseItselfIsStillDecoded) {
  Start(20);
  // The thread has found the work for item 0 done; before it pauses, the current item moves on.
  provider.m_BeforeIdlePause = [this] { provider.SetCurrentItem(15); };
  provider.Start();
  // The first finished run is item 0's, the second item 15's. If the thread paused regardless of
  // the change made just before, the second would never come and this wait would run out.
  ASSERT_TRUE(WaitForFinishedRun(2)) << "the thread paused with item 15 left waiting";
  EXPECT_TRUE(log.HasRecord("Finish full image decode task for current. 15"));
  EXPECT_TRUE(ShowsItem(15, 15));
}

TEST_F(ImageProviderDecodeTest, StoppingTheThreadEndsAVideoThumbnailThatStalls) {
  albumtest::FakeThumbnailService service;
  service.stalls = true;
  MakeItems(3);
  // Item 0 is the current item, so the thread soon comes to the video and waits inside its
  // request.
  source.items[0].type = 1;
  ASSERT_TRUE(provider.Init(&source, &listener, &grabber, &cacher));
  provider.ResetItems();
  provider.Start();
  while (service.requests == 0) std::this_thread::yield();  // the request is under way, and waits
  // Has to break off the waiting request before the thread can end; otherwise the test would hang
  // here.
  provider.Deinit();
  EXPECT_EQ(provider.GetState(), AcThread::Stopped);
  EXPECT_FALSE(service.Stopped()) << "the grabber serves the UI thread again";
}

TEST_F(ImageProviderDecodeTest, APlaylistNamingAFifoInTheFolderFailsAtOnceAndTheThreadStops) {
  MakeItems(3);
  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // in this test does. A decode that opened it that way would hold up the thread and its stop.
  ASSERT_EQ(mkfifo((root.HostFolder() + "/wait.ts").c_str(), 0600), 0);
  // Named as a video but holding a playlist, whose one segment leads to the FIFO.
  root.Write("item1.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nwait.ts\n#EXT-X-ENDLIST\n");
  source.items[1] = PictureSource::Item(u"\\item1.mp4");
  source.items[1].type = 1;
  ASSERT_TRUE(provider.Init(&source, &listener, &grabber, &cacher));
  provider.ResetItems();
  provider.Start();
  ASSERT_TRUE(WaitForFinishedRun(1)) << "the thread keeps running";
  // The failure stays with item 1; the items around it are still decoded and reported with a
  // picture.
  for (const auto& call : listener.Calls()) EXPECT_EQ(call.second, call.first != 1) << call.first;
  EXPECT_TRUE(log.HasRecord("elog \\item1.mp4 .\\QuenroVideoThumnail 69"));
  provider.Deinit();
  EXPECT_EQ(provider.GetState(), AcThread::Stopped);
}

}  // namespace
