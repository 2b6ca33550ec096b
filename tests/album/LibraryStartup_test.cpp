// Tests of what the service library does when it is loaded: the process's logger comes up.
#include <gtest/gtest.h>

#include "InstalledLogger.h"
#include "PictoriumService/ServiceInterfaces.h"
#include "luart/fastheap.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"

namespace {

TEST(LibraryStartup, LoadingTheLibraryStartsTheLoggerAndTheReportAndExportsTheEntry) {
  // The registry and the captured output have to exist before Load, because the line and the zone
  // values checked below come from the loading itself.
  t7test::SeededRegistry registry;
  albumtest::SeedVendorKey();
  t7test::CapturedDebugOutput output;
  platform::library::Handle library = platform::library::Load(u"PictoriumService.dll");
  ASSERT_NE(library, nullptr) << output.Text();
  EXPECT_TRUE(output.Contains("DEB_QUENRO_PATH = SOFTWARE\\Quenro\\"));
  for (const char16_t* zone : {u"DebLog", u"Win32", u"DefaultZone", u"Photo"})
    EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine,
                                            std::u16string(u"SOFTWARE\\Quenro\\DebLogger\\Zone\\") + zone,
                                            u"OutputEnable"),
              1u);
  // Dropping the startup text makes sure that a name found next was written by report_fastheap.
  output.Clear();
  report_fastheap();
  EXPECT_TRUE(output.Contains("\tName: PictoriumService , Used size:")) << output.Text();

  auto create = reinterpret_cast<CreateServiceInstance>(platform::library::Symbol(library, kCreateServiceInstanceSymbol));
  ASSERT_NE(create, nullptr);
  ServiceObject* service = create();
  ASSERT_NE(service, nullptr);
  // The entry hands out one reference, so this Release brings the count to 0 and no object of the
  // library is left when Free unloads it.
  EXPECT_EQ(service->Release(), 0);
  EXPECT_EQ(platform::library::Symbol(library, "g_ServiceObject"), nullptr);
  EXPECT_TRUE(platform::library::Free(library));
  // The earlier report named the library, so the old text must go before checking that unloading
  // removed it from the report.
  output.Clear();
  report_fastheap();
  EXPECT_FALSE(output.Contains("PictoriumService")) << output.Text();
}

}  // namespace
