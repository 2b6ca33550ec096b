// Tests of the device root's choice (--root, else $TESSEL7_ROOT, else ./device) and of putting the
// chosen root in use, with the registry kept at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/deviceroot.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/TempDeviceRoot.h"

namespace {

namespace deviceroot = platform::deviceroot;
using Origin = deviceroot::Origin;

// In the table an empty string stands for a source that was not given, so each row drops one more
// source and the choice falls to the next.
TEST(DeviceRootChoice, TheOptionComesBeforeTheEnvironmentAndTheEnvironmentBeforeTheDefault) {
  const struct {
    std::string option, environment, folder;
    Origin origin;
  } cases[] = {
      {"/given", "/set", "/given", Origin::kOption},
      {"", "/set", "/set", Origin::kEnvironment},
      {"", "", "./device", Origin::kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("--root '" + c.option + "', $TESSEL7_ROOT '" + c.environment + "'");
    const deviceroot::Choice choice = deviceroot::Choose(c.option, c.environment);
    EXPECT_EQ(choice.folder, c.folder);
    EXPECT_EQ(choice.origin, c.origin);
  }
  // Without an environment given, the process's own.
  const char* previous = std::getenv("TESSEL7_ROOT");
  // The value is copied because the pointer from getenv may no longer hold after setenv changes
  // the same variable.
  const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
  setenv("TESSEL7_ROOT", "/from/the/environment", 1);
  const deviceroot::Choice choice = deviceroot::Choose("");
  // The variable is put back, or removed if it was not set, before the expectations, so that their
  // outcome can not affect later tests.
  kept ? setenv("TESSEL7_ROOT", kept->c_str(), 1) : unsetenv("TESSEL7_ROOT");
  EXPECT_EQ(choice.folder, "/from/the/environment");
  EXPECT_EQ(choice.origin, Origin::kEnvironment);
}

TEST(DeviceRootChoice, ARootGivenIsPutInUseWithItsRegistryAndWithoutOneTheRootInUseStays) {
  const auto where = [] { return platform::registry::ReadString(platform::registry::kLocalMachine, u"Test", u"Where"); };
  {
    t7test::TempDeviceRoot given;
    given.Write("registry.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Test]\n\"Where\"=\"given\"\n");
    // Made second, so this is the root in use when the test begins; the first one only supplies a
    // folder to switch to.
    t7test::TempDeviceRoot inUse;
    platform::registry::Reload();

    // Without an option the origin depends on the environment the test runs in, so only kOption
    // can be ruled out.
    EXPECT_NE(deviceroot::Use("").origin, Origin::kOption);
    EXPECT_EQ(platform::files::DeviceRoot(), inUse.HostFolder());
    EXPECT_EQ(where(), std::nullopt);

    // No Reload follows here: Use itself has to bring in the registry of the new root for the
    // value to read "given".
    const deviceroot::Choice choice = deviceroot::Use(given.HostFolder());
    EXPECT_EQ(choice.folder, given.HostFolder());
    EXPECT_EQ(choice.origin, Origin::kOption);
    EXPECT_EQ(platform::files::DeviceRoot(), given.HostFolder());
    EXPECT_EQ(where(), std::u16string(u"given"));
  }
  platform::registry::Reload();  // the registry of the root the test found
}

}  // namespace
