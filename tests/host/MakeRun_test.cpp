// `make run` builds the player and what its scene needs, not the whole tree: its build step names
// only the player (and the album service with its programs when ARGS loads it), and what the
// player's target builds compiles no test, benchmark or fuzzer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* run = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, run)) text += buffer;
    ::pclose(run);
  }
  return text;
}

TEST(MakeRun, BuildsThePlayerAndWhatItsSceneNeedsOnly) {
  const std::string make = "make -n -C '" T7_SOURCE_DIR "' run BUILD='" T7_BUILD_DIR "' JOBS=1";
  EXPECT_NE(Output(make).find("--target tessel7-player \n"), std::string::npos) << Output(make);
  const std::string album = Output(make + " ARGS='--service PictoriumService.dll'");
  EXPECT_NE(album.find("--target tessel7-player PictoriumService Scoutling QuenroAlbum\n"), std::string::npos) << album;
  EXPECT_NE(album.find("--service PictoriumService.dll /Samples/Hello/hello.t7"), std::string::npos) << album;

  const std::string commands = Output("ninja -C '" T7_BUILD_DIR "' -t commands tessel7-player PictoriumService Scoutling QuenroAlbum");
  ASSERT_NE(commands.find("tessel7-player"), std::string::npos) << commands;
  for (const char* folder : {"/tests/", "/bench/", "/fuzz/"})
    EXPECT_EQ(commands.find(folder), std::string::npos) << folder << " is built for make run";
}

}  // namespace
