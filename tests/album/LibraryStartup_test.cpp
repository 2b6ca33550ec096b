// Tests of what the service library does when it is loaded: the process's logger comes up.
#include <gtest/gtest.h>

#include "InstalledLogger.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"

namespace {

TEST(LibraryStartup, LoadingTheLibraryStartsTheLoggerWithItsZones) {
  t7test::SeededRegistry registry;
  albumtest::SeedVendorKey();
  t7test::CapturedDebugOutput output;
  platform::library::Handle library = platform::library::Load(u"PictoriumService.dll");
  ASSERT_NE(library, nullptr) << output.Text();
  EXPECT_TRUE(output.Contains("DEB_QUENRO_PATH = SOFTWARE\\Quenro\\"));
  for (const char16_t* zone : {u"DebLog", u"Win32", u"DefaultZone"})
    EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine,
                                            std::u16string(u"SOFTWARE\\Quenro\\DebLogger\\Zone\\") + zone,
                                            u"OutputEnable"),
              1u);
  EXPECT_TRUE(platform::library::Free(library));
}

}  // namespace
