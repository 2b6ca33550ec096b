// Tests of the path helpers: splitting, folders, combining against a base file, and making the
// folders of a file under a temporary device root.
#include "tessel7/foundation/PathHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/TempDeviceRoot.h"

using Bstrlib::BString;

namespace {

std::u16string Text(const BString& s) { return std::u16string(s.View()); }

}  // namespace

// The directory keeps its closing separator and the extension loses its dot. Only the last dot
// after the last separator splits the name: "a.b.c" gives "a.b" and "c", while the dot in
// "\dir.x\file" belongs to the folder.
TEST(PathHelpers, SplitPath) {
  struct Case {
    std::u16string path, drive, directory, name, extension;
  } cases[] = {
      {u"\\Windows\\foo.t7", u"", u"\\Windows\\", u"foo", u"t7"},
      {u"a.b.c", u"", u"", u"a.b", u"c"},
      {u"\\dir.x\\file", u"", u"\\dir.x\\", u"file", u""},
      {u".profile", u"", u"", u"", u"profile"},
      {u"D:file.txt", u"D:", u"", u"file", u"txt"},
      {u"C:/a/b/name", u"C:", u"/a/b/", u"name", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    char16_t drive[kSplitDriveUnits], directory[kSplitPartUnits], name[kSplitPartUnits], extension[kSplitPartUnits];
    EXPECT_TRUE(SplitPath(c.path.c_str(), drive, directory, name, extension));
    EXPECT_EQ(std::u16string(drive), c.drive);
    EXPECT_EQ(std::u16string(directory), c.directory);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(extension), c.extension);
  }
  // Without a drive buffer the drive stays at the front of the rest.
  char16_t name[kSplitPartUnits];
  // The name comes out as "D", not "n", so a caller whose path may have a drive has to pass a
  // drive buffer to get the file's name.
  EXPECT_TRUE(SplitPath(u"D:\\x\\n.e", nullptr, nullptr, name, nullptr));
  EXPECT_EQ(std::u16string(name), u"D");
}

TEST(PathHelpers, SplitPathRefusesPartsLongerThanItsBuffers) {
  // A part may have up to 255 units, and this name has 256. The buffers start as "x" so that the
  // checks can tell a cleared buffer from an untouched one.
  const std::u16string longName = u"\\windows\\" + std::u16string(256, u'n') + u".png";
  char16_t directory[kSplitPartUnits] = u"x", name[kSplitPartUnits] = u"x", extension[kSplitPartUnits] = u"x";
  EXPECT_FALSE(SplitPath(longName.c_str(), nullptr, directory, name, extension));
  EXPECT_EQ(std::u16string(directory), u"");
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_EQ(std::u16string(extension), u"");
  // A long part whose buffer is not asked for does not matter.
  EXPECT_TRUE(SplitPath(longName.c_str(), nullptr, directory, nullptr, extension));
  EXPECT_EQ(std::u16string(extension), u"png");
  // The longest name that still fits, one unit shorter than the refused one.
  const std::u16string exact = std::u16string(255, u'n');
  EXPECT_TRUE(SplitPath(exact.c_str(), nullptr, nullptr, name, nullptr));
  EXPECT_EQ(std::u16string(name), exact);
  BString folder(u"unchanged");
  // The folder part here is 302 units long. Unlike SplitPath, which empties its buffers on
  // failure, RemoveFileSpec leaves the caller's string alone.
  EXPECT_FALSE(RemoveFileSpec((u"\\" + std::u16string(300, u'd') + u"\\a").c_str(), folder));
  EXPECT_EQ(Text(folder), u"unchanged");
}

TEST(PathHelpers, FoldersAndCombining) {
  BString folder;
  EXPECT_TRUE(RemoveFileSpec(u"\\Windows\\a.t7", folder));
  EXPECT_EQ(Text(folder), u"\\Windows\\");
  // A bare file name is a success with an empty folder, and it must overwrite the folder left by
  // the call before.
  EXPECT_TRUE(RemoveFileSpec(u"a.t7", folder));
  EXPECT_EQ(Text(folder), u"");
  EXPECT_FALSE(RemoveFileSpec(nullptr, folder));
  EXPECT_EQ(Text(GetPathFolder(u"D:\\x\\y.z")), u"D:\\x\\");
  EXPECT_EQ(GetPathFolder(nullptr).length(), 0);

  // A relative path is put after the base file's folder, with a leading ".\" and the separators
  // after it dropped. A path that starts with a separator or a drive is returned unchanged, and an
  // empty one gives the folder alone.
  struct Case {
    std::u16string path, expected;
  } cases[] = {
      {u"img\\a.png", u"\\Windows\\img\\a.png"},
      {u".\\a.png", u"\\Windows\\a.png"},
      {u".\\//a.png", u"\\Windows\\a.png"},
      {u"\\a.png", u"\\a.png"},
      {u"//a.png", u"//a.png"},
      {u"D:a.png", u"D:a.png"},
      {u"", u"\\Windows\\"},
  };
  for (const auto& c : cases) {
    BString result;
    CombinePath(u"\\Windows\\scene.t7", c.path.c_str(), result);
    EXPECT_EQ(Text(result), c.expected) << std::string(c.path.begin(), c.path.end());
  }
  BString result;
  // The base has no backslash, so it counts as having no folder and the path stands alone.
  CombinePath(u"scene/x.t7", u"a.png", result);  // only '\' cuts the base
  EXPECT_EQ(Text(result), u"a.png");
}

TEST(PathHelpers, ResolveFilePathPutsTheProgramFolderFirst) {
  // The string is both input and result: the relative path goes in and the full one replaces it.
  BString path(u"data\\x.t7");
  ASSERT_TRUE(ResolveFilePath(path));
  EXPECT_EQ(Text(path), u"\\windows\\data\\x.t7");
}

TEST(PathHelpers, CreateDirectoryRecursive) {
  t7test::TempDeviceRoot root;
  const std::filesystem::path host(root.HostFolder());
  // The last part is taken as the file's name, so folders are made only down to "c".
  EXPECT_TRUE(CreateDirectoryRecursive(u"\\a\\b\\c\\file.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(host / "a/b/c"));
  EXPECT_TRUE(CreateDirectoryRecursive(u"\\a\\b\\c\\other.txt"));  // already there
  EXPECT_FALSE(CreateDirectoryRecursive(nullptr));
  // A plain file already has the name a folder would need, so the folders cannot be made.
  root.Write("blocked", "a file in the way");
  EXPECT_FALSE(CreateDirectoryRecursive(u"\\blocked\\x\\file.txt"));  // reported, not hidden

  // The second argument is a root that must already exist; "a/b" was made above. It matches in
  // spite of its different case and doubled closing separator, and the new folders "d" and "e" go
  // below it.
  EXPECT_TRUE(CreateDirectoryRecursive(BString(u"\\A\\B\\d\\e\\f.txt"), BString(u"\\a\\b\\\\")));
  EXPECT_TRUE(std::filesystem::is_directory(host / "a/b/d/e"));
  EXPECT_FALSE(CreateDirectoryRecursive(BString(u"\\q\\r\\f.txt"), BString(u"\\a")));  // not a prefix
  // Here the root is a proper prefix, but it is not on the device and the call does not make it.
  EXPECT_FALSE(CreateDirectoryRecursive(BString(u"\\n\\o\\f.txt"), BString(u"\\n")));  // root missing
  EXPECT_FALSE(CreateDirectoryRecursive(BString(u"f.txt"), BString(u"")));              // no folder
  EXPECT_FALSE(CreateDirectoryRecursive(BString(u"\\blocked\\y\\f.txt"), BString(u"")));
  // With an empty root, the folders are made from the top of the device.
  EXPECT_TRUE(CreateDirectoryRecursive(BString(u"\\g\\h\\f.txt"), BString(u"")));
  EXPECT_TRUE(std::filesystem::is_directory(host / "g/h"));
}
