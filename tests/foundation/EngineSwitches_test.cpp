// Tests of the engine's switches through the texture file name they make. The switches are read
// once per process, so each case runs in a child process of its own with its own registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/EngineSwitches.h"

namespace {

struct TextureCase {
  const char* name;
  std::optional<uint32_t> binaryT7;
  std::optional<uint32_t> textureCompress;
  const char16_t* path;
  const char16_t* expected;
};

class TexturePath : public ::testing::TestWithParam<TextureCase> {};

// Exits 0 when the name is the expected one.
void Check(const TextureCase& c) {
  t7test::SeededRegistry registry;
  const auto key = u"Software\\Quenro\\Orvanta";
  registry.SetDword(platform::registry::kLocalMachine, key, u"Unrelated", 0);  // the key exists
  if (c.binaryT7) registry.SetDword(platform::registry::kLocalMachine, key, u"BinaryT7", *c.binaryT7);
  if (c.textureCompress)
    registry.SetDword(platform::registry::kLocalMachine, key, u"TextureCompress", *c.textureCompress);
  const Bstrlib::BString name = tessel7MakeTexturePath(c.path, u"png");
  std::exit(std::u16string(name.CStr()) == c.expected ? 0 : 1);
}

TEST_P(TexturePath, FollowsTheSwitches) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Check(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TexturePath,
    ::testing::Values(TextureCase{"BinaryOff", 0u, 1u, u"\\x\\tex", u"\\x\\tex.png"},
                      TextureCase{"BothMissing", std::nullopt, std::nullopt, u"\\x\\tex", u"\\x\\tex.qtc"},
                      TextureCase{"BothOn", 1u, 1u, u"\\x\\tex", u"\\x\\tex.qtc"},
                      TextureCase{"CompressOff", 1u, 0u, u"\\x\\tex", u"\\x\\tex.png"},
                      TextureCase{"EndsInDot", 0u, std::nullopt, u"a.", u"a.png"}),
    [](const ::testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.name); });

TEST(TexturePathEmpty, GivesAnEmptyNameAfterOneReport) {
  t7test::CapturedTrace trace;
  EXPECT_EQ(tessel7MakeTexturePath(u"", u"png").length(), 0);
  EXPECT_EQ(trace.Text(),
            "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - strDestPath.length() > 0 in .\\src\\tessel7.cpp at line 86");
}

}  // namespace
