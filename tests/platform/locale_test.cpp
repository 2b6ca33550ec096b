// Tests of the system locale setting: the registry value, its default, and values of another type.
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

}  // namespace
