// What the player says when a scene is not on the device: the root in use with its origin, the host
// file looked for, and the reason when it shows (no root, a root without the scene's first folder,
// a scene given as a path of this computer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneLookup.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"

namespace {

// The lookup of the root that a --root value and $TESSEL7_ROOT choose (each empty when not given).
player::SceneLookup Lookup(const std::string& option, const std::string& environment) {
  return player::SceneLookup(platform::deviceroot::Choose(option, environment));
}

TEST(SceneLookup, TheRootSaysWhereItCameFrom) {
  EXPECT_EQ(Lookup("/dev/root", "/env/root").DescribeRoot(), "/dev/root, from --root");
  EXPECT_EQ(Lookup("", "/env/root").DescribeRoot(), "/env/root, from $TESSEL7_ROOT");
  EXPECT_NE(Lookup("", "").DescribeRoot().find("./device (/"), std::string::npos);
  EXPECT_NE(Lookup("", "").DescribeRoot().find("device), the default: neither --root nor $TESSEL7_ROOT is given"),
            std::string::npos);
}

TEST(SceneLookup, AMissingSceneSaysWhereItWasLookedForAndWhyItIsNotThere) {
  t7test::TempDeviceRoot root;
  const std::string folder = root.HostFolder();
  root.Write("Samples/Hello/hello.t7", "x");
  const player::SceneLookup lookup = Lookup(folder, "");
  const struct {
    const char* what;
    std::string scene;
    std::vector<std::string> said;  // each part of the explanation
    std::vector<std::string> unsaid;
  } cases[] = {
      {"there", "/Samples/Hello/hello.t7", {}, {}},
      {"any case and separators", "\\samples\\HELLO/hello.t7", {}, {}},
      {"missing file",
       "/Samples/Hello/other.t7",
       {"  the device root is " + folder + ", from --root\n",
        "  the scene's file would be " + folder + "/Samples/Hello/other.t7, which does not exist\n"},
       {"no folder"}},
      {"root without the first folder",
       "/Sample/hello.t7",
       {"  the device root has no folder \"Sample\": is it the right root?\n"},
       {}},
      {"a path of this computer under the root",
       folder + "/Samples/Hello/hello.t7",
       {"is a file on this computer; the player takes the scene's device path under the root: "
        "/Samples/Hello/hello.t7\n"},
       {"no folder"}},
      {"a path of this computer elsewhere",
       T7_DOCS "/scenes.md",
       {"is a file on this computer; the player takes the scene's device path under the root, so give the "
        "device's folder with --root and the path below it (--root DIR /PATH)\n"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string explained = lookup.ExplainMissing(c.scene);
    if (c.said.empty()) {
      EXPECT_EQ(explained, "");
    }
    for (const std::string& part : c.said) EXPECT_NE(explained.find(part), std::string::npos) << part << "\nin:\n" << explained;
    for (const std::string& part : c.unsaid) EXPECT_EQ(explained.find(part), std::string::npos) << part;
  }

  const std::string previous = platform::files::DeviceRoot();
  platform::files::SetDeviceRoot(folder + "/nowhere");
  const std::string noRoot = Lookup(folder + "/nowhere", "").ExplainMissing("/Samples/Hello/hello.t7");
  platform::files::SetDeviceRoot(previous);
  EXPECT_NE(noRoot.find("  the device root " + folder + "/nowhere does not exist: give the folder that holds the "
                        "device's files (such as samples/device) with --root\n"),
            std::string::npos)
      << noRoot;
}

}  // namespace
