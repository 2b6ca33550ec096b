// Tests of the media list: lists written by the tests in UTF-16 (fields missing or empty, the end of
// the list, the item limit, overlong lines and paths), the kinds of media by extension, GIFs built
// byte by byte, a list kept while another process holds the mutex too long, the item source and
// "photo_rezor_on".
#include "CQuenroAlbumModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CountedAlloc.h"
#include "InstalledLogger.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"
#include "tessel7/render/Image.h"
#include "TestPictures.h"
#include "TextFileReader.h"

namespace {

namespace reg = platform::registry;

// A GIF of 2 x 2 pixels with a global colour table and `frames` frames, each behind a graphic control
// extension whose block size is `controlSize`.
std::string Gif(int frames, uint8_t controlSize = 4) {
  // The length is given because the zero bytes would otherwise end the literal early. The 13 bytes
  // are the 6 of the signature and the 7 of the screen descriptor, whose 0x80 announces a global
  // table of two colours.
  std::string gif("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13);
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // two colours
  for (int i = 0; i < frames; ++i) {
    // The block carries as many zero bytes as its size byte says, then a terminator, so a size of
    // 5 still makes a consistent chain of blocks that differs only from the 4 the format
    // prescribes.
    gif += std::string("!\xF9", 2) + char(controlSize) + std::string(controlSize, '\0') + '\0';
    gif += std::string(",\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);  // no local colour table
    gif += std::string("\x02\x02\x4C\x01\x00", 5);                     // code size 2, one sub-block
  }
  return gif + ';';
}

// Fixture for tests that run the album module against a registry and device root of their own.
// Member order matters: the registry is seeded before the module is made, because a living module
// shows in photo_rezor_on, and it outlives the module, which is destroyed first. The memory count
// is taken between the two, so it excludes the module.
class MediaList : public ::testing::Test {
 protected:
  // Writes the list in the device root of the moment.
  static void WriteList(std::u16string_view text) {
    const std::string bytes = t7test::Utf16File(text);
    // The ASSERT macros need a function returning void, and they leave only this helper: after a
    // failed write the test itself goes on.
    ASSERT_TRUE(platform::files::CreateDirectories(u"\\Application Data\\Quenro\\QUENRO ALBUM"));
    ASSERT_TRUE(platform::files::WriteWholeFile(CQuenroAlbumModule::kMediaListPath, bytes.data(), bytes.size()));
  }
  // A missing index gives a text that no list contains, so a wrong count shows as a failed
  // comparison and not as a crash.
  std::u16string Path(int index) const {
    MediaItem* item = nullptr;
    return m_album->Items().Get(index, &item) ? std::u16string(item->path) : u"(none)";
  }
  const MediaItem& Item(int index) const {
    // Static, because the function returns a reference that has to outlive the call; its zeroed
    // fields stand for a missing item.
    static MediaItem none{};
    MediaItem* item = nullptr;
    return m_album->Items().Get(index, &item) ? *item : none;
  }

  t7test::SeededRegistry m_registry;
  int32_t m_usedBefore = g_UsedSize.load();
  std::unique_ptr<CQuenroAlbumModule> m_album = std::make_unique<CQuenroAlbumModule>();
};

TEST_F(MediaList, EachLineGivesAnItemOfItsFieldsAndAnEmptyLineEndsTheList) {
  // Runs of separators count as one, so the third line yields c.jpg, 0, 480 and the thumbnail, in
  // that order. Numbers are read up to the first character that is no digit: 12abc gives 12 and x
  // gives 0. The line after the empty one must not appear.
  WriteList(u"\\a.jpg:640:480:\\thumbs\\a.bmp\r\n\\b.jpg:640\r\n::\\c.jpg:::0:480:\\thumbs\\c.bmp\r\n:::\r\n"
            u"\\d.JPG:12abc:x\r\n\r\n\\after.jpg\r\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  ASSERT_EQ(m_album->GetItemCount(), 4u) << "the line of separators alone is skipped; the empty one ends";
  struct Expected {
    const char16_t* path;
    const char16_t* text;
    int32_t width, height;
  };
  const Expected expected[] = {{u"\\a.jpg", u"\\thumbs\\a.bmp", 640, 480},
                               {u"\\b.jpg", u"", 640, 0},
                               {u"\\c.jpg", u"\\thumbs\\c.bmp", 0, 480},
                               {u"\\d.JPG", u"", 12, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::u16string(Item(i).path), expected[i].path);
    EXPECT_EQ(std::u16string(Item(i).text), expected[i].text);
    EXPECT_EQ(Item(i).width, expected[i].width);
    EXPECT_EQ(Item(i).height, expected[i].height);
    EXPECT_EQ(Item(i).type, kMediaPicture);
  }
  char16_t path[MediaItem::kPathCapacity];
  int32_t width = 0, height = 0;
  ASSERT_TRUE(m_album->GetItemThumbnailInfo(0, path, &width, &height));
  EXPECT_EQ(std::u16string(path), u"\\thumbs\\a.bmp");
  // Both sizes are compared in one number, 6400480, which is unambiguous while the height stays
  // below 10000.
  EXPECT_EQ(width * 10000 + height, 640 * 10000 + 480);
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(1, path, &width, &height)) << "no thumbnail";
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(2, path, &width, &height)) << "width 0";
  // Four items end at index 3, so index 4 is the first one outside the list.
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(4, path, &width, &height));
  int type = 9;
  ASSERT_TRUE(m_album->GetItemFileInfo(1, path, &type));
  EXPECT_EQ(std::u16string(path), u"\\b.jpg");
  EXPECT_EQ(type, kMediaPicture);
  EXPECT_FALSE(m_album->GetItemFileInfo(4, path, &type));
  EXPECT_TRUE(m_album->HasPicture());
}

TEST_F(MediaList, AtMostNinetyNineItemsAreRead) {
  std::u16string list;
  // These lines end in a bare line feed, unlike the CR LF of the test above; the reader has to
  // take both.
  for (int i = 0; i < 150; ++i) list += u"\\p" + platform::Utf8ToUtf16(std::to_string(i)) + u".jpg\n";
  WriteList(list);
  ASSERT_TRUE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 99u);
  EXPECT_EQ(m_album->Items().Capacity(), 128) << "grown once";
  // Indices start at 0, so p98 at index 98 shows that the first 99 lines were kept, in file order.
  EXPECT_EQ(Path(98), u"\\p98.jpg");
}

TEST_F(MediaList, OverlongLinesBreakAndOverlongPathsAreSkippedWithARecord) {
  albumtest::InstalledLogger log;
  // A line of 1,100 units breaks after 1,023: its thumbnail path is too long for an item, and the rest
  // of the line makes an item of its own.
  const std::u16string longThumbnail(1100 - 15, u'x');
  // The backslash counts too: 1 + 259 is one character too many, while 1 + 258 in the next path
  // just fits.
  const std::u16string longPath = u"\\" + std::u16string(259, u'p');
  WriteList(u"\\a.jpg:640:480:" + longThumbnail + u"\r\n" + longPath + u"\r\n\\" + std::u16string(258, u'q') +
            u"\r\n\\ok.jpg\r\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  ASSERT_EQ(m_album->GetItemCount(), 3u);
  EXPECT_EQ(Path(0), std::u16string(1100 - 1023, u'x'));
  EXPECT_EQ(Path(1), u"\\" + std::u16string(258, u'q')) << "259 characters fit";
  EXPECT_EQ(Path(2), u"\\ok.jpg") << "a path of 260 characters is skipped, the list goes on";
  EXPECT_TRUE(log.HasRecord("Media list: skipped a line whose path is longer than 259 characters"));
}

TEST_F(MediaList, TheReaderCutsALineAtTheCallersBufferAndCountsWhatItTook) {
  WriteList(std::u16string(900, u'a') + u"\r\nb\r\n");
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(CQuenroAlbumModule::kMediaListPath));
  // The refused second Open must leave the first file open and at its place, since the reads below
  // go on with it.
  EXPECT_FALSE(reader.Open(CQuenroAlbumModule::kMediaListPath)) << "one file at a time";
  char16_t line[TextFileReader::kLineCapacity];
  // The result counts the units taken from the file, not those stored: 900 are consumed and 779
  // kept. The cut-off rest is dropped, so the next read starts at the following line.
  EXPECT_EQ(reader.ReadLine(line), 900);
  EXPECT_EQ(std::u16string(line), std::u16string(779, u'a'));
  EXPECT_EQ(reader.ReadLine(line), 1);
  EXPECT_EQ(std::u16string(line), u"b");
  EXPECT_EQ(reader.ReadLine(line), 0);
}

TEST_F(MediaList, TheKindComesFromTheExtensionAndAGifPlaysWhenItHasTwoFrames) {
  struct Case {
    const char16_t* path;
    uint32_t type;
  };
  // Case is ignored and only the last extension counts, so v.mp4.jpg is a picture. The whole
  // extension has to match: aviaviavi merely begins with a video's. Whatever is not recognised
  // falls back to picture.
  for (Case c : {Case{u"\\v.MP4", kMediaVideo}, Case{u"\\v.3g2", kMediaVideo}, Case{u"\\v.wmv", kMediaVideo},
                 Case{u"\\v.skm", kMediaVideo}, Case{u"\\g.GIF", kMediaGif}, Case{u"\\p.jpeg", kMediaPicture},
                 Case{u"\\noextension", kMediaPicture}, Case{u"\\v.mp4.jpg", kMediaPicture},
                 Case{u"\\x.aviaviavi", kMediaPicture}}) {
    EXPECT_EQ(CQuenroAlbumModule::GetFileType(c.path), c.type) << platform::Utf16ToUtf8(c.path);
  }
  const std::string two = Gif(2);
  m_registry.Root().Write("one.gif", Gif(1));
  m_registry.Root().Write("two.gif", two);
  // A frame takes 8 + 10 + 5 = 23 bytes. Dropping 12 from the end removes the trailer, the second
  // frame's 5 data bytes and 6 bytes of its image descriptor, so the file stops 4 bytes into that
  // descriptor.
  m_registry.Root().Write("cut.gif", two.substr(0, two.size() - 12));  // ends inside the second frame
  m_registry.Root().Write("odd.gif", Gif(2, 5));
  m_registry.Root().Write("short.gif", "GIF89a");
  WriteList(u"\\one.gif\n\\two.gif\n\\cut.gif\n\\odd.gif\n\\short.gif\n\\clip.MP4\n\\missing.gif\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  ASSERT_EQ(m_album->GetItemCount(), 7u);
  // In the order of the list. clip.MP4 was never written and still counts as playable, so a video
  // is judged by its name alone, while a GIF has to be opened and parsed: the missing one gives 0.
  const uint8_t playable[] = {0, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Item(i).playable, playable[i]) << platform::Utf16ToUtf8(Item(i).path);
  EXPECT_FALSE(m_album->HasPicture()) << "GIFs and videos only";
  EXPECT_TRUE(CQuenroAlbumModule::IsAnimatedGif(u"\\two.gif"));
  EXPECT_FALSE(CQuenroAlbumModule::IsAnimatedGif(u"\\one.gif"));
}

TEST_F(MediaList, AListThatCanNotBeReadKeepsTheItemsHeld) {
  WriteList(u"\\a.jpg\n\\b.jpg\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  platform::files::DeleteFile(CQuenroAlbumModule::kMediaListPath);
  EXPECT_FALSE(m_album->ReadMediaList()) << "no file";
  EXPECT_EQ(m_album->GetItemCount(), 2u);
}

TEST_F(MediaList, AMutexHeldByAnotherProcessPastTheWaitKeepsTheItemsHeld) {
  WriteList(u"\\a.jpg\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  // The file now has one item more than the module, so the count tells whether a read went
  // through.
  WriteList(u"\\a.jpg\n\\b.jpg\n");
  platform::process::Started child;
  // Has to come before Start, which looks up the child program by its name.
  t7test::RegisterDevicePrograms();
  ASSERT_TRUE(platform::process::Start(u"AlbumTestChild.exe", u"hold", &child));
  // Reading before the child holds the mutex would simply succeed, so the test waits for the
  // child's mark first.
  ASSERT_TRUE(t7test::Eventually([] { return platform::files::Exists(u"\\held"); }));
  EXPECT_FALSE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 1u);
  // This file tells the child to let go and end. Waiting for its exit makes sure that the mutex is
  // free before the last read.
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\release", "", 0));
  EXPECT_EQ(platform::process::Wait(child.processId, 60000), 0);
  EXPECT_TRUE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 2u);
}

// The items come from the media list's guarded member: an exception inside an item's allocation is
// that member's record, and the read ends with the items it has.
TEST_F(MediaList, AnItemAllocationThatRaisesIsLoggedAsTheMediaListsAndEndsTheRead) {
  albumtest::InstalledLogger log;
  WriteList(u"\\a.jpg\n\\b.jpg\n\\c.jpg\n");
  int items = 0;
  SetCountedAllocFailure([&](size_t size) {
    // Only requests of an item's size are counted, so the third item raises whatever else is
    // allocated in between; all other requests return false and go through.
    if (size == sizeof(MediaItem) && ++items == 3) throw std::bad_alloc();
    return false;
  });
  // The read still reports success: a list cut short by memory is kept with the items made so far.
  EXPECT_TRUE(m_album->ReadMediaList());
  // This fixture has no TearDown that clears the hook, and the hook refers to a local of this
  // test, so it is removed by hand.
  SetCountedAllocFailure({});
  EXPECT_EQ(m_album->Items().Count(), 2);
  EXPECT_TRUE(log.HasRecord("elog " + std::to_string(sizeof(MediaItem)) + " .\\QuenroAlbumModule 35"));
}

TEST_F(MediaList, PhotoRezorOnTellsWhetherAListObjectLivesAndItsMemoryGoesWithIt) {
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"photo_rezor_on"), 1u);
  WriteList(u"\\a.jpg\n\\b.jpg\n\\c.jpg\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  EXPECT_TRUE(m_album->RemoveItem(1));
  EXPECT_EQ(Path(1), u"\\c.jpg");
  // Two items are left after the first removal, so index 2 no longer exists.
  EXPECT_FALSE(m_album->RemoveItem(2));
  // The module is destroyed early because the 0 in the registry and the return of its memory can
  // only be seen afterwards.
  m_album.reset();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"photo_rezor_on"), 0u);
  EXPECT_EQ(g_UsedSize.load(), m_usedBefore);
}

}  // namespace

namespace {

TEST(AlbumLoaderCrop, APictureIsCutToTheNearestStandardRatioUnlessItHasOne) {
  struct Case {
    int width, height;
    int x, y, keptWidth, keptHeight;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},    // 4:3 exactly
      {800, 480, 0, 0, 800, 480},    // 5:3 exactly
      {480, 640, 0, 0, 480, 640},    // 3:4 exactly
      {1000, 480, 100, 0, 800, 480},  // beyond 5:3: the width is cut to 5:3, centred
      {3000, 1000, 33, 0, 2933, 1000},  // beyond 44:15
      {500, 480, 0, 52, 500, 375},   // square-ish: the height is cut to 4:3
      {400, 480, 20, 0, 360, 480},   // between 3:4 and 1: the width is cut to 3:4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The cut is centred and fractions are dropped. 1000 x 480 keeps 480 * 5 / 3 = 800 columns and
    // starts at (1000 - 800) / 2 = 100. 3000 x 1000 keeps 1000 * 44 / 15 = 2933 and starts at 33.
    // 500 x 480 keeps 500 * 3 / 4 = 375 rows and starts at 52.
    const auto plan = CQuenroAlbumModule::PlanCrop(c.width, c.height);
    EXPECT_EQ(plan.x, c.x);
    EXPECT_EQ(plan.y, c.y);
    EXPECT_EQ(plan.width, c.keptWidth);
    EXPECT_EQ(plan.height, c.keptHeight);
  }
}

TEST(AlbumLoaderBitmap, TheBitmapFileHoldsItsHeadersAndTheRowsBottomUp) {
  const int32_t usedBefore = g_UsedSize.load();
  // Three pixels a row (a stride of 8 bytes), two rows.
  const uint8_t pixels[16] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0, 0};
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(CQuenroAlbumModule::MakeBitmapFile(3, 2, pixels, &bitmap, &size));
  // 66 is the 14-byte file header, the 40-byte info header and three 4-byte colour masks; 16 is
  // two rows of 8 bytes.
  ASSERT_EQ(size, 66u + 16u);
  // Put together byte by byte, lowest first, because fields such as the one at offset 2 are not
  // aligned for a 32-bit read.
  auto at32 = [&](int offset) {
    return uint32_t(bitmap[offset]) | uint32_t(bitmap[offset + 1]) << 8 | uint32_t(bitmap[offset + 2]) << 16 |
           uint32_t(bitmap[offset + 3]) << 24;
  };
  EXPECT_EQ(bitmap[0], 'B');
  EXPECT_EQ(bitmap[1], 'M');
  EXPECT_EQ(at32(2), 82u);
  EXPECT_EQ(at32(10), 66u) << "the pixels' offset";
  EXPECT_EQ(at32(14), 40u);
  EXPECT_EQ(at32(18), 3u);
  EXPECT_EQ(at32(22), 2u) << "positive: bottom-up";
  // The bit count is only 16 bits wide; the mask drops the low half of the compression field
  // behind it.
  EXPECT_EQ(at32(28) & 0xFFFF, 16u);
  EXPECT_EQ(at32(30), 3u) << "bit fields";
  EXPECT_EQ(at32(34), 16u);
  EXPECT_EQ(at32(46), 0u) << "no colours used";
  // The masks for red, green and blue follow the two headers, at 14 + 40 = 54.
  EXPECT_EQ(at32(54), 0xF800u);
  EXPECT_EQ(at32(58), 0x07E0u);
  EXPECT_EQ(at32(62), 0x001Fu);
  EXPECT_EQ(std::memcmp(bitmap + 66, pixels + 8, 8), 0) << "the last row first";
  EXPECT_EQ(std::memcmp(bitmap + 74, pixels, 8), 0);

  tessel7::Image image;
  ASSERT_TRUE(image.LoadMemory(bitmap, size));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  // The caller owns the bitmap. It has to be freed before the next call, which sets the same
  // pointer to null.
  CountedFree(bitmap);
  EXPECT_FALSE(CQuenroAlbumModule::MakeBitmapFile(0, 2, pixels, &bitmap, &size));
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(g_UsedSize.load(), usedBefore);
}

TEST_F(MediaList, APictureLoadsCroppedScaledAndBorderedAndComesFromTheCacheTheSecondTime) {
  albumtest::InstalledLogger log;
  const albumtest::Bytes png = albumtest::QuartersPicture(caps::kFormatPng, 1000, 480);
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\wide.png", png.data(), png.size()));
  // The first pass decodes the file and fills the cache, the second has to give the same bitmap
  // from it. Clearing the log each time ties the cache record to its own pass.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    log.Clear();
    uint8_t* bitmap = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(m_album->GetImageBitmap(u"\\wide.png", &bitmap, &size));
    EXPECT_EQ(m_album->LastSourceWidth(), 1000);
    EXPECT_EQ(m_album->LastSourceHeight(), 480);
    // A row is 256 pixels of 2 bytes, 512 in all and already a multiple of four, so there is no
    // padding.
    ASSERT_EQ(size, 66u + 512u * 128u) << "256 x 128 for a picture twice as wide as high";
    tessel7::Image image;
    ASSERT_TRUE(image.LoadMemory(bitmap, size));
    EXPECT_EQ(image.GetWidth(), 256);
    EXPECT_EQ(image.GetHeight(), 128);
    // Top-down row y is bitmap row 127 - y; the border is white, the inside the quarters.
    const uint8_t* rows = bitmap + 66;
    auto pixel = [&](int x, int y) { return albumtest::PixelAt(rows, 512, x, 127 - y); };
    EXPECT_TRUE(albumtest::Near(pixel(0, 64), albumtest::kWhite, 8));
    EXPECT_TRUE(albumtest::Near(pixel(20, 20), albumtest::kRed, 40)) << albumtest::ToString(pixel(20, 20));
    EXPECT_TRUE(albumtest::Near(pixel(235, 107), albumtest::kWhite, 40));
    EXPECT_TRUE(albumtest::Near(pixel(20, 107), albumtest::kBlue, 40));
    EXPECT_EQ(log.HasRecord("GIB Use Cache 1000,480 256,128"), pass == 1);
    CountedFree(bitmap);
  }
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;
  EXPECT_FALSE(m_album->GetImageBitmap(u"\\missing.png", &bitmap, &size));
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_TRUE(log.HasRecord("elog \\missing.png .\\QuenroAlbumModule 670"));
}

TEST_F(MediaList, AJpegIsTurnedByItsExifOrientationAndItsExifThumbnailStandsInForIt) {
  using albumtest::Bytes;
  const Bytes jpeg = albumtest::QuartersPicture(caps::kFormatJpeg, 200, 100);
  // Orientation 6 with no thumbnail forces the picture itself to be decoded and turned; the other
  // file has orientation 1 and a thumbnail, so each file tests one thing.
  const Bytes turned = albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(6, {}));
  const Bytes small = albumtest::PlainJpeg(64, 48, albumtest::kGreen);
  const Bytes withThumbnail = albumtest::SpliceAfterStart(jpeg, albumtest::ExifSegment(1, small));
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\turned.jpg", turned.data(), turned.size()));
  ASSERT_TRUE(platform::files::WriteWholeFile(u"\\thumbed.jpg", withThumbnail.data(), withThumbnail.size()));
  uint8_t* bitmap = nullptr;
  uint32_t size = 0;

  ASSERT_TRUE(m_album->GetImageBitmap(u"\\turned.jpg", &bitmap, &size));
  // The stored picture is 200 x 100; the size reported is the one after the turn, with the sides
  // swapped.
  EXPECT_EQ(m_album->LastSourceWidth(), 100) << "a quarter turn clockwise";
  EXPECT_EQ(m_album->LastSourceHeight(), 200);
  ASSERT_EQ(size, 66u + 512u * 256u);
  // Turned clockwise, the red quarter lies top right and the blue one top left.
  auto pixel = [&](int x, int y) { return albumtest::PixelAt(bitmap + 66, 512, x, 255 - y); };
  EXPECT_TRUE(albumtest::Near(pixel(200, 60), albumtest::kRed, 40)) << albumtest::ToString(pixel(200, 60));
  EXPECT_TRUE(albumtest::Near(pixel(50, 60), albumtest::kBlue, 40)) << albumtest::ToString(pixel(50, 60));
  CountedFree(bitmap);

  ASSERT_TRUE(m_album->GetImageBitmap(u"\\thumbed.jpg", &bitmap, &size));
  EXPECT_EQ(m_album->LastSourceWidth(), 64) << "the Exif thumbnail's size";
  EXPECT_EQ(m_album->LastSourceHeight(), 48);
  // The splice left the 200 x 100 picture in the file, so the plain green middle shows, together
  // with the size of 64 x 48, that the thumbnail was decoded in its place.
  EXPECT_TRUE(albumtest::Near(albumtest::PixelAt(bitmap + 66, 512, 128, 128), albumtest::kGreen, 40));
  CountedFree(bitmap);
}

}  // namespace
