// Tests of the media list: lists written by the tests in UTF-16 (fields missing or empty, the end of
// the list, the item limit, overlong lines and paths), the kinds of media by extension, GIFs built
// byte by byte, a list kept while another process holds the mutex too long, the item source and
// "photo_rezor_on".
#include "CQuenroAlbumModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CountedAlloc.h"
#include "InstalledLogger.h"
#include "TextFileReader.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/Eventually.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"

namespace {

namespace reg = platform::registry;

// A GIF of 2 x 2 pixels with a global colour table and `frames` frames, each behind a graphic control
// extension whose block size is `controlSize`.
std::string Gif(int frames, uint8_t controlSize = 4) {
  std::string gif("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13);
  gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // two colours
  for (int i = 0; i < frames; ++i) {
    gif += std::string("!\xF9", 2) + char(controlSize) + std::string(controlSize, '\0') + '\0';
    gif += std::string(",\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);  // no local colour table
    gif += std::string("\x02\x02\x4C\x01\x00", 5);                     // code size 2, one sub-block
  }
  return gif + ';';
}

class MediaList : public ::testing::Test {
 protected:
  // Writes the list in the device root of the moment.
  static void WriteList(std::u16string_view text) {
    const std::string bytes = t7test::Utf16File(text);
    ASSERT_TRUE(platform::files::CreateDirectories(u"\\Application Data\\Quenro\\QUENRO ALBUM"));
    ASSERT_TRUE(platform::files::WriteWholeFile(CQuenroAlbumModule::kMediaListPath, bytes.data(), bytes.size()));
  }
  std::u16string Path(int index) const {
    MediaItem* item = nullptr;
    return m_album->Items().Get(index, &item) ? std::u16string(item->path) : u"(none)";
  }
  const MediaItem& Item(int index) const {
    static MediaItem none{};
    MediaItem* item = nullptr;
    return m_album->Items().Get(index, &item) ? *item : none;
  }

  t7test::SeededRegistry m_registry;
  int32_t m_usedBefore = g_UsedSize.load();
  std::unique_ptr<CQuenroAlbumModule> m_album = std::make_unique<CQuenroAlbumModule>();
};

TEST_F(MediaList, EachLineGivesAnItemOfItsFieldsAndAnEmptyLineEndsTheList) {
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
  EXPECT_EQ(width * 10000 + height, 640 * 10000 + 480);
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(1, path, &width, &height)) << "no thumbnail";
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(2, path, &width, &height)) << "width 0";
  EXPECT_FALSE(m_album->GetItemThumbnailInfo(4, path, &width, &height));
  uint32_t type = 9;
  ASSERT_TRUE(m_album->GetItemFileInfo(1, path, &type));
  EXPECT_EQ(std::u16string(path), u"\\b.jpg");
  EXPECT_EQ(type, kMediaPicture);
  EXPECT_FALSE(m_album->GetItemFileInfo(4, path, &type));
  EXPECT_TRUE(m_album->HasPicture());
}

TEST_F(MediaList, AtMostNinetyNineItemsAreRead) {
  std::u16string list;
  for (int i = 0; i < 150; ++i) list += u"\\p" + platform::Utf8ToUtf16(std::to_string(i)) + u".jpg\n";
  WriteList(list);
  ASSERT_TRUE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 99u);
  EXPECT_EQ(m_album->Items().Capacity(), 128) << "grown once";
  EXPECT_EQ(Path(98), u"\\p98.jpg");
}

TEST_F(MediaList, OverlongLinesBreakAndOverlongPathsAreSkippedWithARecord) {
  albumtest::InstalledLogger log;
  // A line of 1,100 units breaks after 1,023: its thumbnail path is too long for an item, and the rest
  // of the line makes an item of its own.
  const std::u16string longThumbnail(1100 - 15, u'x');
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
  EXPECT_FALSE(reader.Open(CQuenroAlbumModule::kMediaListPath)) << "one file at a time";
  char16_t line[TextFileReader::kLineCapacity];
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
  for (Case c : {Case{u"\\v.MP4", kMediaVideo}, Case{u"\\v.3g2", kMediaVideo}, Case{u"\\v.wmv", kMediaVideo},
                 Case{u"\\v.skm", kMediaVideo}, Case{u"\\g.GIF", kMediaGif}, Case{u"\\p.jpeg", kMediaPicture},
                 Case{u"\\noextension", kMediaPicture}, Case{u"\\v.mp4.jpg", kMediaPicture},
                 Case{u"\\x.aviaviavi", kMediaPicture}}) {
    EXPECT_EQ(CQuenroAlbumModule::GetFileType(c.path), c.type) << platform::Utf16ToUtf8(c.path);
  }
  const std::string two = Gif(2);
  m_registry.Root().Write("one.gif", Gif(1));
  m_registry.Root().Write("two.gif", two);
  m_registry.Root().Write("cut.gif", two.substr(0, two.size() - 12));  // ends inside the second frame
  m_registry.Root().Write("odd.gif", Gif(2, 5));
  m_registry.Root().Write("short.gif", "GIF89a");
  WriteList(u"\\one.gif\n\\two.gif\n\\cut.gif\n\\odd.gif\n\\short.gif\n\\clip.MP4\n\\missing.gif\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  ASSERT_EQ(m_album->GetItemCount(), 7u);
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
  WriteList(u"\\a.jpg\n\\b.jpg\n");
  platform::process::Started child;
  ASSERT_TRUE(platform::process::Start(u"AlbumTestChild.exe", u"hold 7000", &child));
  ASSERT_TRUE(t7test::Eventually([] { return platform::files::Exists(u"\\held"); }));
  EXPECT_FALSE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 1u);
  EXPECT_EQ(platform::process::Wait(child.processId, 10000), 0);
  EXPECT_TRUE(m_album->ReadMediaList());
  EXPECT_EQ(m_album->GetItemCount(), 2u);
}

TEST_F(MediaList, PhotoRezorOnTellsWhetherAListObjectLivesAndItsMemoryGoesWithIt) {
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"photo_rezor_on"), 1u);
  WriteList(u"\\a.jpg\n\\b.jpg\n\\c.jpg\n");
  ASSERT_TRUE(m_album->ReadMediaList());
  EXPECT_TRUE(m_album->RemoveItem(1));
  EXPECT_EQ(Path(1), u"\\c.jpg");
  EXPECT_FALSE(m_album->RemoveItem(2));
  m_album.reset();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"photo_rezor_on"), 0u);
  EXPECT_EQ(g_UsedSize.load(), m_usedBefore);
}

}  // namespace
