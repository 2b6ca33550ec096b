// Tests of the name hash: the values the scene files and caches depend on.
#include "tessel7/foundation/NameHash.h"

#include <gtest/gtest.h>

TEST(NameHash, KnownValues) {
  EXPECT_EQ(NameHash(static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(NameHash(u""), 0u);
  EXPECT_EQ(NameHash(u"a"), 177670u);
  EXPECT_EQ(NameHash(u"ab"), (177670u * 33u + 98u) & 0x7FFFFFFFu);
  EXPECT_NE(NameHash(u"Name"), NameHash(u"name"));  // no case folding
  // Long names wrap modulo 2^32 and always clear bit 31.
  EXPECT_EQ(NameHash(u"\uffff\uffff\uffff\uffff\uffff\uffff\uffff\uffff") >> 31, 0u);
  // Units above 0xFF count whole, and the counted form agrees with the terminated one.
  EXPECT_EQ(NameHash(u"\u00e9"), (5381u * 33u + 0xE9u) & 0x7FFFFFFFu);
  EXPECT_EQ(NameHash(std::u16string_view(u"Position")), NameHash(u"Position"));
  static_assert(NameHash(u"a") == 177670u, "hashes of the vocabulary are constants");
}
