// Tests of the counted UTF-16 strings.
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bstr, HoldsTheLengthAndATerminatedCopy) {
  platform::Bstr text = platform::SysAllocString(u"Photo");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(platform::SysStringLen(text), 5u);
  EXPECT_EQ(std::u16string(text), u"Photo");
  platform::SysFreeString(text);

  // A search for the terminator would stop after one unit, so the length of 3 can only come from
  // the count; the terminator follows at index 3.
  const char16_t withNull[] = {u'a', u'\0', u'b'};
  platform::Bstr counted = platform::SysAllocStringLen(withNull, 3);
  EXPECT_EQ(platform::SysStringLen(counted), 3u);
  EXPECT_EQ(std::u16string(counted, 3), std::u16string(withNull, 3));
  EXPECT_EQ(counted[3], u'\0');
  platform::SysFreeString(counted);
}

// Null and empty both have length 0, but only the empty text gives an allocated string, which
// holds just its terminator.
TEST(Bstr, NullAndEmpty) {
  EXPECT_EQ(platform::SysAllocString(nullptr), nullptr);
  EXPECT_EQ(platform::SysStringLen(nullptr), 0u);
  // Passes by returning: freeing null has to be harmless.
  platform::SysFreeString(nullptr);
  platform::Bstr empty = platform::SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(platform::SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  platform::SysFreeString(empty);
  // With no source to copy, the count still allocates two units, both expected to be zero.
  platform::Bstr zeroed = platform::SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(zeroed[0], u'\0');
  EXPECT_EQ(zeroed[1], u'\0');
  platform::SysFreeString(zeroed);
}

}  // namespace
