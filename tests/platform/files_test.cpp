// Tests of the device files: canonical paths, case-insensitive resolution, open dispositions and
// their error codes, the read-open redirect, whole-file writes, attributes, folder operations,
// listings, mappings shared with another process (and cut short by another), whole-file locks,
// module paths, and the rules that keep every path inside the device root (links), refuse what is
// not a regular file, cap what is read whole and write in place only a file of one link, with the
// refusals reported.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/HookedReports.h"
#include "support/FullFileSystem.h"
#include "support/TempDeviceRoot.h"

namespace files = platform::files;
using platform::Utf16ToUtf8;

namespace {

// Runs the device file functions on a real host folder made for each test and checks them from two
// sides: by their return value and LastError, and by what the host then finds in that folder.
// LastError holds the result of the thread's latest call, so it is compared right after the call
// it belongs to. The redirect and refusal hooks and the umask are shared by the whole process and
// are put back when a test ends. Forked children cannot report through GoogleTest and answer with
// an exit code.
std::string ReadAll(files::File& file) {
  // One read from the current position, of at most 256 bytes, which is enough for the short texts
  // here. The cut to the count read makes a file at its end give an empty string.
  std::string text(256, '\0');
  uint32_t done = 0;
  EXPECT_TRUE(file.Read(text.data(), static_cast<uint32_t>(text.size()), &done));
  text.resize(done);
  return text;
}

// Removes the redirect when the test ends, whatever it installed.
struct RedirectGuard {
  // The redirect is global and may refer to locals of the test that set it, so it must not stay
  // installed after an early return from a failed ASSERT.
  ~RedirectGuard() { files::SetReadRedirect(nullptr); }
};

// The refusals reported while it lives (the hook it replaced comes back after).
using RefusalEntry = std::pair<files::Refusal, std::string>;
class RefusalLog : public t7test::HookedReports<RefusalEntry, files::RefusalReport> {
 public:
  using Entry = RefusalEntry;
  RefusalLog() : HookedReports(&files::SetRefusalReport, &Record) {}

 private:
  // The name arrives as a view that owns nothing, so it is turned into a string of its own before
  // it is stored.
  static void Record(files::Refusal refusal, std::u16string_view name) { Add({refusal, Utf16ToUtf8(name)}); }
};

// A folder beside the test's device root, for what lies outside it; removed when it goes.
class Outside {
 public:
  // The folder is a sibling of the root, with the root's path plus ".outside", so a relative link
  // inside the root can reach it as ../ followed by Name().
  explicit Outside(const std::string& root) : m_folder(root + ".outside") {
    std::filesystem::create_directories(m_folder);
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(m_folder + "/secret.txt") << "secret";
  }
  ~Outside() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Folder() const { return m_folder; }
  std::string Name() const { return std::filesystem::path(m_folder).filename().string(); }

 private:
  std::string m_folder;
};

}  // namespace

TEST(FilePaths, Canonical) {
  // Both kinds of slash count as separators and runs of them become one. A ".." takes away the
  // component before it but stops at the root, so \a\..\..\..\b gives \b. A separator at the end
  // is kept, a name such as .c.. is an ordinary name, and the empty path stays empty and does not
  // become the root.
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"", u""},
      {u"\\", u"\\"},
      {u"/", u"\\"},
      {u"a", u"\\a"},
      {u"a/b\\..\\c", u"\\a\\c"},
      {u"\\\\a//\\b", u"\\a\\b"},
      {u"\\a\\.\\b\\.", u"\\a\\b"},
      {u"\\a\\..\\..\\..\\b", u"\\b"},
      {u"\\..", u"\\"},
      {u"\\a\\b\\", u"\\a\\b\\"},
      {u"\\a\\b\\..\\", u"\\a\\"},
      {u"\\Windows\\Tahoma.TTF", u"\\Windows\\Tahoma.TTF"},
      {u"\\a b\\.c..\\", u"\\a b\\.c..\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(files::CanonicalPath(c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST(FilePaths, ResolvesEachComponentWithoutRegardToCase) {
  t7test::TempDeviceRoot root;
  root.Write("Windows/Tahoma.TTF", "font");
  const auto file = files::File::Open(u"\\windows\\tahoma.ttf", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "font");
  // The ".." is worked out on the text of the path, so the folder x, which does not exist, does no
  // harm.
  EXPECT_EQ(files::HostPath(u"/WINDOWS/./x/../TAHOMA.ttf"), root.HostFolder() + "/Windows/Tahoma.TTF");
  // Below a missing component the rest is taken as written.
  EXPECT_EQ(files::HostPath(u"\\windows\\Fonts\\A.ttf"), root.HostFolder() + "/Windows/Fonts/A.ttf");
  EXPECT_EQ(files::HostPath(u""), "");

  // A new file lands in the existing folder, under the name as written.
  ASSERT_TRUE(files::File::Open(u"\\WINDOWS\\New.txt", files::kWrite, files::kCreateNew));
  EXPECT_TRUE(std::filesystem::exists(root.HostFolder() + "/Windows/New.txt"));

  // An exact match wins over a match without regard to case; among the others the choice is stable.
  root.Write("a/Name.txt", "upper");
  root.Write("a/name.txt", "lower");
  root.Write("a/NAME.txt", "capitals");
  EXPECT_EQ(files::HostPath(u"\\a\\name.txt"), root.HostFolder() + "/a/name.txt");
  // All three names match when case is disregarded. The one expected, NAME.txt, is the first in
  // byte order, where capitals come before small letters.
  EXPECT_EQ(files::HostPath(u"\\a\\nAmE.txt"), root.HostFolder() + "/a/NAME.txt");
}

TEST(FilePaths, DevicePathOfHostPath) {
  t7test::TempDeviceRoot root;
  root.Write("Windows/a.txt", "");
  EXPECT_EQ(files::DevicePath(root.HostFolder() + "/Windows/a.txt"), u"\\Windows\\a.txt");
  // The file b.txt does not exist and need not: only the place of the path counts, and after its
  // ".." it still lies under the root.
  EXPECT_EQ(files::DevicePath(root.HostFolder() + "/Windows/../Windows/b.txt"), u"\\Windows\\b.txt");
  EXPECT_EQ(files::DevicePath(root.HostFolder()), u"\\");
  // A host path above the root has no device path, so it gives nullopt and is not held at the root
  // as a ".." in a device path is.
  EXPECT_EQ(files::DevicePath(root.HostFolder() + "/.."), std::nullopt);
  EXPECT_EQ(files::DevicePath("/etc/passwd"), std::nullopt);
}

TEST(FileOpen, DispositionsAndTheirErrors) {
  constexpr uint32_t kRead = files::kRead, kWrite = files::kWrite, kBoth = files::kRead | files::kWrite;
  // Each row starts in a new root with f.txt either holding "old" or missing. The two "always"
  // dispositions succeed and still report kAlreadyExists when the file was there, so a caller can
  // tell a file it found from one it made.
  const struct {
    const char* what;
    bool exists;
    // A string and not a pointer, because one row has a null inside its path. That row gives the
    // length, 8, so that the x after the null counts.
    std::u16string path;
    uint32_t access;
    // A plain number, so that a row can hold 0, which is no disposition; the cast at the call
    // turns it into the enum.
    uint32_t disposition;
    bool opens;
    long error;
    const char* contentAfter;  // null: no file afterwards
  } cases[] = {
      {"create new, there", true, u"\\f.txt", kWrite, files::kCreateNew, false, files::kFileExists, "old"},
      {"create new, missing", false, u"\\f.txt", kWrite, files::kCreateNew, true, files::kSuccess, ""},
      {"create always, there", true, u"\\f.txt", kWrite, files::kCreateAlways, true, files::kAlreadyExists, ""},
      {"create always, missing", false, u"\\f.txt", kWrite, files::kCreateAlways, true, files::kSuccess, ""},
      {"open existing, there", true, u"\\F.TXT", kBoth, files::kOpenExisting, true, files::kSuccess, "old"},
      {"open existing, missing", false, u"\\f.txt", kRead, files::kOpenExisting, false, files::kFileNotFound,
       nullptr},
      {"open always, there", true, u"\\f.txt", kBoth, files::kOpenAlways, true, files::kAlreadyExists, "old"},
      {"open always, missing", false, u"\\f.txt", kBoth, files::kOpenAlways, true, files::kSuccess, ""},
      {"truncate, there", true, u"\\f.txt", kWrite, files::kTruncateExisting, true, files::kSuccess, ""},
      {"truncate, missing", false, u"\\f.txt", kWrite, files::kTruncateExisting, false, files::kFileNotFound,
       nullptr},
      {"truncate without write", true, u"\\f.txt", kRead, files::kTruncateExisting, false,
       files::kInvalidParameter, "old"},
      {"no such disposition", true, u"\\f.txt", kRead, 0, false, files::kInvalidParameter, "old"},
      {"missing folder", false, u"\\no\\f.txt", kRead, files::kOpenExisting, false, files::kPathNotFound, nullptr},
      {"create in missing folder", false, u"\\no\\f.txt", kWrite, files::kCreateNew, false, files::kPathNotFound,
       nullptr},
      {"a folder", true, u"\\", kRead, files::kOpenExisting, false, files::kAccessDenied, "old"},
      {"empty path", true, u"", kRead, files::kOpenExisting, false, files::kPathNotFound, "old"},
      {"null inside", true, std::u16string(u"\\f.txt\0x", 8), kRead, files::kOpenExisting, false,
       files::kInvalidParameter, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t7test::TempDeviceRoot root;
    if (c.exists) root.Write("f.txt", "old");
    const auto file = files::File::OpenNoRedirect(c.path, c.access, static_cast<files::Disposition>(c.disposition));
    EXPECT_EQ(file != nullptr, c.opens);
    // Read before any other file function runs on this thread and can replace it.
    EXPECT_EQ(files::LastError(), c.error);
    // The file may still be open here: a cut or a creation has to show on the host at once,
    // without waiting for a write or a close.
    const bool there = std::filesystem::exists(root.HostFolder() + "/f.txt");
    EXPECT_EQ(there, c.contentAfter != nullptr);
    // The EXPECT above does not stop the test on a mismatch, so both conditions are asked again; a
    // null content must not reach the string comparison.
    if (there && c.contentAfter) {
      EXPECT_EQ(root.Read("f.txt"), c.contentAfter);
    }
  }
}

TEST(FileOpen, LastErrorIsPerThread) {
  t7test::TempDeviceRoot root;
  EXPECT_FALSE(files::File::Open(u"\\missing", files::kRead, files::kOpenExisting));
  // The new thread starts at kSuccess although this one has just failed. Its own failure, a
  // different code, must not replace the kFileNotFound here, and the join makes sure it has
  // happened before that is checked.
  std::thread([] {
    EXPECT_EQ(files::LastError(), files::kSuccess);
    EXPECT_FALSE(files::File::Open(u"\\no\\missing", files::kRead, files::kOpenExisting));
    EXPECT_EQ(files::LastError(), files::kPathNotFound);
  }).join();
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
}

TEST(FileOpen, ReadWriteSeekAndCut) {
  t7test::TempDeviceRoot root;
  auto file = files::File::Open(u"\\data.bin", files::kRead | files::kWrite, files::kCreateNew);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Path(), u"\\data.bin");
  uint32_t done = 0;
  ASSERT_TRUE(file->Write("hello world", 11, &done));
  EXPECT_EQ(done, 11u);
  // Five back from the end of 11 bytes is position 6, the start of "world".
  EXPECT_EQ(file->Seek(-5, files::SeekOrigin::End), 6);
  EXPECT_EQ(ReadAll(*file), "world");
  EXPECT_EQ(file->Seek(5, files::SeekOrigin::Begin), 5);
  // Cuts at the current position, which the seek has just put at 5, so "hello" is left.
  ASSERT_TRUE(file->SetEndOfFile());
  EXPECT_EQ(file->Size(), 5u);
  // From position 5, six back would be before the start. The seek returns -1, which here means
  // failure and not a position, and the file stays where it was.
  EXPECT_EQ(file->Seek(-6, files::SeekOrigin::Current), -1);
  EXPECT_EQ(files::LastError(), files::kInvalidParameter);
  EXPECT_EQ(file->Position(), 5);
  char byte;
  ASSERT_TRUE(file->Read(&byte, 1, &done));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);

  // A handle opened for one direction refuses the other.
  auto writeOnly = files::File::Open(u"\\data.bin", files::kWrite, files::kOpenExisting);
  ASSERT_TRUE(writeOnly);
  EXPECT_FALSE(writeOnly->Read(&byte, 1, &done));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  auto readOnly = files::File::Open(u"\\data.bin", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->Write("x", 1, &done));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  EXPECT_FALSE(readOnly->SetEndOfFile());
  // Neither the refused write nor the refused cut has changed the file.
  EXPECT_EQ(root.Read("data.bin"), "hello");
}

TEST(FileRedirect, AskedOnlyForReadOpensOfExistingFiles) {
  t7test::TempDeviceRoot root;
  RedirectGuard guard;
  root.Write("windows/a.png", "real");
  root.Write("windows/flat_a", "flat");
  std::vector<std::u16string> asked;
  files::SetReadRedirect([&](std::u16string_view canonical) -> std::optional<std::u16string> {
    // The path is a view valid for the call, so a copy of it is kept for the checks.
    asked.emplace_back(canonical);
    // This comparison heeds case. An open of \Windows\a.png gets the flat file, while
    // \windows\A.PNG falls through to an alternative that does not exist, which the test uses
    // further down.
    if (canonical == u"\\Windows\\a.png") return u"\\windows\\flat_a";
    return u"\\windows\\absent";
  });

  // A present alternative is opened instead; the path given to the hook is canonical.
  auto file = files::File::Open(u"/Windows/./a.png", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "flat");
  // Path() names the file that was really opened, spelled as the hook gave it.
  EXPECT_EQ(file->Path(), u"\\windows\\flat_a");
  EXPECT_EQ(asked, std::vector<std::u16string>{u"\\Windows\\a.png"});
  // Whole-file reads go through the same redirect as Open.
  auto whole = files::ReadWholeFile(u"\\Windows\\a.png", files::kDocumentLimit);
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::string(whole->begin(), whole->end()), "flat");

  // An absent alternative falls back to the path itself.
  asked.clear();
  file = files::File::Open(u"\\windows\\A.PNG", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "real");
  // The alternative is not put to the hook in its turn, so one open asks once.
  EXPECT_EQ(asked.size(), 1u);

  // Opens that may write or create, and opens without the redirect, never ask.
  asked.clear();
  file = files::File::Open(u"\\Windows\\a.png", files::kRead | files::kWrite, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "real");
  // Read access alone does not make an open eligible: kOpenAlways could create the file, so the
  // hook is left out.
  EXPECT_TRUE(files::File::Open(u"\\Windows\\a.png", files::kRead, files::kOpenAlways));
  file = files::File::OpenNoRedirect(u"\\Windows\\a.png", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "real");
  EXPECT_TRUE(asked.empty());

  files::SetReadRedirect(nullptr);
  file = files::File::Open(u"\\Windows\\a.png", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(*file), "real");
}

TEST(WholeFiles, WriteMakesFoldersAndReplacesAtomically) {
  t7test::TempDeviceRoot root;
  root.Write("Application Data/keep.txt", "");
  const std::string first = "first", second = "second content";
  ASSERT_TRUE(files::WriteWholeFile(u"\\application data\\Quenro\\state.dat", first.data(), first.size()));
  // Names in other case lead to the folder and file already there, so this replaces state.dat,
  // which keeps its first spelling, and adds no second file beside it.
  ASSERT_TRUE(files::WriteWholeFile(u"\\APPLICATION DATA\\quenro\\STATE.DAT", second.data(), second.size()));
  EXPECT_EQ(root.Read("Application Data/Quenro/state.dat"), second);
  // No temporary file is left behind.
  EXPECT_EQ(files::ListDirectory(u"\\Application Data\\Quenro"), std::vector<std::u16string>{u"state.dat"});
  const auto content = files::ReadWholeFile(u"\\Application Data\\Quenro\\state.dat", files::kDocumentLimit);
  ASSERT_TRUE(content);
  EXPECT_EQ(std::string(content->begin(), content->end()), second);

  // Null data is accepted together with a size of 0 and makes an empty file.
  ASSERT_TRUE(files::WriteWholeFile(u"\\empty", nullptr, 0));
  EXPECT_EQ(root.Read("empty"), "");
  EXPECT_FALSE(files::WriteWholeFile(u"\\Application Data", "x", 1));  // a folder
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  // A path that ends in a separator has no file name to write to, which counts as a bad parameter
  // and not as a denied access.
  EXPECT_FALSE(files::WriteWholeFile(u"\\folder\\", "x", 1));
  EXPECT_EQ(files::LastError(), files::kInvalidParameter);
  EXPECT_FALSE(files::ReadWholeFile(u"\\missing", files::kDocumentLimit));
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
}

namespace {

// The permission bits of a file under the root.
mode_t ModeOf(const t7test::TempDeviceRoot& root, const std::string& relativePath) {
  struct stat st;
  EXPECT_EQ(::stat((root.HostFolder() + "/" + relativePath).c_str(), &st), 0) << relativePath;
  // st_mode also holds the file's type; the mask leaves the permission, set-id and sticky bits.
  return st.st_mode & 07777;
}

}  // namespace

TEST(WholeFiles, NewFilesTakeTheUmaskAndPrivateOnesAreTheOwnersAlone) {
  t7test::TempDeviceRoot root;
  // The umask belongs to the whole process, so a known one is set here and the old one put back at
  // the end. The checks between are EXPECTs, which do not return early, so the last line is
  // reached even after a failure.
  const mode_t previous = ::umask(022);
  const auto write = [](const char16_t* path, files::Privacy privacy) {
    EXPECT_TRUE(files::WriteWholeFile(path, "x", 1, privacy)) << Utf16ToUtf8(path);
  };
  write(u"\\shared.txt", files::Privacy::kShared);
  EXPECT_EQ(ModeOf(root, "shared.txt"), 0644u) << "0666 less the umask";
  ::chmod((root.HostFolder() + "/shared.txt").c_str(), 0640);
  write(u"\\shared.txt", files::Privacy::kShared);
  EXPECT_EQ(ModeOf(root, "shared.txt"), 0640u) << "a replacement keeps what it replaces";
  write(u"\\list.db", files::Privacy::kPrivate);
  EXPECT_EQ(ModeOf(root, "list.db"), 0600u);
  ::chmod((root.HostFolder() + "/list.db").c_str(), 0666);
  // The file was opened up to 0666 just before, so 0600 here cannot come from keeping the mode of
  // what is replaced, as a shared write does.
  write(u"\\list.db", files::Privacy::kPrivate);
  EXPECT_EQ(ModeOf(root, "list.db"), 0600u) << "a private replacement is private whatever it replaced";

  EXPECT_TRUE(files::File::Open(u"\\opened.txt", files::kWrite, files::kCreateNew));
  EXPECT_EQ(ModeOf(root, "opened.txt"), 0644u);
  EXPECT_TRUE(files::File::Open(u"\\cache", files::kRead | files::kWrite, files::kOpenAlways, files::Privacy::kPrivate));
  EXPECT_EQ(ModeOf(root, "cache"), 0600u);
  ::chmod((root.HostFolder() + "/cache").c_str(), 0644);
  EXPECT_TRUE(files::File::Open(u"\\cache", files::kRead, files::kOpenExisting, files::Privacy::kPrivate));
  EXPECT_EQ(ModeOf(root, "cache"), 0644u) << "only opens that write narrow a file";
  // The same open as the one that made the file. Now that the file exists with mode 0644, opening
  // it private for writing has to narrow it again, so privacy is not only a matter of creation.
  EXPECT_TRUE(files::File::Open(u"\\cache", files::kRead | files::kWrite, files::kOpenAlways, files::Privacy::kPrivate));
  EXPECT_EQ(ModeOf(root, "cache"), 0600u);
  ::umask(previous);
}

TEST(FileAttributes, SizeAndWriteTime) {
  t7test::TempDeviceRoot root;
  root.Write("Windows/a.txt", "12345");
  const std::string host = root.HostFolder() + "/Windows/a.txt";
  // 2000-01-01 00:00:00.5 UTC
  const timespec times[2] = {{946684800, 500000000}, {946684800, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);

  const auto info = files::GetFileInfo(u"\\WINDOWS\\A.TXT");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->attributes, files::kAttributeNormal);
  EXPECT_EQ(info->size, 5u);
  // Write times count steps of 100 nanoseconds from the year 1601, which is 11644473600 seconds
  // before the Unix epoch. (946684800 + 11644473600) seconds make 125911584000000000 steps, and
  // the half second adds 5000000.
  EXPECT_EQ(info->lastWriteTime, 125911584005000000ull);

  EXPECT_EQ(files::GetAttributes(u"\\windows"), files::kAttributeDirectory);
  ASSERT_EQ(::chmod(host.c_str(), 0444), 0);
  EXPECT_EQ(files::GetAttributes(u"\\windows\\a.txt"), files::kAttributeReadOnly);
  // Replacing a file asks the host only for a writable folder, so the read-only mode of the file
  // itself has to be looked at on purpose for this to be refused.
  EXPECT_FALSE(files::WriteWholeFile(u"\\windows\\a.txt", "x", 1));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);

  // A missing last component gives kFileNotFound, and a missing folder above it kPathNotFound, as
  // the check of \nowhere shows.
  EXPECT_EQ(files::GetAttributes(u"\\windows\\b.txt"), files::kInvalidAttributes);
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
  EXPECT_FALSE(files::Exists(u"\\nowhere\\b.txt"));
  EXPECT_EQ(files::LastError(), files::kPathNotFound);
  EXPECT_TRUE(files::Exists(u"\\Windows\\A.txt"));
}

TEST(FileSystem, FoldersAndDeletion) {
  t7test::TempDeviceRoot root;
  root.Write("Data/file.txt", "x");
  EXPECT_TRUE(files::CreateDirectory(u"\\data\\sub"));
  EXPECT_TRUE(std::filesystem::is_directory(root.HostFolder() + "/Data/sub"));
  // The folder exists as "sub"; another case of the same name must not make a second one beside
  // it.
  EXPECT_FALSE(files::CreateDirectory(u"\\DATA\\SUB"));
  EXPECT_EQ(files::LastError(), files::kAlreadyExists);
  EXPECT_FALSE(files::CreateDirectory(u"\\x\\y"));
  EXPECT_EQ(files::LastError(), files::kPathNotFound);

  EXPECT_TRUE(files::CreateDirectories(u"\\data\\a\\b\\c\\"));
  EXPECT_TRUE(std::filesystem::is_directory(root.HostFolder() + "/Data/a/b/c"));
  // Folders already there are a success here, unlike with CreateDirectory. Only a file in the way
  // fails: with kAlreadyExists when it is the last component, and with kPathNotFound when more is
  // to be made below it.
  EXPECT_TRUE(files::CreateDirectories(u"\\data\\a\\b"));
  EXPECT_FALSE(files::CreateDirectories(u"\\data\\file.txt"));
  EXPECT_EQ(files::LastError(), files::kAlreadyExists);
  EXPECT_FALSE(files::CreateDirectories(u"\\data\\file.txt\\below"));
  EXPECT_EQ(files::LastError(), files::kPathNotFound);

  EXPECT_FALSE(files::RemoveDirectory(u"\\data\\a"));
  EXPECT_EQ(files::LastError(), files::kDirNotEmpty);
  EXPECT_TRUE(files::RemoveDirectory(u"\\data\\A\\B\\C"));
  // The root still holds Data, yet the error is not kDirNotEmpty: the root is refused as such, not
  // because something is in it.
  EXPECT_FALSE(files::RemoveDirectory(u"\\"));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(root.HostFolder()));

  // The folder is empty, and DeleteFile still refuses it; folders go through RemoveDirectory.
  EXPECT_FALSE(files::DeleteFile(u"\\data\\sub"));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  EXPECT_TRUE(files::DeleteFile(u"\\DATA\\FILE.TXT"));
  EXPECT_FALSE(files::DeleteFile(u"\\data\\file.txt"));
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
}

TEST(FileSystem, MoveAndCopy) {
  t7test::TempDeviceRoot root;
  root.Write("a.txt", "alpha");
  root.Write("b.txt", "beta");
  root.Write("Dir/keep", "");

  EXPECT_FALSE(files::MoveFile(u"\\a.txt", u"\\B.TXT"));
  EXPECT_EQ(files::LastError(), files::kAlreadyExists);
  // The target, looked up without regard to case, is the source itself. That must not count as a
  // file already there, or a change of case would be impossible.
  EXPECT_TRUE(files::MoveFile(u"\\a.txt", u"\\A.txt"));  // a change of case alone
  EXPECT_EQ(root.Read("A.txt"), "alpha");
  EXPECT_FALSE(std::filesystem::exists(root.HostFolder() + "/a.txt"));
  // The file is called A.txt by now; the lookup still finds it under \a.txt.
  EXPECT_TRUE(files::MoveFile(u"\\a.txt", u"\\dir\\moved.txt"));
  EXPECT_EQ(root.Read("Dir/moved.txt"), "alpha");
  EXPECT_FALSE(files::MoveFile(u"\\a.txt", u"\\c.txt"));
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
  EXPECT_FALSE(files::MoveFile(u"\\b.txt", u"\\nowhere\\b.txt"));
  EXPECT_EQ(files::LastError(), files::kPathNotFound);

  // The last argument says that an existing target is a failure. The code is kFileExists here,
  // while MoveFile reports kAlreadyExists for the same situation.
  EXPECT_FALSE(files::CopyFile(u"\\b.txt", u"\\dir\\MOVED.TXT", true));
  EXPECT_EQ(files::LastError(), files::kFileExists);
  EXPECT_EQ(root.Read("Dir/moved.txt"), "alpha");
  ASSERT_TRUE(files::CopyFile(u"\\b.txt", u"\\dir\\MOVED.TXT", false));
  EXPECT_EQ(root.Read("Dir/moved.txt"), "beta");
  ASSERT_TRUE(files::CopyFile(u"\\b.txt", u"\\dir\\copy.txt", true));
  EXPECT_EQ(root.Read("Dir/copy.txt"), "beta");
  // The copy carries the source's write time, not the time at which it was made.
  EXPECT_EQ(files::GetFileInfo(u"\\dir\\copy.txt")->lastWriteTime, files::GetFileInfo(u"\\b.txt")->lastWriteTime);

  // A copy onto the source itself must not truncate it.
  EXPECT_FALSE(files::CopyFile(u"\\b.txt", u"\\B.TXT", false));
  EXPECT_EQ(files::LastError(), files::kSharingViolation);
  EXPECT_EQ(root.Read("b.txt"), "beta");
  EXPECT_FALSE(files::CopyFile(u"\\missing", u"\\c.txt", false));
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
}

TEST(FileSystem, ListsByPatternWithoutRegardToCase) {
  t7test::TempDeviceRoot root;
  for (const char* name : {"Tahoma.ttf", "tahomabd.TTF", "readme", "a.b.c"}) root.Write(std::string("fonts/") + name, "");
  // inner.ttf must turn up in none of the lists: a listing does not go down into subfolders,
  // though Sub itself is listed like a file.
  root.Write("fonts/Sub/inner.ttf", "");
  const struct {
    std::u16string pattern;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"*", {u"a.b.c", u"readme", u"Sub", u"Tahoma.ttf", u"tahomabd.TTF"}},
      {u"*.*", {u"a.b.c", u"readme", u"Sub", u"Tahoma.ttf", u"tahomabd.TTF"}},
      {u"*.TTF", {u"Tahoma.ttf", u"tahomabd.TTF"}},
      {u"TAHOMA??.ttf", {u"tahomabd.TTF"}},
      {u"?eadme", {u"readme"}},
      {u"*.*.*", {u"a.b.c"}},
      {u"*a*b*", {u"a.b.c", u"tahomabd.TTF"}},
      {u"x*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(files::ListDirectory(u"\\FONTS", c.pattern), c.names) << Utf16ToUtf8(c.pattern);
  // Left by the last case, x*, which finds nothing in a folder that exists. A missing folder gives
  // an empty list as well, so only the error tells the two apart.
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
  EXPECT_TRUE(files::ListDirectory(u"\\nowhere").empty());
  EXPECT_EQ(files::LastError(), files::kPathNotFound);
}

TEST(FileMappings, SharedWithAForkedChild) {
  t7test::TempDeviceRoot root;
  auto mapping = files::FileMapping::Map(u"\\Cache\\PG_IC_L", 103772, true, files::kDocumentLimit);
  EXPECT_FALSE(mapping);  // the folder is missing
  EXPECT_EQ(files::LastError(), files::kPathNotFound);
  ASSERT_TRUE(files::CreateDirectory(u"\\Cache"));
  // A writable mapping makes a missing file and gives it the size asked for, but as the first
  // attempt showed, it does not make the folder.
  mapping = files::FileMapping::Map(u"\\Cache\\PG_IC_L", 103772, true, files::kDocumentLimit);
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->Size(), 103772u);
  EXPECT_EQ(std::filesystem::file_size(root.HostFolder() + "/Cache/PG_IC_L"), 103772u);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child maps the file on its own and writes at both ends.
    auto own = files::FileMapping::Map(u"\\cache\\pg_ic_l", 0, true, files::kDocumentLimit);
    // A failed GoogleTest check would be recorded only in the child's copy of the process, so the
    // child answers by exit code. _exit also skips destructors, so it does not clean up what the
    // parent is still using.
    if (!own || own->Size() != 103772) ::_exit(1);
    std::memcpy(own->Data(), "from child", 10);
    static_cast<char*>(own->Data())[103771] = 'z';
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code below means something only for a child that ended normally, so this is asserted
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const char* data = static_cast<const char*>(mapping->Data());
  // The parent mapped the file before the fork and has not read it since; it sees the child's
  // bytes because both mappings share the file's pages. Index 103771 is the last byte of the
  // 103772.
  EXPECT_EQ(std::string(data, 10), "from child");
  EXPECT_EQ(data[103771], 'z');
  EXPECT_TRUE(mapping->Flush());

  // A read-only mapping sees the file as it is and can't grow it.
  const auto readOnly = files::FileMapping::Map(u"\\Cache\\PG_IC_L", 0, false, files::kDocumentLimit);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(std::string(static_cast<const char*>(readOnly->Data()), 10), "from child");
  EXPECT_FALSE(files::FileMapping::Map(u"\\Cache\\PG_IC_L", 200000, false, files::kDocumentLimit));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  EXPECT_FALSE(files::FileMapping::Map(u"\\Cache\\PG_IC_R", 0, false, files::kDocumentLimit));
  EXPECT_EQ(files::LastError(), files::kFileNotFound);
  EXPECT_FALSE(files::FileMapping::Map(u"\\Cache\\PG_IC_C", 0, true, files::kDocumentLimit));  // nothing to map
  EXPECT_EQ(files::LastError(), files::kInvalidParameter);
}

TEST(FileMappings, AFileCutShortByAnotherDetachesItsMappingInsteadOfRaisingASignal) {
  t7test::TempDeviceRoot root;
  const std::string host = root.HostFolder() + "/index";
  struct Case {
    bool writable;
    off_t cutTo;
  };
  for (const Case c : {Case{true, 0}, Case{true, 4096}, Case{false, 0}, Case{false, 4096}}) {
    SCOPED_TRACE(std::string(c.writable ? "writable" : "read-only") + ", cut to " + std::to_string(c.cutTo));
    // Three pages of 4096 bytes. The byte at 2 * 4096 is in the third page and so lies past the
    // end after either cut.
    root.Write("index", std::string(3 * 4096, 'i'));
    const auto mapping = files::FileMapping::Map(u"\\index", 0, c.writable, files::kDocumentLimit);
    ASSERT_TRUE(mapping);
    // volatile makes each access a real read of the mapping; without it the compiler could reuse
    // the 'i' it read before the cut.
    auto* bytes = static_cast<volatile char*>(mapping->Data());
    EXPECT_EQ(bytes[2 * 4096], 'i');
    EXPECT_FALSE(mapping->Damaged());
    // The mapping itself is not told of the cut, which goes straight to the host file. The join
    // makes sure the cut is done before the next read.
    std::thread([&] { EXPECT_EQ(::truncate(host.c_str(), c.cutTo), 0); }).join();

    // Past the new end, and from then on everywhere: zeros, and the mapping says it is damaged.
    EXPECT_EQ(bytes[2 * 4096], 0);
    // After the cut to 4096 this byte is still in the file and holds an 'i', yet it reads as zero:
    // once damaged, the mapping is detached as a whole and not page by page.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_TRUE(mapping->Damaged());
    if (c.writable) {
      bytes[0] = 'w';  // goes nowhere
      EXPECT_FALSE(mapping->Flush());
      EXPECT_EQ(files::LastError(), files::kFileInvalid);
    }
    // The file holds just what the cut left, so the 'w' stored above did not reach it.
    EXPECT_EQ(root.Read("index"), std::string(static_cast<size_t>(c.cutTo), 'i'));
  }
}

TEST(DeviceRoot, AFileWithOtherLinksIsNeverWrittenInPlace) {
  t7test::TempDeviceRoot root;
  Outside outside(root.HostFolder());
  const std::string target = outside.Folder() + "/secret.txt";
  const std::string linked = root.HostFolder() + "/linked";
  struct Case {
    const char* what;
    uint32_t access;
    files::Disposition disposition;
    bool opens;  // else refused aloud
  };
  // What decides is whether the old content stays. kCreateAlways and kTruncateExisting throw it
  // away, so the name can be given a new file of its own. The opens that keep the content would
  // write into the file shared with the other name and are refused.
  const Case cases[] = {
      {"read", files::kRead, files::kOpenExisting, true},
      {"written in place", files::kRead | files::kWrite, files::kOpenAlways, false},
      {"written from its start", files::kWrite, files::kOpenExisting, false},
      {"emptied and written", files::kWrite, files::kCreateAlways, true},
      {"cut and written", files::kRead | files::kWrite, files::kTruncateExisting, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A round that writes replaces the linked file and so breaks the link; each round makes it
    // anew. Removing a name that is not there, as in the first round, is no error.
    std::filesystem::remove(linked);
    std::filesystem::create_hard_link(target, linked);
    RefusalLog refusals;
    t7test::CapturedDebugOutput output;
    const auto file = files::File::Open(u"\\linked", c.access, c.disposition);
    ASSERT_EQ(file != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_EQ(files::LastError(), files::kAccessDenied);
      EXPECT_EQ(refusals.Take(), (std::vector<RefusalLog::Entry>{{files::Refusal::kLinked, "\\linked"}}));
      // The count in the message is that of the names of the file: the one outside and the one
      // inside the root.
      EXPECT_TRUE(output.Contains("\\linked\" refused for writing: it has 2 links")) << output.Text();
    } else if (c.access & files::kWrite) {
      uint32_t done = 0;
      EXPECT_TRUE(file->Write("new", 3, &done));
      EXPECT_EQ(root.Read("linked"), "new");
      // One link means that the name now stands for a new file, not for the outside one with its
      // content emptied.
      EXPECT_EQ(std::filesystem::hard_link_count(linked), 1u);
    } else {
      EXPECT_EQ(ReadAll(*file), "secret");
    }
    EXPECT_EQ(root.Read("../" + outside.Name() + "/secret.txt"), "secret");
    const bool replaced = c.opens && (c.access & files::kWrite);
    // The outside file has two names while the link stands and one after the name inside was given
    // a new file.
    EXPECT_EQ(std::filesystem::hard_link_count(target), replaced ? 1u : 2u);
  }
  // A writable mapping is written in place too.
  std::filesystem::remove(linked);
  std::filesystem::create_hard_link(target, linked);
  EXPECT_FALSE(files::FileMapping::Map(u"\\linked", 103772, true, files::kDocumentLimit));
  EXPECT_EQ(files::LastError(), files::kAccessDenied);
  // The mapping asked for 103772 bytes, so letting it through would have grown the outside file;
  // its size is still that of "secret".
  EXPECT_EQ(std::filesystem::file_size(target), 6u);
}

TEST(FileLocks, SharedLocksCoexistAndAnExclusiveOneWaitsForThemAll) {
  t7test::TempDeviceRoot root;
  // Each call opens the file anew, so the three handles hold separate locks although they are in
  // one process.
  const auto open = [] { return files::File::Open(u"\\lock", files::kRead | files::kWrite, files::kOpenAlways); };
  auto first = open(), second = open(), third = open();
  ASSERT_TRUE(first && second && third);
  EXPECT_TRUE(first->Lock(files::File::LockKind::Shared, false));
  EXPECT_TRUE(second->Lock(files::File::LockKind::Shared, false));
  EXPECT_FALSE(third->Lock(files::File::LockKind::Exclusive, false));
  EXPECT_EQ(files::LastError(), files::kLockViolation);
  EXPECT_TRUE(first->Unlock());
  // The second handle still has its shared lock, so the release of the first is not enough.
  EXPECT_FALSE(third->Lock(files::File::LockKind::Exclusive, false));
  // A process that dies holding a lock leaves nothing held.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the file itself and does not use a handle inherited over the fork, so the
    // lock it takes is its own.
    const auto own = files::File::Open(u"\\lock", files::kRead, files::kOpenExisting);
    ::_exit(own && own->Lock(files::File::LockKind::Shared, false) ? 0 : 1);
  }
  int status = 0;
  // The wait ends only after the child is gone, so the exclusive lock below is not tried while the
  // child may still hold its shared one.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  second.reset();  // closing the file drops its lock
  // This succeeds only if both the lock of the closed handle and that of the dead child are gone.
  EXPECT_TRUE(third->Lock(files::File::LockKind::Exclusive, false));
  EXPECT_FALSE(first->Lock(files::File::LockKind::Shared, false));
  // Changed in place to a shared lock, others may share it again.
  EXPECT_TRUE(third->Lock(files::File::LockKind::Shared, false));
  EXPECT_TRUE(first->Lock(files::File::LockKind::Shared, false));
}

TEST(ModulePaths, ReportedUnderWindows) {
  EXPECT_EQ(files::ExecutablePath(), u"\\windows\\platform_tests");
  // The address of a function in the library finds the library, and only its file name is used:
  // its folder on the host does not appear.
  EXPECT_EQ(files::ModulePath(reinterpret_cast<const void*>(&files::CanonicalPath)), u"\\windows\\libplatform.so");
  // A static lies in the program's own image, so its address leads to the program. The local
  // further down is on the stack, which belongs to no module, and gives an empty path, as a null
  // address does.
  static int inProgram = 0;
  EXPECT_EQ(files::ModulePath(&inProgram), u"\\windows\\platform_tests");
  int onStack = 0;
  EXPECT_EQ(files::ModulePath(&onStack), u"");
  EXPECT_EQ(files::ModulePath(nullptr), u"");
}

TEST(DeviceRoot, LinksAreFollowedOnlyWhileTheyStayInsideTheRoot) {
  t7test::TempDeviceRoot root;
  const Outside outside(root.HostFolder());
  const std::string rootName = std::filesystem::path(root.HostFolder()).filename().string();
  root.Write("Sub/File.txt", "inside");
  const auto link = [&](const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(target, root.HostFolder() + "/" + name);
  };
  link("Sub/File.txt", "in");
  link(root.HostFolder() + "/Sub/File.txt", "absolute_in");
  link("Sub", "folder_in");
  // This link steps out of the root by ".." and comes back in through the root's own name. It is
  // allowed, because where it ends is what counts.
  link("../" + rootName + "/Sub/File.txt", "back_in");
  link("..", "Sub/up");
  link(outside.Folder() + "/secret.txt", "absolute_out");
  link("../" + outside.Name() + "/secret.txt", "relative_out");
  link(outside.Folder(), "folder_out");
  // Seen from Sub, one ".." is the root itself and still inside, while two reach the folder that
  // holds the root, from where the outside folder could be named.
  link("../..", "Sub/up_out");
  link("/dev/zero", "zero");
  // A link to itself has to end in an error and not be followed for ever.
  link("loop", "loop");

  // A link that leads out is answered with kFileNotFound, as if nothing were there; the reason
  // goes to the refusal report and the debug output. The loop gets kInvalidParameter instead,
  // since it leads nowhere at all.
  const struct {
    std::u16string path;
    const char* content;  // null: not opened
    long error;
  } cases[] = {
      {u"\\in", "inside", 0},
      {u"\\ABSOLUTE_IN", "inside", 0},
      {u"\\folder_in\\file.txt", "inside", 0},
      {u"\\back_in", "inside", 0},
      {u"\\sub\\up\\sub\\file.txt", "inside", 0},
      {u"\\absolute_out", nullptr, files::kFileNotFound},
      {u"\\relative_out", nullptr, files::kFileNotFound},
      {u"\\folder_out\\secret.txt", nullptr, files::kFileNotFound},
      {u"\\sub\\up_out\\" + platform::Utf8ToUtf16(outside.Name()) + u"\\secret.txt", nullptr, files::kFileNotFound},
      {u"\\zero", nullptr, files::kFileNotFound},
      {u"\\loop", nullptr, files::kInvalidParameter},
  };
  RefusalLog refusals;
  t7test::CapturedDebugOutput output;
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path));
    const auto file = files::File::Open(c.path, files::kRead, files::kOpenExisting);
    ASSERT_EQ(file != nullptr, c.content != nullptr);
    if (file) {
      EXPECT_EQ(ReadAll(*file), c.content);
    } else {
      EXPECT_EQ(files::LastError(), c.error);
    }
    // Reading a file whole has to follow the same rule as opening it, so the two must agree for
    // each path.
    EXPECT_EQ(files::ReadWholeFile(c.path, files::kDocumentLimit).has_value(), c.content != nullptr);
  }
  const std::vector<RefusalLog::Entry> reported = refusals.Take();
  ASSERT_FALSE(reported.empty());
  // Only the first report is compared, that of the first outward link in the table; how many
  // reports the calls make together is left open.
  EXPECT_EQ(reported.front(), RefusalLog::Entry(files::Refusal::kLinkOutOfRoot, "\\absolute_out"));
  EXPECT_TRUE(output.Contains("\"\\folder_out\" is a link out of the device root (to " + outside.Folder() + ")"))
      << output.Text();

  // Nothing outside is written, made, moved or read through a link either; what names the link
  // itself (its removal, its replacement) acts on the link.
  EXPECT_FALSE(files::File::Open(u"\\folder_out\\new.txt", files::kWrite, files::kCreateAlways));
  EXPECT_FALSE(files::File::Open(u"\\absolute_out", files::kWrite, files::kOpenExisting));
  EXPECT_FALSE(files::WriteWholeFile(u"\\folder_out\\new.txt", "x", 1));
  EXPECT_FALSE(files::CreateDirectories(u"\\folder_out\\made\\here"));
  EXPECT_FALSE(files::MoveFile(u"\\folder_out\\secret.txt", u"\\taken.txt"));
  EXPECT_FALSE(files::CopyFile(u"\\absolute_out", u"\\copied.txt", false));
  EXPECT_FALSE(files::GetFileInfo(u"\\absolute_out"));
  EXPECT_TRUE(files::ListDirectory(u"\\folder_out").empty());
  EXPECT_EQ(files::LastError(), files::kPathNotFound);
  EXPECT_FALSE(files::ConfinedHostPath(u"\\relative_out"));
  // The path returned has its links resolved and its names in the case found on disk: folder_in
  // has become Sub.
  EXPECT_EQ(files::ConfinedHostPath(u"\\folder_in\\file.txt"), root.HostFolder() + "/Sub/File.txt");
  EXPECT_TRUE(files::DeleteFile(u"\\relative_out"));
  // absolute_out is the last component here, so the write replaces the link with a regular file.
  // With folder_out above, the link was on the way to the file and the write was refused.
  EXPECT_TRUE(files::WriteWholeFile(u"\\absolute_out", "replaced", 8));
  EXPECT_EQ(root.Read("absolute_out"), "replaced");
  EXPECT_EQ(std::filesystem::directory_iterator(outside.Folder())->path().filename(), "secret.txt");
  std::ifstream secret(outside.Folder() + "/secret.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
}

TEST(DeviceRoot, OnlyRegularFilesAreOpenedAndNothingWaitsOnAFifo) {
  t7test::TempDeviceRoot root;
  // Opening a FIFO normally waits until the other end is opened too. Nobody does that here, so an
  // open that waited would hang the test and not fail it.
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/pipe.lua").c_str(), 0600), 0);
  RefusalLog refusals;
  t7test::CapturedDebugOutput output;
  for (const uint32_t access : {uint32_t{files::kRead}, uint32_t{files::kWrite}, files::kRead | files::kWrite}) {
    EXPECT_FALSE(files::File::Open(u"\\pipe.lua", access, files::kOpenExisting));
    EXPECT_EQ(files::LastError(), files::kBadFileType);
  }
  EXPECT_FALSE(files::ReadWholeFile(u"\\PIPE.LUA", files::kDocumentLimit));
  EXPECT_FALSE(files::FileMapping::Map(u"\\pipe.lua", 0, false, files::kFontLimit));
  // The first report comes from the first open in the loop, before \PIPE.LUA was tried.
  EXPECT_EQ(refusals.Take().front(), RefusalLog::Entry(files::Refusal::kNotRegular, "\\pipe.lua"));
  EXPECT_TRUE(output.Contains("\"\\pipe.lua\" refused: it is a FIFO, not a regular file")) << output.Text();
  // A device file inside the root is no file either (where this test may make one).
  if (::mknod((root.HostFolder() + "/zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
    EXPECT_FALSE(files::File::Open(u"\\zero", files::kRead, files::kOpenExisting));
    EXPECT_EQ(files::LastError(), files::kBadFileType);
  }
  // A whole-file write replaces what is there without opening it.
  EXPECT_TRUE(files::WriteWholeFile(u"\\pipe.lua", "x", 1));
  EXPECT_EQ(root.Read("pipe.lua"), "x");
}

TEST(DeviceRoot, WholeReadsStopAtTheirCap) {
  t7test::TempDeviceRoot root;
  root.Write("eleven", "eleven byte");
  RefusalLog refusals;
  // The limit is inclusive: the 11 bytes pass a limit of 11 and not one of 10. A limit of 0 is a
  // limit like the others and does not mean "no limit".
  const struct {
    uint64_t limit;
    bool read;
  } cases[] = {{10, false}, {11, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // The cap holds alike for the three ways to take in a file whole: opening it to read, reading
    // it at once and mapping it.
    EXPECT_EQ(files::File::OpenToRead(u"\\eleven", c.limit) != nullptr, c.read);
    const auto whole = files::ReadWholeFile(u"\\eleven", c.limit);
    EXPECT_EQ(whole.has_value(), c.read);
    if (!c.read) {
      EXPECT_EQ(files::LastError(), files::kFileTooLarge);
    }
    EXPECT_EQ(files::FileMapping::Map(u"\\eleven", 0, false, c.limit) != nullptr, c.read);
  }
  EXPECT_EQ(refusals.Take().front(), RefusalLog::Entry(files::Refusal::kTooLarge, "\\eleven"));

  // A file that grows while it is read is read no further than the cap.
  const auto file = files::File::OpenToRead(u"\\eleven", 16);
  ASSERT_TRUE(file);
  std::ofstream(root.HostFolder() + "/eleven", std::ios::app) << "and then some";
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(file->ReadToEnd(bytes, 16));
  EXPECT_EQ(files::LastError(), files::kFileTooLarge);
  EXPECT_TRUE(bytes.empty());
}

TEST(DeviceRoot, AWritableMappingOnAFullDiskFailsInsteadOfFaulting) {
  // The lambda runs in a child process, so the device root it sets does not touch this one and a
  // fatal signal ends only the child. Its return value becomes the exit code: 0 for the refusal
  // with kDiskFull, 1 for a mapping that was granted and survived the writing, 2 for another error
  // and 3 when the file could not be prepared.
  const t7test::ChildOutcome outcome = t7test::OnFullFileSystem([](const std::string& folder) {
    files::SetDeviceRoot(folder);
    // Sized without room behind it, as a file another program made with ftruncate.
    const int fd = ::open((folder + "/index").c_str(), O_RDWR | O_CREAT, 0600);
    // ftruncate gives the file its length without claiming disk blocks for it. Storing into such a
    // page on a full disk raises SIGBUS, so Map has to make sure of the room while it can still
    // return an error.
    if (fd < 0 || ::ftruncate(fd, 256 * 1024) != 0) return 3;
    ::close(fd);
    const auto mapping = files::FileMapping::Map(u"\\index", 256 * 1024, true, files::kDocumentLimit);
    if (!mapping) return files::LastError() == files::kDiskFull ? 0 : 2;
    // Reached only if the mapping was granted; writing all of it touches each page, so room that
    // is not there shows as a signal.
    std::memset(mapping->Data(), 1, mapping->Size());
    return 1;
  });
  // The full file system cannot be set up everywhere; the outcome then says why and the test is
  // skipped, not failed.
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  EXPECT_EQ(outcome.signal, 0) << "the child died of a signal";
  EXPECT_EQ(outcome.exitCode, 0);
}
