// Tests of loading script files: the accepted form (UTF-16 text with non-ASCII characters) and the
// refused ones (a precompiled chunk among them), compile errors, and the chunk cache by path with its
// size limit. The cache lives for the process, so every test uses file names of its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "PooledState.h"
#include "support/CapturedTrace.h"
#include "support/TempDeviceRoot.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/script/LuaLoadFile.h"

namespace {

using t7test::Utf16File;

// Bytecode of `source` as the runtime writes it, behind the precompiled signature.
std::string PrecompiledFile(lua_State* L, const std::string& source) {
  std::string bytes("\x1B\0L\0u\0a\0", 8);
  if (luaL_loadbuffer(L, source.data(), source.size(), "=chunk") != 0) return "";
  lua_dump(
      L,
      [](lua_State*, const void* data, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
      },
      &bytes);
  lua_pop(L, 1);
  return bytes;
}

struct LoadFile : ::testing::Test {
  // Loads and runs a file; its one result as a string, or "failed".
  std::string Result(const char16_t* path) {
    if (!LuaLoadFile(L, path)) return "failed";
    if (lua_pcall(L, 0, 1, 0) != 0) return lua_tostring(L, -1);
    std::string result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(none)";
    lua_pop(L, 1);
    return result;
  }

  t7test::TempDeviceRoot root;
  scripttest::PooledState L;
  t7test::CapturedTrace trace;
};

TEST_F(LoadFile, Utf16TextWithNonAsciiCharacters) {
  root.Write("scripts/greek.lua", Utf16File(u"local s = '\u03B1\u03B2\u03B3 \U0001F600'\nreturn s"));
  EXPECT_EQ(Result(u"\\scripts\\greek.lua"), "\u03B1\u03B2\u03B3 \U0001F600");
  root.Write("scripts/markonly.lua", "\xFF\xFE");
  EXPECT_EQ(Result(u"\\scripts\\markonly.lua"), "(none)");  // an empty chunk
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(LoadFile, FilesOfAnotherFormAreRefused) {
  const struct {
    const char* file;
    std::string bytes;
  } refused[] = {
      {"scripts/plain.lua", "return 1"},
      {"scripts/bigendian.lua", std::string("\xFE\xFF\0r", 4)},
      {"scripts/utf8mark.lua", "\xEF\xBB\xBFreturn 1"},
  };
  for (const auto& r : refused) {
    root.Write(r.file, r.bytes);
    trace.Clear();
    const std::u16string path = u"\\" + platform::Utf8ToUtf16(r.file);
    EXPECT_FALSE(LuaLoadFile(L, path.c_str())) << r.file;
    EXPECT_EQ(trace.Text(), "External Lua file \"" + platform::Utf16ToUtf8(path) + "\" is not a valid unicode file type\n");
  }
  // A precompiled chunk behind its signature is handed to the runtime, which loads text only.
  root.Write("scripts/compiled.luac", PrecompiledFile(L, "return 'compiled ' .. 6 * 7"));
  trace.Clear();
  EXPECT_FALSE(LuaLoadFile(L, u"\\scripts\\compiled.luac"));
  EXPECT_EQ(trace.Text(), "Lua Compile Error: \\scripts\\compiled.luac: precompiled chunks are not loaded (scripts "
                          "load as text only)\n");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LoadFile, MissingEmptyLongAndBrokenFiles) {
  EXPECT_FALSE(LuaLoadFile(L, u"\\scripts\\missing.lua"));
  EXPECT_EQ(trace.Text(), "External Lua file \"\\scripts\\missing.lua\" not found\n");
  trace.Clear();
  root.Write("scripts/empty.lua", "");
  EXPECT_FALSE(LuaLoadFile(L, u"\\scripts\\empty.lua"));
  EXPECT_TRUE(trace.Lines().empty());
  const std::u16string longPath = u"\\" + std::u16string(259, u'a');
  EXPECT_FALSE(LuaLoadFile(L, longPath.c_str()));
  root.Write("scripts/broken.lua", Utf16File(u"return +"));
  trace.Clear();
  EXPECT_FALSE(LuaLoadFile(L, u"\\scripts\\broken.lua"));
  EXPECT_EQ(trace.Text().rfind("Lua Compile Error: \\scripts\\broken.lua:1: ", 0), 0u) << trace.Text();
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LoadFile, TheCacheIsKeyedByTheWholePathWithoutRegardToCase) {
  root.Write("scripts/cached.lua", Utf16File(u"return 'first'"));
  EXPECT_EQ(Result(u"\\scripts\\cached.lua"), "first");
  root.Write("scripts/cached.lua", Utf16File(u"return 'second'"));
  EXPECT_EQ(Result(u"\\SCRIPTS\\Cached.LUA"), "first");  // served from the cache

  // Two paths of one name hash stay apart.
  ASSERT_EQ(NameHash(u"\\SCRIPTS\\S1Q.LUA"), NameHash(u"\\SCRIPTS\\S20.LUA"));
  root.Write("scripts/s1q.lua", Utf16File(u"return 's1q'"));
  root.Write("scripts/s20.lua", Utf16File(u"return 's20'"));
  EXPECT_EQ(Result(u"\\scripts\\s1q.lua"), "s1q");
  EXPECT_EQ(Result(u"\\scripts\\s20.lua"), "s20");
}

TEST_F(LoadFile, TheCacheDropsTheOldestEntriesPastItsLimit) {
  // A script of about `bytes` bytes that returns `value`.
  const auto sized = [](const std::string& value, size_t bytes) {
    std::u16string text = u"return '" + platform::Utf8ToUtf16(value) + u"'\n--";
    text.append(bytes / 2 - text.size() - 1, u'x');
    return Utf16File(text);
  };
  // Files over the limit push out what other tests cached, ten entries at each addition.
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "big/flush" + std::to_string(i) + ".lua";
    root.Write(name, sized("f", 2 * 1024 * 1024));
    EXPECT_EQ(Result((u"\\" + platform::Utf8ToUtf16(name)).c_str()), "f");
  }
  root.Write("big/a.lua", sized("a1", 700 * 1024));
  root.Write("big/b.lua", sized("b1", 700 * 1024));
  root.Write("big/c.lua", sized("c1", 200 * 1024));
  EXPECT_EQ(Result(u"\\big\\a.lua"), "a1");
  EXPECT_EQ(Result(u"\\big\\b.lua"), "b1");
  EXPECT_EQ(Result(u"\\big\\c.lua"), "c1");  // 1.6 MB: the oldest, a, goes
  root.Write("big/a.lua", sized("a2", 700 * 1024));
  root.Write("big/b.lua", sized("b2", 700 * 1024));
  EXPECT_EQ(Result(u"\\big\\b.lua"), "b1");
  EXPECT_EQ(Result(u"\\big\\a.lua"), "a2");

  // One file over the limit stays, alone.
  root.Write("big/huge.lua", sized("h1", 2 * 1024 * 1024));
  EXPECT_EQ(Result(u"\\big\\huge.lua"), "h1");
  root.Write("big/huge.lua", sized("h2", 2 * 1024 * 1024));
  root.Write("big/c.lua", sized("c2", 200 * 1024));
  EXPECT_EQ(Result(u"\\big\\huge.lua"), "h1");
  EXPECT_EQ(Result(u"\\big\\c.lua"), "c2");
}

}  // namespace
