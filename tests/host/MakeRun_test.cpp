// `make run` builds the player and what its scene needs, not the whole tree: its build step names
// the player, the plug-ins the scene loads (the Hello sample's Today item) and, when ARGS loads the
// album service, the service with its programs; and what those targets build compiles no test,
// benchmark or fuzzer. It plays a copy of the sample device under the build folder, so that nothing
// a run writes lands in samples/.
#include <gtest/gtest.h>

#include <string>

#include "support/CommandOutput.h"

namespace {

TEST(MakeRun, BuildsThePlayerAndWhatItsSceneNeedsOnly) {
  const std::string make = "make -n -C '" T7_SOURCE_DIR "' run BUILD='" T7_BUILD_DIR "' JOBS=1";
  const struct {
    const char* arguments;
    const char* targets;
  } cases[] = {
      {"", "tessel7-player TodayTestItem"},
      {"SCENE='\\Samples\\Hello\\hello.t7'", "tessel7-player TodayTestItem"},
      {"ARGS='--service PictoriumService.dll'", "tessel7-player PictoriumService TodayTestItem Scoutling QuenroAlbum"},
      {"SCENE=/Samples/Lists/lists.t7", "tessel7-player"},
      {"SCENE=/Samples/Album/album.t7 ARGS='--service PictoriumService.dll'",
       "tessel7-player PictoriumService Scoutling QuenroAlbum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string said = t7test::RunCommand(make + " " + c.arguments).output;
    EXPECT_NE(said.find("--target " + std::string(c.targets) + "\n"), std::string::npos) << said;
  }
  const std::string album = t7test::RunCommand(make + " ARGS='--service PictoriumService.dll'").output;
  EXPECT_NE(album.find("--service PictoriumService.dll /Samples/Hello/hello.t7"), std::string::npos) << album;

  // The sample device is played as a copy under the build folder, whatever the run writes; a root
  // given is played in place.
  const std::string copied = t7test::RunCommand(make + " -B").output;  // as when the copy is out of date
  EXPECT_NE(copied.find("cp -R samples/device " T7_BUILD_DIR "/device"), std::string::npos) << copied;
  EXPECT_NE(copied.find("tessel7-player --root " T7_BUILD_DIR "/device "), std::string::npos) << copied;
  const std::string own = t7test::RunCommand(make + " -B ROOT=/tmp/own-device").output;
  EXPECT_NE(own.find("tessel7-player --root /tmp/own-device "), std::string::npos) << own;
  EXPECT_EQ(own.find("cp -R"), std::string::npos) << own;

  const std::string commands =
      t7test::RunCommand("ninja -C '" T7_BUILD_DIR "' -t commands tessel7-player TodayTestItem PictoriumService Scoutling QuenroAlbum")
          .output;
  ASSERT_NE(commands.find("tessel7-player"), std::string::npos) << commands;
  ASSERT_NE(commands.find("TodayTestItem"), std::string::npos) << commands;
  for (const char* folder : {"/tests/", "/bench/", "/fuzz/"})
    EXPECT_EQ(commands.find(folder), std::string::npos) << folder << " is built for make run";
}

}  // namespace
