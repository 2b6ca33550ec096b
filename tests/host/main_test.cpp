// Tests of the tessel7-player program run as a user runs it: what a run leaves on standard error by
// default, with --verbose and with --quiet (and with --help, and a command line it refuses), the
// summary line on what went wrong,
// and, under private X servers of depth 24 and 16, the player's X window read back through X
// against the headless screenshot of the same frame.

// GoogleTest comes before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/XWindowByName.h"
#include "support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kHello = "/Samples/Hello/hello.t7";
// What the Hello sample's script traces in its first 31 frames, and all a run of them shows.
const std::string kHelloTrace = "Hello from tessel7.\nhello: frame 30, the dot is at x = 211.9\n";
// Small enough to be quick, large enough to show the whole scene.
constexpr int kWidth = 120, kHeight = 200;
const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

// A folder of the test's own, removed when it goes.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "t7-player-XXXXXX").string();
    path = mkdtemp(name.data()) ? fs::path(name) : fs::path();
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The device root of the player runs of a test: the sample device copied into the test's folder,
// so that runs of tests going on at once share no named mutex, registry or table of windows.
fs::path SampleDevice(const fs::path& folder) {
  const fs::path device = folder / "device";
  if (!fs::exists(device)) {
    fs::create_directories(device);
    fs::copy(fs::path(T7_SAMPLES_ROOT) / "Samples", device / "Samples", fs::copy_options::recursive);
    fs::copy_file(fs::path(T7_SAMPLES_ROOT) / "registry.reg", device / "registry.reg");
  }
  return device;
}

// tessel7-player on the sample device (a copy in `folder`), its standard output and error kept in
// files of `folder`. DISPLAY is the one given (unset when empty), and anything in `environment` is
// added.
class PlayerProcess {
 public:
  PlayerProcess(const fs::path& folder, std::vector<std::string> args, const std::string& display,
                const std::vector<std::string>& environment = {})
      : m_out(folder / "out.txt"), m_err(folder / "err.txt") {
    args.insert(args.begin(), {T7_PLAYER, "--root", SampleDevice(folder).string()});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** v = environ; *v; ++v)
      if (std::strncmp(*v, "DISPLAY=", 8) != 0) variables.push_back(*v);
    if (!display.empty()) variables.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string out = m_out.string(), err = m_err.string();
    m_pid = fork();
    if (m_pid == 0) {
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~PlayerProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  // Waits until standard output holds `text`; false when the program ended or time ran out first.
  bool WaitForOutput(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(120)) {
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
      if (Out().find(text) != std::string::npos) return true;
      if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_pid = -1;
        return Out().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The exit code, or -1 when the program was ended by a signal or did not end in time.
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    for (const auto deadline = Clock::now() + timeout; m_pid > 0 && Clock::now() < deadline;) {
      if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_pid = -1;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_pid > 0) return -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
  }
  std::string Out() const { return ReadFile(m_out); }
  std::string Err() const { return ReadFile(m_err); }

 private:
  fs::path m_out, m_err;
  pid_t m_pid = -1;
  int m_status = 0;
};

// What a run leaves on standard error: by default the scene's own lines (what its scripts trace) and
// the player's; with --verbose the engine's trace and the platform's debug output as well; with
// --quiet the player's own lines alone. The help and a command line refused are the player's own text.
TEST(PlayerProgram, TheConsoleShowsTheScenesLinesAndTheEnginesOnlyWhenVerbose) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"a headless run with no display: the script's lines alone",
       {"--headless", "--frames", "31", kHello},
       0,
       {kHelloTrace},
       {}},
      {"the same run, verbose",
       {"--headless", "--verbose", "--frames", "31", kHello},
       0,
       {"tessel7 - process attach", "Hello from tessel7.", "hello: frame 30", "Invalid font path(XML)",
        "Cannot load font.", "tessel7 - process detach"},
       {"X server"}},
      {"the same run, quiet", {"--headless", "--quiet", "--frames", "31", kHello}, 0, {""}, {}},
      {"a window asked for without a display",
       {"--window", "--quiet", "--frames", "2", kHello},
       0,
       {"tessel7-player: --window without a display (DISPLAY is not set): the frames are drawn off-screen, as with "
        "--headless\n"},
       {}},
      {"a quiet run whose scene does not load",
       {"--headless", "--quiet", "/Samples/Hello/missing.t7"},
       1,
       {"tessel7-player: the scene /Samples/Hello/missing.t7 did not load: its file is not on the device\n"
        "  the device root is {device}, from --root\n"
        "  the scene's file would be {device}/Samples/Hello/missing.t7, which does not exist\n"},
       {"tessel7 - process", "[tessel7]"}},
      {"a scene that is there but does not load, whose reason the engine's trace of its load gives",
       {"--headless", "/Samples/Hello/plain.t7"},
       1,
       {"tessel7-player: the scene /Samples/Hello/plain.t7 did not load; the engine's trace of the load says why:\n",
        "byte-order mark"},
       {"tessel7 - process"}},
      {"a service library this build lacks, which the player says how to build",
       {"--headless", "--quiet", "--service", "NoSuchService.dll", kHello},
       1,
       {"tessel7-player: the service library NoSuchService.dll could not be loaded: this build has no ",
        "/lib/libNoSuchService.so; a library of this tree is built with: cmake --build ", " --target NoSuchService\n"},
       {}},
      {"the help, which is the player's own text alone", {"--help"}, 0, {""}, {}},
      {"a command line refused",
       {"--frobnicate"},
       2,
       {"tessel7-player: unknown option --frobnicate\nusage: tessel7-player "},
       {"tessel7 - process"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::ofstream(SampleDevice(folder.path) / "Samples" / "Hello" / "plain.t7") << "<Movie/>";  // UTF-8, no mark
    PlayerProcess player(folder.path, c.args, "");
    ASSERT_EQ(player.Wait(), c.exitCode);
    const std::string err = player.Err();
    if (c.present.size() == 1 && (c.present[0].empty() || c.present[0] == kHelloTrace)) {
      EXPECT_EQ(err, c.present[0]) << "nothing more";
      continue;
    }
    for (std::string text : c.present) {
      for (size_t at; (at = text.find("{device}")) != std::string::npos;)
        text.replace(at, 8, SampleDevice(folder.path).string());
      EXPECT_NE(err.find(text), std::string::npos) << text << " in:\n" << err;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(err.find(text), std::string::npos) << text << " in:\n" << err;
    }
  }
}

// A scene with one problem of each kind the run counts ends with the summary line that names them,
// quiet or not, a misspelt name with the one meant (a property, a type, the library of a scene
// copied under another name), a language file that could not be read with why; the shipped Hello
// sample, played quietly above, has none.
// With --profile, a run ends with a line on its frames' GL draws and step times; without it, none.
// The Lists sample's two lists and their rows draw in a handful of draws a frame.
TEST(PlayerProgram, AProfiledRunEndsWithItsFramesDrawsAndTimes) {
  TempFolder folder;
  {
    PlayerProcess player(folder.path, {"--headless", "--quiet", "--profile", "--frames", "5", "/Samples/Lists/lists.t7"},
                         "");
    ASSERT_EQ(player.Wait(), 0) << player.Err();
    const std::string out = player.Out();
    const size_t at = out.find("tessel7-player: profile: ");
    ASSERT_NE(at, std::string::npos) << out;
    long frames = 0;
    unsigned long long draws = 0, mostDraws = 0;
    double ms = 0, mostMs = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at,
                          "tessel7-player: profile: %ld frames, %llu draws a frame (%llu at most), %lf ms a frame (%lf "
                          "ms at most)",
                          &frames, &draws, &mostDraws, &ms, &mostMs),
              5)
        << out;
    EXPECT_EQ(frames, 5);
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, mostDraws);
    EXPECT_LE(mostDraws, 6u) << "each list's rows in a draw or two; the overlay's own draws are not counted";
    EXPECT_GT(mostMs, 0.0);
    EXPECT_LE(ms, mostMs);
  }
  PlayerProcess plain(folder.path, {"--headless", "--quiet", "--frames", "5", "/Samples/Lists/lists.t7"}, "");
  ASSERT_EQ(plain.Wait(), 0) << plain.Err();
  EXPECT_EQ(plain.Out().find("profile:"), std::string::npos) << plain.Out();
}

TEST(PlayerProgram, ARunEndsWithALineOnWhatWentWrongEvenWhenQuiet) {
  TempFolder folder;
  const std::string scene =
      "<Movie><Property Name=\"Platform\" Value=\"GLESPlatform\"/><Locale><Directory Value=\".\\locales\\\"/></Locale>"
      "<LibraryManager><Library/></LibraryManager>"
      "<Scene><Property Name=\"Script\" Value=\"_root.onUpdat:connect(print)\"/><Children>"
      "<Object Type=\"2D Camera\"><Property Name=\"Duration\" Value=\"1000\"/><Children>"
      "<Object Type=\"GLESSprite\"/>"
      "<Object Type=\"GLESSprite2D\"><Property Name=\"Duration\" Value=\"1000\"/>"
      "<Property Name=\"Colour\" Value=\"1, 2, 3, 4\"/><Property Name=\"Texture Path\" Value=\"img\\none.png\"/></Object>"
      "<Object Type=\"GLESText\"><Property Name=\"Duration\" Value=\"1000\"/>"
      "<Property Name=\"Font Path\" Value=\"Missing.ttf\"/><Property Name=\"String\" Value=\"x\"/></Object>"
      "<Object Type=\"GLESSprite2D\"><Property Name=\"Instance Name\" Value=\"Short\"/></Object>"
      "<Object Type=\"Component\"><Property Name=\"Instance Name\" Value=\"Badge\"/>"
      "<Property Name=\"Duration\" Value=\"1000\"/>"
      "<CharacterReference LibraryName=\"gallery\" Value=\"1\"/></Object>"
      "<Object Type=\"WindowSprite\"><Property Name=\"Duration\" Value=\"1000\"/>"
      "<Property Name=\"Window Text(EDITBOX)\" Value=\"\"/></Object>"
      "</Children></Object></Children></Scene></Movie>";
  fs::create_directories(folder.path / "Broken");
  std::string utf16 = "\xFF\xFE";
  for (char c : scene) utf16 += std::string{c, '\0'};
  std::ofstream(folder.path / "Broken" / "broken.t7", std::ios::binary) << utf16;
  fs::create_directories(folder.path / "Broken" / "locales" / "en-us");
  std::ofstream(folder.path / "Broken" / "locales" / "en-us" / "broken.en-us.xml", std::ios::binary)
      << std::string("\x13\x37\xC0\xDE\x00\x7F<\xFE", 8);
  const std::string summary =
      "tessel7-player: what went wrong: 1 script error: [string \"_root.onUpdat:connect(print)\"]:1: attempt to index "
      "field 'onUpdat' (a nil value) (did you mean onUpdate?); 1 object skipped (a type the engine does not make): "
      "\"GLESSprite\" (did you mean \"GLESSprite2D\"?); 1 property skipped (a name its object does not have): "
      "\"Colour\" (did you mean \"Color\"?) in a GLESSprite2D; 1 picture not found: \\Broken\\img\\none.png; 1 font "
      "not found: \\windows\\Missing.ttf; 1 library character not found: \"gallery\" 1 (for Component \"Badge\") (did "
      "you mean \"broken\"?); 1 object gone while its timeline plays on (its \"In Frame\" + \"Duration\" ran out; "
      "\"Duration\" is 40 frames when not given): GLESSprite2D \"Short\" at frame 41; 1 edit box that can't take "
      "typed text (it takes it when \"Focusable\" is True and a script handles its onRelease): a WindowSprite, not "
      "\"Focusable\", no onRelease handler; 1 language file that could not be read (its strings show as their ids): "
      "\\Broken\\.\\locales\\en-us\\broken.en-us.xml (no byte-order mark: the file must be UTF-16 little-endian text "
      "beginning with the bytes FF FE)";
  for (const char* console : {"--quiet", "", "--verbose"}) {
    SCOPED_TRACE(console);
    std::vector<std::string> args = {"--root", folder.path.string(), "--headless", "--frames", "45", "/Broken/broken.t7"};
    if (*console) args.push_back(console);
    PlayerProcess player(folder.path, args, "");
    ASSERT_EQ(player.Wait(), 0);
    const std::string err = player.Err();
    const bool verbose = std::string(console) == "--verbose";
    EXPECT_NE(err.find(summary + (verbose ? "\n" : " (--verbose shows the engine's trace, which says more)\n")),
              std::string::npos)
        << err;
  }
}

// An 8-bit channel of an X pixel under the channel's mask.
int Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

// How far a channel of the window may be from the headless frame, which is drawn in 5-6-5: two steps
// of the channel there, one for rounding the frame and one for blending onto a frame already rounded
// (a window of depth 24 is drawn in 8-8-8 and rounds neither).
constexpr int kTolerance[3] = {16, 8, 16};

class PlayerWindowOnX : public ::testing::TestWithParam<int> {};

TEST_P(PlayerWindowOnX, ShowsTheFrameTheHeadlessRunDraws) {
  const int depth = GetParam();
  t7test::XvfbServer server(kWidth + 40, kHeight + 40, depth);
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  TempFolder folder;
  const std::string shot = (folder.path / "headless.png").string();
  {
    PlayerProcess headless(folder.path, {"--headless", "--quiet", "--size", kSize, "--screenshot", "5:" + shot, kHello},
                           server.Display());
    ASSERT_EQ(headless.Wait(), 0) << headless.Err();
  }
  PlayerProcess windowed(folder.path, {"--window", "--quiet", "--size", kSize, "--frames", "5", kHello},
                         server.Display(), {"TESSEL7_PLAYER_HOLD=1"});
  ASSERT_TRUE(windowed.WaitForOutput("tessel7-player: 5 frames")) << windowed.Err();

  Display* x = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(x, nullptr);
  const ::Window window = t7test::XWindowByName(x, DefaultRootWindow(x), "tessel7");
  ASSERT_NE(window, 0u) << "no X window is named after the player's window";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
  EXPECT_EQ(attributes.depth, depth);
  XImage* image = XGetImage(x, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(picture);
  FreeImage_Unload(picture);
  ASSERT_EQ(FreeImage_GetWidth(rgb), unsigned(kWidth));
  ASSERT_EQ(FreeImage_GetHeight(rgb), unsigned(kHeight));
  int off = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y) {
    const BYTE* line = FreeImage_GetScanLine(rgb, unsigned(kHeight - 1 - y));  // FreeImage: bottom-up
    for (int xPos = 0; xPos < kWidth; ++xPos, line += 3) {
      const unsigned long pixel = XGetPixel(image, xPos, y);
      const int shown[3] = {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                            Channel(pixel, image->blue_mask)};
      const int drawn[3] = {line[FI_RGBA_RED], line[FI_RGBA_GREEN], line[FI_RGBA_BLUE]};
      bool near = true;
      for (int i = 0; i < 3; ++i) near = near && std::abs(shown[i] - drawn[i]) <= kTolerance[i];
      if (!near && off++ == 0) {
        std::ostringstream text;
        text << "(" << xPos << ", " << y << ") shows " << shown[0] << " " << shown[1] << " " << shown[2]
             << ", the screenshot has " << drawn[0] << " " << drawn[1] << " " << drawn[2];
        first = text.str();
      }
    }
  }
  FreeImage_Unload(rgb);
  XDestroyImage(image);
  EXPECT_EQ(off, 0) << "pixels of the window unlike the headless frame, first at " << first;

  // Closed as a window manager closes it, the player ends as usual.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  XSendEvent(x, window, False, NoEventMask, &close);
  XCloseDisplay(x);
  EXPECT_EQ(windowed.Wait(), 0) << windowed.Err();
}

INSTANTIATE_TEST_SUITE_P(Depths, PlayerWindowOnX, ::testing::Values(24, 16),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

// The X window shows the native windows over the scene, as the device's screen does: the Hello
// sample's edit box, opened by a tap and typed into, shows the typed text's dark glyphs in the box
// (x 43 to 120, y 660 to 688) while the scene's own picture of it still holds the light grey hint.
TEST(PlayerWindowOnXWithNativeWindows, ShowsAnOpenEditBoxAndWhatWasTypedIntoIt) {
  t7test::XvfbServer server(480 + 40, 800 + 40, 24);
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  TempFolder folder;
  const fs::path replay = folder.path / "type.replay";
  std::ofstream(replay) << "5 tap 100 675\n20 type hi\n";
  PlayerProcess windowed(folder.path,
                         {"--window", "--quiet", "--size", "480x800", "--frames", "30", "--replay", replay.string(), kHello},
                         server.Display(), {"TESSEL7_PLAYER_HOLD=1"});
  ASSERT_TRUE(windowed.WaitForOutput("tessel7-player: 30 frames")) << windowed.Err();

  Display* x = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(x, nullptr);
  const ::Window window = t7test::XWindowByName(x, DefaultRootWindow(x), "tessel7");
  ASSERT_NE(window, 0u);
  XImage* image = XGetImage(x, window, 43, 660, 78, 29, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int dark = 0;
  for (int y = 0; y < 29; ++y)
    for (int xPos = 0; xPos < 78; ++xPos) {
      const unsigned long pixel = XGetPixel(image, xPos, y);
      dark += Channel(pixel, image->red_mask) < 80 && Channel(pixel, image->green_mask) < 80 &&
              Channel(pixel, image->blue_mask) < 80;
    }
  XDestroyImage(image);
  XCloseDisplay(x);
  EXPECT_GT(dark, 20);
}

}  // namespace
