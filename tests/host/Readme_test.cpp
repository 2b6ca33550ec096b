// The README's commands work as it writes them: every tessel7-player command of its examples (the
// quick start's and each sample's) is run from a folder laid out as the repository is after `make
// run`, with the copy of the sample device and the replays it names, and ends with 0 and without a
// line on what went wrong.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDeviceRoot.h"

namespace {

namespace fs = std::filesystem;

// The README's indented command lines that start the player, continuation lines joined.
std::vector<std::string> PlayerCommands() {
  std::ifstream readme(T7_README);
  std::vector<std::string> commands;
  std::string line;
  bool continued = false;
  while (std::getline(readme, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start < 4) {
      continued = false;
      continue;
    }
    std::string text = line.substr(start);
    if (!continued && text.rfind("build/bin/tessel7-player ", 0) != 0) continue;
    const bool more = !text.empty() && text.back() == '\\';
    if (more) text.pop_back();
    if (continued)
      commands.back() += text;
    else
      commands.push_back(text);
    continued = more;
  }
  return commands;
}

TEST(Readme, EveryPlayerCommandRunsAsWritten) {
  const std::vector<std::string> commands = PlayerCommands();
  ASSERT_GE(commands.size(), 5u) << "the quick start's and the samples'";
  t7test::TempDeviceRoot scratch;  // a folder of its own; the commands name their own root
  const fs::path folder = scratch.HostFolder();
  fs::create_directories(folder / "build");
  fs::create_directory_symlink(fs::path(T7_PLAYER).parent_path(), folder / "build" / "bin");
  // The copy of the sample device that `make run` (or `make device`) makes, which the commands play.
  const fs::path device = folder / "build" / "device";
  fs::create_directories(device);
  fs::copy(fs::path(T7_SAMPLES_ROOT) / "Samples", device / "Samples", fs::copy_options::recursive);
  fs::copy_file(fs::path(T7_SAMPLES_ROOT) / "registry.reg", device / "registry.reg");
  fs::create_directories(folder / "samples");
  fs::create_directory_symlink(T7_REPLAYS, folder / "samples" / "replays");
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    FILE* run = ::popen(("cd '" + folder.string() + "' && env -u DISPLAY " + command + " 2>&1").c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, run)) said += buffer;
    const int status = ::pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said.substr(said.size() > 3000 ? said.size() - 3000 : 0);
    EXPECT_EQ(said.find("tessel7-player: what went wrong"), std::string::npos) << said;
  }
}

}  // namespace
