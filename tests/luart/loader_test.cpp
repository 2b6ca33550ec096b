// Tests of script files: the text forms and what is refused, loadfile, dofile and require reading
// through the platform's file layer under the device root, and precompiled chunks made by luac5.1
// refused by every loader.
#include "luart/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ScriptState.h"
#include "support/TickingClock.h"
#include "luart/boundary.h"
#include "luart/limits.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"
#include "support/Utf16File.h"

namespace {

using luart::ScriptForm;
using luarttest::ScriptState;

const std::string kSignature("\x1B\0L\0u\0a\0", 8);

using t7test::Utf16File;

class Loader : public testing::Test {
 protected:
  // Bytecode of `source` as luac5.1 writes it.
  std::string Compile(const std::string& source) {
    root.Write("host/source.lua", source);
    const std::string folder = root.HostFolder() + "/host/";
    const std::string command = std::string(LUAC_PROGRAM) + " -o '" + folder + "out.luac' '" + folder + "source.lua'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return root.Read("host/out.luac");
  }

  t7test::TempDeviceRoot root;
  ScriptState L;
};

TEST_F(Loader, TellsTheFormsApart) {
  const struct {
    std::string bytes;
    ScriptForm form;
  } cases[] = {
      {"", ScriptForm::Text},
      {"return 1", ScriptForm::Text},
      {"\xEF\xBB\xBFreturn 1", ScriptForm::Text},
      {"\xFF\xFE", ScriptForm::Utf16Text},
      {Utf16File(u"return 1"), ScriptForm::Utf16Text},
      {kSignature + "\x1BLua", ScriptForm::Precompiled},
      {kSignature.substr(0, 6), ScriptForm::Invalid},  // a cut signature
      {"\x1BLuaQ", ScriptForm::Invalid},                // bytecode without the signature
      {"\xFE\xFF\0r\0e", ScriptForm::Invalid},          // big-endian UTF-16
      {std::string("r\0e\0t\0", 6), ScriptForm::Invalid},  // UTF-16 without its mark
  };
  for (const auto& c : cases)
    EXPECT_EQ(luart::DetectScriptForm(c.bytes.data(), c.bytes.size()), c.form) << testing::PrintToString(c.bytes);
}

TEST_F(Loader, LoadsUtf16AndUtf8TextThroughTheDeviceRoot) {
  root.Write("Scripts/greet.lua", Utf16File(u"local who = ... or 'Grüße'\nreturn who .. ' \U0001D11E', 2"));
  root.Write("Scripts/plain.lua", "\xEF\xBB\xBFreturn 'caf\xC3\xA9'");
  root.Write("Scripts/empty.lua", "\xFF\xFE");

  // Device paths: either separator, any letter case.
  ASSERT_EQ(L.Run("local chunk = assert(loadfile('\\\\scripts\\\\GREET.lua'))\n"
                  "local a, b = chunk()\n"
                  "assert(b == 2)\n"
                  "local c = dofile('/Scripts/plain.lua')\n"
                  "assert(dofile('\\\\Scripts\\\\empty.lua') == nil)\n"
                  "return a, c",
                  2),
            "");
  EXPECT_EQ(luart::ToUtf16(L, -2), u"Grüße \U0001D11E");
  EXPECT_EQ(luart::ToUtf16(L, -1), u"café");
}

// Lua 5.1 does not check bytecode: no way into a state takes it, however it is wrapped.
TEST_F(Loader, PrecompiledChunksAreRefusedWhereverTheyComeFrom) {
  const std::string bytecode = Compile("return 42\n");
  ASSERT_EQ(bytecode[0], '\x1B');
  root.Write("windows/answer.luac", kSignature + bytecode);
  root.Write("windows/bare.luac", bytecode);
  root.Write("windows/wide.lua", Utf16File(u"\x1BLuaQ"));  // UTF-16 text that turns into bytecode
  root.Write("windows/Quenro/fast.luac", kSignature + bytecode);

  const std::string signed_ = kSignature + bytecode;
  EXPECT_EQ(luart::LoadScript(L, signed_.data(), signed_.size(), "@answer"), LUA_ERRSYNTAX);
  EXPECT_STREQ(lua_tostring(L, -1), "answer: precompiled chunks are not loaded (scripts load as text only)");
  lua_settop(L, 0);

  lua_pushlstring(L, bytecode.data(), bytecode.size());
  lua_setglobal(L, "bytecode");
  EXPECT_EQ(L.Run("local refused = 'precompiled chunks are not loaded'\n"
                  "local function refuses(f, message) assert(f == nil and message:find(refused, 1, true), message) end\n"
                  "refuses(loadfile('\\\\windows\\\\answer.luac'))\n"
                  "refuses(loadstring(bytecode))\n"
                  "refuses(loadstring(bytecode, '=named'))\n"
                  "local pieces = {bytecode:sub(1, 1), bytecode:sub(2)}\n"
                  "refuses(load(function() return table.remove(pieces, 1) end))\n"
                  "refuses(loadfile('\\\\windows\\\\wide.lua'))\n"
                  "local f, message = loadfile('\\\\windows\\\\bare.luac')\n"
                  "assert(f == nil and message:find('bare.luac: not a script file', 1, true), message)\n"
                  "assert(not pcall(dofile, '\\\\windows\\\\answer.luac'))\n"
                  "package.path = '\\\\Windows\\\\Quenro\\\\?.luac'\n"
                  "local ok, failure = pcall(require, 'fast')\n"
                  "assert(not ok and failure:find(refused, 1, true), failure)\n"
                  "assert(string.dump == nil)"),
            "");
  // Text still loads through each of them.
  EXPECT_EQ(L.Run("local n = 0\n"
                  "local f = load(function() n = n + 1 return ({'return ', '6 * 7'})[n] end)\n"
                  "assert(f() == 42 and loadstring('return ...')(7) == 7)"),
            "");
}

TEST_F(Loader, RefusesWhatIsNeitherFormAndReportsMissingFiles) {
  root.Write("Scripts/big.lua", std::string("\xFE\xFF\0r\0e\0t", 8));
  root.Write("Scripts/broken.lua", Utf16File(u"return +"));

  EXPECT_EQ(luart::LoadFile(L, u"\\Scripts\\big.lua"), LUA_ERRSYNTAX);
  EXPECT_STREQ(lua_tostring(L, -1),
               "\\Scripts\\big.lua: not a script file (UTF-16 or UTF-8 text)");
  EXPECT_EQ(luart::LoadFile(L, u"\\Scripts\\missing.lua"), LUA_ERRFILE);
  EXPECT_STREQ(lua_tostring(L, -1), "cannot open \\Scripts\\missing.lua");
  EXPECT_EQ(luart::LoadFile(L, u"\\Scripts\\broken.lua"), LUA_ERRSYNTAX);
  EXPECT_STREQ(lua_tostring(L, -1), "\\Scripts\\broken.lua:1: unexpected symbol near '+'");
  lua_settop(L, 0);

  EXPECT_EQ(L.Run("dofile('\\\\Scripts\\\\big.lua')"),
            "\\Scripts\\big.lua: not a script file (UTF-16 or UTF-8 text)");
  EXPECT_EQ(L.Run("dofile()"), "test:1: bad argument #1 to 'dofile' (string expected, got no value)");
}

TEST_F(Loader, RequireSearchesPackagePathThroughTheDeviceRoot) {
  root.Write("Apps/Home/Scripts/util/strings.lua",
             Utf16File(u"calls = (calls or 0) + 1\nreturn { name = ..., greeting = 'Grüße' }"));
  root.Write("Apps/Home/Scripts/bad.lua", "return +");

  EXPECT_EQ(L.Run("package.path = '\\\\Apps\\\\Home\\\\Scripts\\\\?.lua;\\\\Windows\\\\Quenro\\\\?.luac;' .. package.path\n"
                  "local m = require 'util.strings'\n"
                  "assert(m.name == 'util.strings' and m.greeting == 'Gr\\195\\188\\195\\159e')\n"
                  "assert(require('util.strings') == m and calls == 1)"),
            "");

  const std::string missing = L.Run("require 'nope'");
  EXPECT_NE(missing.find("module 'nope' not found:"), std::string::npos) << missing;
  EXPECT_NE(missing.find("no file '\\Apps\\Home\\Scripts\\nope.lua'"), std::string::npos) << missing;
  EXPECT_NE(missing.find("no file '\\Windows\\Quenro\\nope.luac'"), std::string::npos) << missing;

  const std::string bad = L.Run("require 'bad'");
  EXPECT_NE(bad.find("error loading module 'bad' from file '\\Apps\\Home\\Scripts\\bad.lua':"), std::string::npos)
      << bad;
}

TEST_F(Loader, FilesThatAreNotRegularOrTooLargeAreRefusedAndSaySo) {
  root.Write("Scripts/huge.lua", "");
  ASSERT_EQ(::truncate((root.HostFolder() + "/Scripts/huge.lua").c_str(),
                       static_cast<off_t>(platform::files::kDocumentLimit) + 1),
            0);
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/Scripts/waiting.lua").c_str(), 0600), 0);
  EXPECT_EQ(L.Run("dofile('\\\\Scripts\\\\waiting.lua')"),
            "cannot open \\Scripts\\waiting.lua: The file is not a regular file.");
  const std::string huge = L.Run("package.path = '\\\\Scripts\\\\?.lua'\nrequire 'huge'");
  EXPECT_NE(huge.find("file '\\Scripts\\huge.lua' refused: The file is larger than a file of its kind may be."),
            std::string::npos)
      << huge;
}

// Counts the files read (each look-up goes through the read redirect) while it lives.
class LookUps {
 public:
  LookUps() {
    s_count = 0;
    platform::files::SetReadRedirect([](std::u16string_view) -> std::optional<std::u16string> {
      ++s_count;
      return std::nullopt;
    });
  }
  ~LookUps() { platform::files::SetReadRedirect({}); }
  int Count() const { return s_count; }

 private:
  static inline int s_count = 0;
};

// The list of files require tried can reach a size package.path sets: one the memory limit can't
// hold is refused before the search looks up a single file, and one it can is given whole.
TEST_F(Loader, RequireRefusesAListOfTriedFilesTooLargeForTheLimitBeforeItsSearch) {
  const size_t limit = luart::MemoryLimit();
  {
    const LookUps lookUps;
    luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(64) << 20));
    // 100,000 files of 1,000-byte names: 100 MB of list.
    EXPECT_EQ(luarttest::Call(L, "package.path = string.rep('?;', 100000)\n"
                    "local ok, message = pcall(require, string.rep('m', 1000))\n"
                    "assert(not ok and message == 'not enough memory', message)"),
              "");
    EXPECT_EQ(lookUps.Count(), 0);
    luart::SetMemoryLimit(limit);
  }
  const LookUps lookUps;
  EXPECT_EQ(luarttest::Call(L, "package.path = string.rep('\\\\x\\\\?.lua;', 1000)\n"
                  "local ok, message = pcall(require, 'm')\n"
                  "local _, lines = message:gsub(\"\\n\\tno file '\\\\x\\\\m.lua'\", '')\n"
                  "assert(not ok and lines == 1000, message)"),
            "");
  EXPECT_EQ(lookUps.Count(), 1000);
}

// require's search, however long package.path makes it, is stopped with the call it runs in at the
// first look at the clock past the call's time: walking empty templates, looking up files, and
// building a name of many marks.
TEST_F(Loader, RequiresSearchIsStoppedWithTheCallItRunsIn) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(0);
  {
    ASSERT_EQ(L.Run("empties = string.rep(';', 2^24)\n"
                    "lookUps = string.rep('\\\\nowhere\\\\?.lua;', 2^16)\n"
                    "marks, long = string.rep('?', 2^12), string.rep('m', 2^12)"),
              "");
    t7test::TickingClock clock;
    const char* cases[] = {
        "package.path = empties require 'm'",
        "package.path = lookUps require 'm'",
        "package.path = marks require(long)",
    };
    for (const char* c : cases) {
      const int64_t before = clock.Now();
      EXPECT_EQ(luarttest::Call(L, c), "chunk <test> ran longer than 1000 ms and was stopped") << c;
      EXPECT_LE(clock.Now() - before, int64_t(1200) * 1000000) << c;
    }
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

TEST_F(Loader, ReadsGoThroughTheFileLayersRedirect) {
  root.Write("windows/real.lua", "return 'real'");
  root.Write("windows/flat.lua", "return 'redirected'");
  platform::files::SetReadRedirect([](std::u16string_view path) -> std::optional<std::u16string> {
    if (path == u"\\windows\\real.lua") return u"\\windows\\flat.lua";
    return std::nullopt;
  });
  const std::string result = L.Run("assert(dofile('\\\\windows\\\\real.lua') == 'redirected')");
  platform::files::SetReadRedirect({});
  EXPECT_EQ(result, "");
}

}  // namespace
