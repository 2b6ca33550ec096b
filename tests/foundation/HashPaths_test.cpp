// Tests of hashed flat names: the name's form, and the redirect of read-opens under a temporary
// device root (flat file present or absent, write-opens and paths outside "\windows\" left alone).
#include "tessel7/foundation/HashPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/NameHash.h"

namespace files = platform::files;

namespace {

// The zero padding to eight digits keeps every flat name the same length for a given suffix, which
// the length and substr checks below rely on.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// A failed open gives "<missing>", so an absent file can't be mistaken for an empty one. The
// result is cut to the bytes actually read.
std::string ReadAll(std::u16string_view path) {
  auto file = files::File::Open(path, files::kRead, files::kOpenExisting);
  if (!file) return "<missing>";
  std::string content(static_cast<size_t>(file->Size()), '\0');
  uint32_t done = 0;
  file->Read(content.data(), static_cast<uint32_t>(content.size()), &done);
  return content.substr(0, done);
}

// The redirect belongs to the file layer and outlives a test object, so TearDown clears it;
// otherwise later tests in the process would still have their read-opens redirected.
class HashPaths : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(tessel7InitializeHashPaths(u"sfx"), 1); }
  void TearDown() override { files::SetReadRedirect({}); }

  t7test::TempDeviceRoot root;
  // Host form of the flat name, relative to the device root. The hash is taken over the
  // lower-cased path because NameHash itself does not fold case.
  const std::string flatFoo = "windows/" + Hex(NameHash(u"\\windows\\foo.png")) + "_sfx";
};

}  // namespace

TEST_F(HashPaths, FlatNameIsTheHashOfTheLowerCasedCanonicalPath) {
  std::u16string flat;
  ASSERT_EQ(MakeHashedPath(flat, u"\\Windows\\Foo.png"), kHashPathOk);
  EXPECT_EQ(platform::Utf16ToUtf8(flat), "\\windows\\" + Hex(NameHash(u"\\windows\\foo.png")) + "_sfx");
  std::u16string same;
  // The ".." and the different case must be resolved before hashing, or one file would have
  // several flat names.
  ASSERT_EQ(MakeHashedPath(same, u"\\WINDOWS\\sub\\..\\foo.PNG"), kHashPathOk);
  EXPECT_EQ(same, flat);
  // Whatever folders the path had, the flat name lies directly in \windows\.
  ASSERT_EQ(MakeHashedPath(flat, u"\\windows\\a\\b.txt"), kHashPathOk);
  EXPECT_EQ(platform::Utf16ToUtf8(flat), "\\windows\\" + Hex(NameHash(u"\\windows\\a\\b.txt")) + "_sfx");

  // Each refusal below must leave the output string as it was. "\windowsx\" shows that the folder
  // is matched with its closing separator, and the last path is 9 + 251 = 260 units long.
  std::u16string untouched = u"keep";
  EXPECT_EQ(MakeHashedPath(untouched, u"\\My Documents\\a.txt"), kHashPathNotUnderWindows);
  EXPECT_EQ(MakeHashedPath(untouched, u"\\windowsx\\a.txt"), kHashPathNotUnderWindows);
  EXPECT_EQ(MakeHashedPath(untouched, nullptr), kHashPathInvalidArgument);
  EXPECT_EQ(MakeHashedPath(untouched, (u"\\windows\\" + std::u16string(251, u'x')).c_str()), kHashPathTooLong);
  EXPECT_EQ(untouched, u"keep");
}

TEST_F(HashPaths, SuffixUpTo250UnitsGrowsTheName) {
  const std::u16string longest(250, u's');
  EXPECT_EQ(tessel7InitializeHashPaths(longest.c_str()), 1);
  std::u16string flat;
  ASSERT_EQ(MakeHashedPath(flat, u"\\windows\\foo.png"), kHashPathOk);
  // That is "\windows\", eight hash digits, the underscore and the suffix, 268 units in all, so
  // the suffix starts at index 18.
  EXPECT_EQ(flat.size(), 9u + 8u + 1u + 250u);
  EXPECT_EQ(flat.substr(18), longest);

  EXPECT_EQ(tessel7InitializeHashPaths(std::u16string(251, u't').c_str()), 0);
  EXPECT_EQ(tessel7InitializeHashPaths(nullptr), 0);
  ASSERT_EQ(MakeHashedPath(flat, u"\\windows\\foo.png"), kHashPathOk);
  EXPECT_EQ(flat.substr(18), longest);  // a refused suffix changes nothing

  // The module form keeps the suffix already set.
  ASSERT_EQ(tessel7InitializeHashPaths(u"abc"), 1);
  // The module's file name does not become the suffix; index 17 below is the underscore, followed
  // by the suffix set before.
  EXPECT_EQ(tessel7InitializeHashPathsForDLL(u"Latchview_lua.dll"), 1);
  EXPECT_EQ(tessel7InitializeHashPathsForDLL(nullptr), 0);
  ASSERT_EQ(MakeHashedPath(flat, u"\\windows\\foo.png"), kHashPathOk);
  EXPECT_EQ(flat.substr(17), u"_abc");
}

TEST_F(HashPaths, ReadOpensTryTheFlatFileFirst) {
  root.Write("windows/Foo.png", "real");
  EXPECT_EQ(ReadAll(u"\\Windows\\Foo.png"), "real");  // no flat file: the path itself
  root.Write(flatFoo, "flat");
  EXPECT_EQ(ReadAll(u"\\Windows\\Foo.png"), "flat");
  // Forward slashes and another case lead to the same hash, so the same flat file is found.
  EXPECT_EQ(ReadAll(u"/windows/foo.PNG"), "flat");

  // The real file is still reachable without the redirect.
  auto real = CreateFileNoHash(u"\\Windows\\Foo.png", files::kRead, files::kOpenExisting);
  ASSERT_TRUE(real);
  // The buffer has no terminator, so the string is built from the count read.
  char text[4];
  uint32_t done = 0;
  ASSERT_TRUE(real->Read(text, 4, &done));
  EXPECT_EQ(std::string(text, done), "real");
}

TEST_F(HashPaths, WritesAndPathsOutsideWindowsAreNotRedirected) {
  root.Write("windows/Foo.png", "real");
  root.Write(flatFoo, "flat");
  {
    // This open would cut the flat file to nothing if it were redirected, so both files are
    // checked afterwards.
    auto out = files::File::Open(u"\\Windows\\Foo.png", files::kWrite, files::kCreateAlways);
    ASSERT_TRUE(out);
    uint32_t done = 0;
    ASSERT_TRUE(out->Write("new!", 4, &done));
  }
  EXPECT_EQ(root.Read("windows/Foo.png"), "new!");
  EXPECT_EQ(root.Read(flatFoo), "flat");

  root.Write("My Documents/a.txt", "mine");
  // This decoy lies exactly where a redirect that skipped the folder check would look, so reading
  // "mine" shows that the check is made.
  root.Write("windows/" + Hex(NameHash(u"\\my documents\\a.txt")) + "_sfx", "flat");
  EXPECT_EQ(ReadAll(u"\\My Documents\\a.txt"), "mine");
}
