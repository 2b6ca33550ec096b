// Tests of the programs the album starts, as it starts them: the media indexer writes the media list
// of its folder under the album's mutex and counts it in the registry (names the list can't hold
// left out, sizes from the headers alone; a second indexer ends once it has told), the
// album program notes the time; both make the window the album looks for (the indexer before it
// lists) and end on the album's 0x466.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "StreamedPictures.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/Sanitizers.h"
#include "support/SeededRegistry.h"

namespace {

using t7test::Eventually;

namespace files = platform::files;
namespace process = platform::process;
namespace registry = platform::registry;
namespace window = platform::window;

constexpr char16_t kAlbumKey[] = u"Software\\Quenro\\QuenroAlbum";

std::optional<uint32_t> AlbumValue(std::u16string_view name) {
  registry::Reload();
  return registry::ReadDword(registry::kLocalMachine, kAlbumKey, name);
}

// The program's window once it has made it, told to close; the program's exit code.
int CloseProgram(std::u16string_view className, const process::Started& started) {
  const window::Handle found = window::Find(className);
  EXPECT_TRUE(window::Post(found, 0x466, 0, 0));
  return process::Wait(started.processId, 10000);
}

class StandInPrograms : public ::testing::Test {
 protected:
  StandInPrograms() { t7test::RegisterDevicePrograms(); }

  void WriteBytes(const std::string& relativePath, const albumtest::Bytes& bytes) {
    m_registry.Root().Write(relativePath, std::string(bytes.begin(), bytes.end()));
  }

  t7test::SeededRegistry m_registry;
};

TEST_F(StandInPrograms, TheIndexerListsItsFolderUnderTheMutexAndCountsTheList) {
  WriteBytes("My Documents/My Pictures/wide.jpg", albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48));
  WriteBytes("My Documents/My Pictures/Clip.MP4", {0, 0, 0, 0x18});
  WriteBytes("My Documents/My Pictures/notes.txt", {'h', 'i'});
  m_registry.SetDword(registry::kLocalMachine, kAlbumKey, u"sg_update", 4);
  platform::NamedMutex mutex(u"PICTORIUM_MUTEX");
  ASSERT_EQ(mutex.Lock(), platform::WaitResult::Acquired);

  process::Started started;
  ASSERT_TRUE(process::Start(u"\\windows\\Scoutling.exe", u"", &started));
  ASSERT_TRUE(Eventually([] { return window::Find(u"Scoutling") != nullptr; })) << "the window comes first";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(files::Exists(u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db"))
      << "not while the album holds the mutex";
  mutex.Unlock();

  // The count changes once the list is written.
  ASSERT_TRUE(Eventually([] { return AlbumValue(u"sg_update") == 5u; }));
  const std::u16string expected =
      u"\xFEFF\\My Documents\\My Pictures\\Clip.MP4:0:0\r\n\\My Documents\\My Pictures\\wide.jpg:64:48\r\n";
  const auto list =
      files::ReadWholeFile(u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db", files::kDocumentLimit);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), expected.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(list->data()), expected.size()), expected)
      << "UTF-16 little-endian";
  EXPECT_EQ(std::filesystem::status(files::HostPath(u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db"))
                    .permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the user's private data";
  // The time is written just after the count.
  EXPECT_TRUE(Eventually([] { return AlbumValue(u"tickcount").has_value(); }));
  EXPECT_EQ(CloseProgram(u"Scoutling", started), 0);
  EXPECT_EQ(window::Find(u"Scoutling"), nullptr);
}

// The process's peak resident memory in KiB, while it runs; -1 when it can't be read.
long PeakKib(int processId) {
  std::ifstream status("/proc/" + std::to_string(processId) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::u16string MediaListText() {
  const auto list =
      files::ReadWholeFile(u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db", files::kDocumentLimit);
  return list ? std::u16string(reinterpret_cast<const char16_t*>(list->data()), list->size() / 2) : u"";
}

// A name the list can't hold is left out: one holding the list's separator or a line break (it
// would split into fields or lines), one that is not valid UTF-8 (listed, it would name no file),
// and a link out of the device root. A picture's size comes from its header alone, so a small file
// claiming 900 megapixels is listed at once without its size and with little memory. An indexer
// started while this one runs lists and tells too, then ends by itself.
TEST_F(StandInPrograms, TheIndexerLeavesOutNamesTheListCantHoldReadsHeadersOnlyAndASecondOneEndsByItself) {
  const albumtest::Bytes picture = albumtest::QuartersPicture(caps::kFormatJpeg, 64, 48);
  for (const char* name : {"at 12:30.jpg", "two\nlines.jpg", "carriage\r.jpg", "\xFF\xFE.jpg"})
    WriteBytes(std::string("My Documents/My Pictures/") + name, picture);
  const std::string outside = m_registry.Root().HostFolder() + ".outside.jpg";
  std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()),
                                                 static_cast<std::streamsize>(picture.size()));
  std::filesystem::create_symlink(outside, m_registry.Root().HostFolder() + "/My Documents/My Pictures/linked.jpg");
  WriteBytes("My Documents/My Pictures/huge.jpg", albumtest::ProgressiveJpegClaiming(30000, 30000));
  WriteBytes("My Documents/My Pictures/small.png", albumtest::QuartersPicture(caps::kFormatPng, 64, 48));
  process::Started first;
  ASSERT_TRUE(process::Start(u"\\windows\\Scoutling.exe", u"", &first));
  ASSERT_TRUE(Eventually([] { return AlbumValue(u"sg_update") == 1u; }));
  if (t7test::kMeasuresMemory) {
    EXPECT_LT(PeakKib(first.processId), 64 * 1024);
  }
  EXPECT_EQ(MediaListText(),
            u"\xFEFF\\My Documents\\My Pictures\\huge.jpg:0:0\r\n\\My Documents\\My Pictures\\small.png:64:48\r\n");
  std::filesystem::remove(outside);

  process::Started second;
  ASSERT_TRUE(process::Start(u"\\windows\\Scoutling.exe", u"", &second));
  EXPECT_EQ(process::Wait(second.processId, 10000), 0);
  EXPECT_EQ(AlbumValue(u"sg_update"), 2u);
  EXPECT_EQ(CloseProgram(u"Scoutling", first), 0);
  EXPECT_EQ(window::Find(u"Scoutling"), nullptr);
}

TEST_F(StandInPrograms, TheAlbumProgramNotesTheTimeAndWaitsForTheAlbum) {
  process::Started started;
  ASSERT_TRUE(process::Start(u"\\windows\\QuenroAlbum.exe", u"-mode:rezor -show:mini", &started));
  ASSERT_TRUE(Eventually([] { return window::Find(u"QuenroAlbumClass") != nullptr; }));
  EXPECT_TRUE(Eventually([] { return AlbumValue(u"tickcount").has_value(); }));
  EXPECT_FALSE(AlbumValue(u"sg_update"));
  EXPECT_EQ(process::Wait(started.processId, 200), -1) << "it waits";
  EXPECT_EQ(CloseProgram(u"QuenroAlbumClass", started), 0);
}

}  // namespace
