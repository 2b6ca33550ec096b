// Tests of the locale settings: the system and user LCIDs in the registry, their defaults, values of
// another type, and the parts of a language identifier.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace {

namespace reg = platform::registry;

TEST(Locale, SystemLcidComesFromTheRegistryWithEnglishAsDefault) {
  t7test::SeededRegistry registry;
  EXPECT_EQ(platform::locale::SystemLcid(), 1033u);

  registry.SetDword(reg::kLocalMachine, u"nls", u"SystemLCID", 1036);
  EXPECT_EQ(platform::locale::SystemLcid(), 1036u);
  registry.SetDword(reg::kLocalMachine, u"NLS", u"systemlcid", 1041);
  EXPECT_EQ(platform::locale::SystemLcid(), 1041u);

  // Only a DWORD counts.
  registry.SetString(reg::kLocalMachine, u"nls", u"SystemLCID", u"1036");
  EXPECT_EQ(platform::locale::SystemLcid(), 1033u);
  // The user's hive is not read.
  registry.SetDword(reg::kCurrentUser, u"nls", u"SystemLCID", 1049);
  EXPECT_EQ(platform::locale::SystemLcid(), 1033u);
}

TEST(Locale, UserLcidFollowsTheSystemUnlessSetItself) {
  t7test::SeededRegistry registry;
  EXPECT_EQ(platform::locale::UserLcid(), 1033u);
  registry.SetDword(reg::kLocalMachine, u"nls", u"SystemLCID", 1041);
  EXPECT_EQ(platform::locale::UserLcid(), 1041u);
  registry.SetDword(reg::kLocalMachine, u"nls", u"DefaultLCID", 2052);
  EXPECT_EQ(platform::locale::UserLcid(), 2052u);
  EXPECT_EQ(platform::locale::SystemLcid(), 1041u);
  EXPECT_EQ(platform::locale::UserLanguage(), 2052);
  EXPECT_EQ(platform::locale::PrimaryLanguage(platform::locale::UserLanguage()), 4);
  EXPECT_EQ(platform::locale::SubLanguage(platform::locale::UserLanguage()), 2);
  EXPECT_EQ(platform::locale::LanguageOf(0x00050411), 0x0411);
  registry.SetString(reg::kLocalMachine, u"nls", u"DefaultLCID", u"2052");
  EXPECT_EQ(platform::locale::UserLcid(), 1041u);
}

}  // namespace
