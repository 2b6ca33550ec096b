// Tests of the screenshot writer: the PNG it writes, and targets it can't write (a full file
// system, a full device, a folder, a missing folder), after which the target is as it was and no
// temporary file is left beside it.
#include "Screenshot.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDeviceRoot.h"

namespace {

namespace fs = std::filesystem;

// A frame of noise, which PNG can't make much smaller than its 64 KiB.
platform::egl::Frame Noise() {
  platform::egl::Frame frame;
  frame.width = 128;
  frame.height = 128;
  frame.rgba.resize(128 * 128 * 4);
  std::mt19937 random(7);
  for (uint8_t& byte : frame.rgba) byte = static_cast<uint8_t>(random());
  return frame;
}

std::string Content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  t7test::TempDeviceRoot m_root;
  const std::string m_folder = m_root.HostFolder();
  const platform::egl::Frame m_frame = Noise();
};

TEST_F(ScreenshotTest, WritesThePixelsAndReplacesAnOldFileThroughItsLink) {
  const std::string target = m_folder + "/shot.png";
  std::ofstream(target) << "an older picture";
  fs::create_symlink(target, m_folder + "/latest.png");
  std::string error;
  ASSERT_TRUE(player::WriteScreenshot(m_frame, m_folder + "/latest.png", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(m_folder + "/latest.png")) << "the link stays and names the new file";
  EXPECT_EQ(Names(m_folder), (std::vector<std::string>{"latest.png", "shot.png"}));

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, target.c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  RGBQUAD pixel{};
  FreeImage_GetPixelColor(picture, 5, 127 - 3, &pixel);  // rows are stored bottom up
  FreeImage_Unload(picture);
  const uint8_t* expected = &m_frame.rgba[(3 * 128 + 5) * 4];
  EXPECT_EQ(pixel.rgbRed, expected[0]);
  EXPECT_EQ(pixel.rgbGreen, expected[1]);
  EXPECT_EQ(pixel.rgbBlue, expected[2]);
}

// In a child process whose files may not grow past 4 KiB (as on a file system with that much room
// left): the writer must see the failed write and say so.
TEST_F(ScreenshotTest, AFullFileSystemFailsAndLeavesTheTargetAsItWas) {
  const std::string target = m_folder + "/shot.png";
  std::ofstream(target) << "the last good picture";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = player::WriteScreenshot(m_frame, target, &error);
    const bool told = ::write(fds[1], error.data(), error.size()) == static_cast<ssize_t>(error.size());
    _exit(!written && told ? 0 : 1);
  }
  ::close(fds[1]);
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer reported success";
  EXPECT_EQ(error, "could not write " + target + ": File too large");
  EXPECT_EQ(Content(target), "the last good picture");
  EXPECT_EQ(Names(m_folder), std::vector<std::string>{"shot.png"}) << "no temporary file is left";
}

TEST_F(ScreenshotTest, TargetsThatCanNotBeWrittenFailWithTheReason) {
  fs::create_directory(m_folder + "/taken.png");
  struct Target {
    std::string path;
    const char* reason;
  };
  const std::vector<Target> targets = {
      {"/dev/full", "No space left on device"},
      {m_folder + "/taken.png", "Is a directory"},
      {m_folder + "/missing/shot.png", "No such file or directory"},
  };
  for (const Target& target : targets) {
    std::string error;
    EXPECT_FALSE(player::WriteScreenshot(m_frame, target.path, &error)) << target.path;
    EXPECT_EQ(error, "could not write " + target.path + ": " + target.reason);
  }
  EXPECT_EQ(Names(m_folder), std::vector<std::string>{"taken.png"});
  EXPECT_TRUE(fs::is_empty(m_folder + "/taken.png"));
}

}  // namespace
