// Tests of the registry readers over a registry seeded through the platform API: each result code,
// nothing stored on failure, and strings at the edge of the 260-unit buffer.
#include "tessel7/foundation/RegistryReaders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace reg = platform::registry;

namespace {

constexpr const char16_t* kKey = u"Software\\Quenro\\Orvanta";

class RegistryReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.SetDword(reg::kLocalMachine, kKey, u"BinaryT7", 42);
    registry.SetString(reg::kLocalMachine, kKey, u"Text_fontname", u"\\windows\\tahoma.ttf");
    registry.SetString(reg::kLocalMachine, kKey, u"AsString", u"1");
  }

  // Stores the units as given, with a terminator only when `terminated`.
  void SetRawString(const char16_t* name, const std::u16string& text, bool terminated) {
    reg::Key key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::kLocalMachine, kKey, &key), reg::kSuccess);
    const uint32_t bytes = static_cast<uint32_t>((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t));
    EXPECT_EQ(reg::SetValue(key, name, reg::kString, text.c_str(), bytes), reg::kSuccess);
    reg::CloseKey(key);
  }

  t7test::SeededRegistry registry;
};

}  // namespace

TEST_F(RegistryReaders, DwordResults) {
  struct Case {
    const char16_t* key;
    const char16_t* name;
    int32_t result;
    uint32_t value;
  } cases[] = {
      {kKey, u"BinaryT7", kRegistryRead, 42},
      {u"\\SOFTWARE\\quenro\\orvanta", u"binaryt7", kRegistryRead, 42},
      {kKey, u"AsString", kRegistryWrongType, 7},
      {u"Software\\Missing", u"BinaryT7", kRegistryKeyNotOpened, 7},
      {kKey, u"Missing", static_cast<int32_t>(0x80070002), 7},
  };
  for (const auto& c : cases) {
    uint32_t value = 7;
    EXPECT_EQ(ReadRegistryDword(reg::kLocalMachine, c.key, c.name, &value), c.result);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(RegistryReaders, StringResults) {
  char16_t buffer[kRegistryStringUnits] = u"untouched";
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"BinaryT7", buffer), kRegistryWrongType);
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, u"Software\\Missing", u"x", buffer), kRegistryKeyNotOpened);
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"Missing", buffer), static_cast<int32_t>(0x80070002));
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"Text_fontname", buffer), kRegistryRead);
  EXPECT_EQ(std::u16string(buffer), u"\\windows\\tahoma.ttf");
}

TEST_F(RegistryReaders, StringsAtTheBufferEdge) {
  SetRawString(u"Longest", std::u16string(259, u'a'), true);
  SetRawString(u"TooLong", std::u16string(260, u'b'), true);
  SetRawString(u"Unterminated", u"abc", false);
  SetRawString(u"FullUnterminated", std::u16string(260, u'c'), false);

  char16_t buffer[kRegistryStringUnits + 1];
  buffer[kRegistryStringUnits] = u'#';  // a guard just past the buffer
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"Longest", buffer), kRegistryRead);
  EXPECT_EQ(std::u16string(buffer), std::u16string(259, u'a'));
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"TooLong", buffer), static_cast<int32_t>(0x800700EA));
  buffer[0] = u'x', buffer[1] = u'y', buffer[2] = u'z', buffer[3] = u'w';
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"Unterminated", buffer), kRegistryRead);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(ReadRegistryString(reg::kLocalMachine, kKey, u"FullUnterminated", buffer), static_cast<int32_t>(0x800700EA));
  EXPECT_EQ(std::u16string(buffer), u"abc");  // nothing stored
  EXPECT_EQ(buffer[kRegistryStringUnits], u'#');
}
