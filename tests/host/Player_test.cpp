// Tests of the player as a whole, headless: it draws the frames asked for and writes the screenshots
// as PNG files whose pixels are the frame the stage cleared; a screenshot it can't write, or a scene
// that does not load, fails it with the reason (a bounded part of the engine's trace of the load,
// however much that says). Replays of the Hello sample tap its badge and links,
// type into its edit box and give that box the keys while it is open. Timers always due do not keep
// the frames from coming.
#include <FreeImage.h>
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "LoadTrace.h"
#include "luart/limits.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "Player.h"
#include "SampleDevice.h"
#include "support/CapturedTrace.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/render/ResourceCache.h"

namespace {

class PlayerTest : public ::testing::Test {
 protected:
  // A quiet run of this test's device root, `frames` frames at that size.
  player::Options QuietRun(int width, int height, int frames) const {
    player::Options options;
    options.root = m_folder;
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.quiet = true;
    return options;
  }

  // The trace of a quiet run of a scene of this test's root, `frames` frames at that size.
  std::string TraceOfRun(const std::string& scene, int width, int height, int frames) const {
    player::Options options = QuietRun(width, height, frames);
    options.scene = scene;
    t7test::CapturedTrace trace;
    player::Player player(options);
    if (player.Start())
      EXPECT_TRUE(player.Run());
    else
      ADD_FAILURE() << "the player did not start";
    return trace.Text();
  }

  // Waits until the player has written `file` (a screenshot, renamed into place whole), then ends
  // its run as a closed window would.
  static void CloseWhenWritten(const std::string& file) {
    t7test::Eventually([&file] { return std::filesystem::exists(file); }, std::chrono::seconds(120));
    platform::window::Post(platform::window::Find(u"tessel7PlayerWindow"), platform::window::msg::kQuit, 0, 0);
  }

  // The player reads the registry of its root: each test's root has a fresh one.
  t7test::SeededRegistry m_registry;
  const std::string m_folder = m_registry.Root().HostFolder();
};

TEST_F(PlayerTest, RunsTheFramesAskedForAndWritesTheClearedColour) {
  player::Options options = QuietRun(64, 48, 4);
  const std::string file = m_folder + "/shot.png";
  options.screenshots.emplace(3, file);
  player::Player player(options);
  ASSERT_TRUE(player.Start());
  // The stage's context is current here: every frame clears to this colour.
  glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
  EXPECT_TRUE(player.Run());
  EXPECT_EQ(4, player.FramesDrawn());

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, file.c_str(), PNG_DEFAULT);
  ASSERT_NE(nullptr, picture);
  FIBITMAP* rgb = FreeImage_ConvertTo24Bits(picture);
  FreeImage_Unload(picture);
  ASSERT_EQ(64u, FreeImage_GetWidth(rgb));
  ASSERT_EQ(48u, FreeImage_GetHeight(rgb));
  int off = 0;
  for (unsigned y = 0; y < 48; ++y) {
    const BYTE* line = FreeImage_GetScanLine(rgb, y);
    for (unsigned x = 0; x < 64; ++x, line += 3) {
      // 5-6-5 surface: each channel within a few steps of the 8-bit value.
      if (line[FI_RGBA_RED] > 8 || std::abs(line[FI_RGBA_GREEN] - 128) > 8 || line[FI_RGBA_BLUE] < 247) ++off;
    }
  }
  FreeImage_Unload(rgb);
  EXPECT_EQ(0, off) << "pixels that are not the cleared colour";
}

TEST_F(PlayerTest, AScreenshotWhoseFrameNeverComesFailsTheRun) {
  player::Options options = QuietRun(32, 32, 0);
  options.seconds = 120;  // at most; the window is closed once the first screenshot is written
  options.screenshots.emplace(1, m_folder + "/first.png");
  options.screenshots.emplace(1000, m_folder + "/late.png");
  player::Player player(options);
  ASSERT_TRUE(player.Start());
  std::thread closer([this] { CloseWhenWritten(m_folder + "/first.png"); });
  EXPECT_FALSE(player.Run());
  closer.join();
  EXPECT_GT(player.FramesDrawn(), 0);
}

TEST_F(PlayerTest, TwoScreenshotsOfOneFrameAreBothWritten) {
  player::Options options = QuietRun(16, 16, 3);
  options.screenshots.emplace(2, m_folder + "/one.png");
  options.screenshots.emplace(2, m_folder + "/two.png");
  player::Player player(options);
  ASSERT_TRUE(player.Start());
  EXPECT_TRUE(player.Run());
  EXPECT_TRUE(std::filesystem::is_regular_file(m_folder + "/one.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(m_folder + "/two.png"));
}

// A screenshot file that could not be written is refused before anything runs.
TEST_F(PlayerTest, AScreenshotThatCanNotBeWrittenIsRefusedAtTheStart) {
  std::filesystem::create_directory(m_folder + "/taken.png");
  const struct {
    std::string file;
    std::string said;
  } cases[] = {
      {m_folder + "/no/such/folder/shot.png",
       "tessel7-player: the screenshot of frame 2: could not write " + m_folder + "/no/such/folder/shot.png: the folder " +
           m_folder + "/no/such/folder does not exist"},
      {m_folder + "/taken.png",
       "tessel7-player: the screenshot of frame 2: could not write " + m_folder + "/taken.png: Is a directory"},
  };
  for (const auto& c : cases) {
    player::Options options = QuietRun(16, 16, 3);
    options.screenshots.emplace(2, c.file);
    player::Player player(options);
    ::testing::internal::CaptureStderr();
    const bool started = player.Start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started) << c.file;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(player.FramesDrawn(), 0);
  }
}

TEST_F(PlayerTest, AScreenshotThatCanNotBeWrittenFailsTheRunAtItsEnd) {
  player::Options options = QuietRun(32, 32, 4);
  options.screenshots.emplace(2, "/dev/full");
  player::Player player(options);
  ASSERT_TRUE(player.Start());
  ::testing::internal::CaptureStderr();
  const bool ran = player.Run();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ran);
  EXPECT_EQ(player.FramesDrawn(), 4) << "the run goes on";
  EXPECT_NE(said.find("screenshot of frame 2: could not write /dev/full: No space left on device"), std::string::npos)
      << said;
}

TEST_F(PlayerTest, PlaysTheHelloSampleWhoseScriptGreetsAndMovesItsNode) {
  hosttest::CopySamples(m_folder);
  const std::string trace = TraceOfRun("/Samples/Hello/hello.t7", 48, 64, 61);
  EXPECT_NE(trace.find("Hello from tessel7."), std::string::npos) << trace;
  EXPECT_NE(trace.find("hello: frame 30, the dot is at x = "), std::string::npos) << trace;
  EXPECT_NE(trace.find("hello: frame 60, the dot is at x = 4"), std::string::npos) << "the far end of its first sweep";
}

// The red and green of the Hello sample's pulsing badge at its centre, in the frame written after
// the run; with the shipped replay, a tap on the badge has turned it red.
struct Tint {
  int red = -1;
  int green = -1;
};

// Runs the Hello sample for `frames` frames with the replay (none when empty) and loads the frame
// written at the end; null when the run or the picture failed.
FIBITMAP* PlayHelloFrame(const std::string& root, const std::string& replay, long frames, const std::string& shot) {
  player::Options options;
  options.root = root;
  options.frames = frames;
  options.quiet = true;
  options.scene = "/Samples/Hello/hello.t7";
  options.replay = replay;
  options.screenshots.emplace(frames, shot);
  {
    player::Player player(options);
    if (!player.Start() || !player.Run()) return nullptr;
  }
  return FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
}

// A pixel of a picture at (x, y) counted from the top (FreeImage stores rows bottom up).
RGBQUAD PixelAt(FIBITMAP* picture, unsigned x, unsigned y) {
  RGBQUAD pixel{};
  FreeImage_GetPixelColor(picture, x, FreeImage_GetHeight(picture) - 1 - y, &pixel);
  return pixel;
}

Tint PlayHello(const std::string& root, const std::string& replay, const std::string& shot) {
  FIBITMAP* picture = PlayHelloFrame(root, replay, 12, shot);
  if (picture == nullptr) return {};
  const RGBQUAD pixel = PixelAt(picture, 390, 130);
  FreeImage_Unload(picture);
  return {pixel.rgbRed, pixel.rgbGreen};
}

// The Hello sample's whole 480 x 800 frame is drawn: its sky reaches the last row (the camera's
// projection left the bottom 4 rows black), and its top row is the sky's own colour (the picture's
// repeat blended the top with the bottom of the sky into a line of another colour).
TEST_F(PlayerTest, TheHelloSkyFillsTheWholeFrameWithoutALineAtItsTop) {
  hosttest::CopySamples(m_folder);
  FIBITMAP* picture = PlayHelloFrame(m_folder, "", 2, m_folder + "/sky.png");
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(FreeImage_GetHeight(picture), 800u);
  int blackAtTheBottom = 0;
  for (unsigned x = 0; x < 480; x += 8) {
    const RGBQUAD pixel = PixelAt(picture, x, 799);
    blackAtTheBottom += pixel.rgbRed + pixel.rgbGreen + pixel.rgbBlue < 24;
  }
  const RGBQUAD top = PixelAt(picture, 240, 0), below = PixelAt(picture, 240, 4);
  FreeImage_Unload(picture);
  EXPECT_EQ(blackAtTheBottom, 0);
  EXPECT_NEAR(top.rgbGreen, below.rgbGreen, 12) << "the sky's top row";
  EXPECT_NEAR(top.rgbBlue, below.rgbBlue, 12) << "the sky's top row";
}

// The Album sample played without the album service: its script's first use of the album's module
// says which module is missing and how to load it, in place of calling a nil value.
TEST_F(PlayerTest, TheAlbumSampleWithoutItsServiceSaysHowToLoadIt) {
  hosttest::CopySamples(m_folder);
  const std::string trace = TraceOfRun("/Samples/Album/album.t7", 48, 80, 2);
  EXPECT_NE(trace.find("QuenroPictorium belongs to the script module \"pictorium_svc\" of the service plug-in "
                       "PictoriumService.dll, which is not loaded: run the player with --service PictoriumService.dll"),
            std::string::npos)
      << trace;
}

// The README's example registry (German, at most 60 frames a second) makes the Hello sample greet in
// German: the sample ships German strings.
TEST_F(PlayerTest, TheReadmesGermanRegistryMakesTheHelloSampleSpeakGerman) {
  hosttest::CopySamples(m_folder);
  std::ifstream readme(T7_README);
  std::string line, example;
  while (std::getline(readme, line) && line != "    REGEDIT4") {
  }
  for (example = "REGEDIT4\n"; std::getline(readme, line) && (line.empty() || line.rfind("    ", 0) == 0);)
    example += (line.empty() ? line : line.substr(4)) + "\n";
  ASSERT_NE(example.find("SystemLCID"), std::string::npos) << example;
  std::ofstream(m_folder + "/registry.reg") << example;
  const std::string trace = TraceOfRun("/Samples/Hello/hello.t7", 48, 64, 2);
  EXPECT_NE(trace.find("Hallo von tessel7."), std::string::npos) << trace;
}

// A scene of 24 sprites of 8 x 8 pixels in rows of six, filling a 48 x 32 frame, each showing a
// picture of its own of 1024 x 1024 pixels (a frame's decode budget takes six of them), written
// into `root`.
void WritePictureScene(const std::string& root) {
  std::string sprites;
  for (int i = 0; i < 24; ++i) {
    FIBITMAP* picture = FreeImage_Allocate(1024, 1024, 24);
    for (unsigned y = 0; y < 1024; ++y) {
      BYTE* row = FreeImage_GetScanLine(picture, y);
      for (unsigned x = 0; x < 1024; ++x) {
        row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(10 * i + 15);
        row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(255 - 10 * i);
        row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(i % 2 * 200);
      }
    }
    std::filesystem::create_directories(root + "/Pictures");
    const std::string name = "p" + std::to_string(i) + ".png";
    FreeImage_Save(FIF_PNG, picture, (root + "/Pictures/" + name).c_str(), PNG_Z_BEST_SPEED);
    FreeImage_Unload(picture);
    sprites += R"(<Object Type="GLESSprite2D"><Property Name="Duration" Value="100000"/>)"
               R"(<Property Name="Position" Value=")" + std::to_string(i % 6 * 8 << 16) + ", " +
               std::to_string(-(i / 6 * 8 << 16)) + R"(, 0"/><Property Name="Size" Value="524288, 524288"/>)"
               R"(<Property Name="Texture Path" Value=")" + name + R"("/></Object>)";
  }
  const std::string scene = R"(<?xml version="1.0" encoding="utf-16"?>
<Movie><Property Name="Platform" Value="GLESPlatform"/><Property Name="Dimensions" Value="3145728, 2097152"/>
<LibraryManager><Library/></LibraryManager>
<Scene><Property Name="Instance Name" Value="pictures"/><Children>
<Object Type="2D Camera"><Property Name="Duration" Value="100000"/><Property Name="View Bottom" Value="-2097152"/>
<Property Name="Viewport" Value="0, 0, 3145728, 2097152"/><Children>)" + sprites + R"(</Children></Object>
</Children></Scene></Movie>
)";
  std::ofstream(root + "/Pictures/pictures.t7", std::ios::binary) << t7test::Utf16File(platform::Utf8ToUtf16(scene));
}

// The player's decode budget counts the work of each picture, not the time it takes: the 24
// pictures come over several frames, the same frames in every run, whether pictures are read fast
// or (in the second run) slowly, as on a slower machine. Each run writes its first eight frames.
TEST_F(PlayerTest, PicturesPastAFramesDecodeBudgetComeInTheSameFramesHoweverSlowlyTheyAreRead) {
  WritePictureScene(m_folder);
  tessel7::ResourceCache::SetDecodeBudget(tessel7::ResourceCache::kDecodeBudget);  // the player's own
  constexpr int kFrames = 8;
  std::string shots[2][kFrames];
  for (int run = 0; run < 2; ++run) {
    if (run == 1) {
      platform::files::SetReadRedirect([](std::u16string_view path) -> std::optional<std::u16string> {
        const std::u16string_view tail = path.substr(path.size() < 4 ? 0 : path.size() - 4);
        if (tail == u".png" || tail == u".PNG") std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return std::nullopt;
      });
    }
    player::Options options = QuietRun(48, 32, kFrames);
    options.scene = "/Pictures/pictures.t7";
    for (int frame = 1; frame <= kFrames; ++frame)
      options.screenshots.emplace(frame, m_folder + "/shot" + std::to_string(frame) + ".png");
    {
      player::Player player(options);
      EXPECT_TRUE(player.Start() && player.Run()) << "run " << run;
    }
    platform::files::SetReadRedirect(nullptr);
    for (int frame = 1; frame <= kFrames; ++frame) {
      std::ifstream file(m_folder + "/shot" + std::to_string(frame) + ".png", std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      shots[run][frame - 1] = content.str();
      ASSERT_FALSE(shots[run][frame - 1].empty()) << "run " << run << ", frame " << frame;
    }
  }
  tessel7::ResourceCache::SetDecodeBudget(0);
  for (int frame = 0; frame < kFrames; ++frame) EXPECT_EQ(shots[0][frame], shots[1][frame]) << "frame " << frame + 1;
  EXPECT_NE(shots[0][0], shots[0][1]) << "the second frame shows pictures the first did not";
  EXPECT_NE(shots[0][1], shots[0][kFrames - 1]) << "and so does a later one";
  EXPECT_EQ(shots[0][kFrames - 2], shots[0][kFrames - 1]) << "every picture has come";
}

TEST_F(PlayerTest, AReplayedTapOnTheHelloBadgeTurnsItRed) {
  hosttest::CopySamples(m_folder);
  const Tint untouched = PlayHello(m_folder, "", m_folder + "/untouched.png");
  t7test::CapturedTrace trace;
  const Tint tapped = PlayHello(m_folder, T7_REPLAYS "/hello-tap.replay", m_folder + "/tapped.png");
  ASSERT_GE(untouched.red, 0);
  ASSERT_GE(tapped.red, 0);
  EXPECT_GT(untouched.green, untouched.red) << "green before any tap";
  EXPECT_GT(tapped.red, 200);
  EXPECT_LT(tapped.green, untouched.green - 60) << "red after the tap";
  EXPECT_TRUE(trace.Contains("hello: the badge was tapped and turns red")) << trace.Text();
}

TEST_F(PlayerTest, ReplayedTapsOnTheHelloContactLineTraceItsLinks) {
  hosttest::CopySamples(m_folder);
  t7test::CapturedTrace trace;
  ASSERT_GE(PlayHello(m_folder, T7_REPLAYS "/hello-link.replay", m_folder + "/links.png").red, 0);
  EXPECT_TRUE(trace.Contains("hello: the link www.example.com (type 2) was tapped")) << trace.Text();
  EXPECT_TRUE(trace.Contains("hello: the link 555-0123 (type 1) was tapped")) << trace.Text();
}

// Text typed into the Hello sample's edit box stays in its captured look once a tap elsewhere has
// closed it: the box (x 43 to 120, y 660 to 688) holds pixels of little red, the typed glyphs (and
// the selection's highlight, as the replay selects all before closing), where the light grey hint
// on white alone holds none. Headless too, the player's window is the screen the native windows are
// shown on.
int InkedPixelsInTheEditBox(const std::string& root, const std::string& replay, const std::string& shot) {
  FIBITMAP* picture = PlayHelloFrame(root, replay, 30, shot);
  if (picture == nullptr) return -1;
  int inked = 0;
  for (unsigned y = 660; y <= 688; ++y)
    for (unsigned x = 43; x <= 120; ++x) inked += PixelAt(picture, x, y).rgbRed < 128;
  FreeImage_Unload(picture);
  return inked;
}

TEST_F(PlayerTest, TextTypedIntoTheHelloEditBoxStaysInItsCapturedLookOnceClosed) {
  hosttest::CopySamples(m_folder);
  EXPECT_EQ(InkedPixelsInTheEditBox(m_folder, "", m_folder + "/hint.png"), 0);
  EXPECT_GT(InkedPixelsInTheEditBox(m_folder, T7_REPLAYS "/hello-type.replay", m_folder + "/typed.png"), 20);
}

// Keys replayed while the Hello sample's edit box is open reach the box, not the scene: Backspace
// takes the last character typed and the left arrow moves the caret, so the next one is typed
// before the last.
TEST_F(PlayerTest, ReplayedKeysReachTheOpenHelloEditBox) {
  hosttest::CopySamples(m_folder);
  const std::string replay = m_folder + "/keys.replay";
  std::ofstream(replay) << "5 tap 100 675\n20 type hello\n22 key 8\n22 key 0x25\n23 type X\n";
  t7test::CapturedTrace trace;
  FIBITMAP* picture = PlayHelloFrame(m_folder, replay, 26, m_folder + "/keys.png");
  ASSERT_NE(picture, nullptr);
  FreeImage_Unload(picture);
  EXPECT_TRUE(trace.Contains("Entry: hell\n")) << trace.Text();
  EXPECT_TRUE(trace.Contains("Entry: helXl\n")) << trace.Text();
}

// The Hello sample's edit box opens with the tap: what is typed in the tap's own frame and in the
// next one reaches it, the second text's leading blank included.
TEST_F(PlayerTest, KeysTypedRightAfterTheTapReachTheHelloEditBox) {
  hosttest::CopySamples(m_folder);
  const std::string replay = m_folder + "/quick.replay";
  std::ofstream(replay) << "5 tap 100 675\n5 type Ada\n6 type  Lovelace\n";
  t7test::CapturedTrace trace;
  FIBITMAP* picture = PlayHelloFrame(m_folder, replay, 8, m_folder + "/quick.png");
  ASSERT_NE(picture, nullptr);
  FreeImage_Unload(picture);
  EXPECT_TRUE(trace.Contains("Entry: Ada Lovelace\n")) << trace.Text();
}

// The Hello sample's Today window sprite (x 40 to 440, y 24 to 56) shows its item as captured: the
// item's white card with its name on it.
TEST_F(PlayerTest, TheHelloTodayWindowShowsItsItem) {
  hosttest::CopySamples(m_folder);
  FIBITMAP* picture = PlayHelloFrame(m_folder, "", 2, m_folder + "/today.png");
  ASSERT_NE(picture, nullptr);
  int white = 0, dark = 0;
  for (unsigned y = 28; y < 52; ++y)
    for (unsigned x = 44; x < 436; ++x) {
      const RGBQUAD p = PixelAt(picture, x, y);
      white += p.rgbRed > 240 && p.rgbGreen > 240 && p.rgbBlue > 240;
      dark += p.rgbRed < 80 && p.rgbGreen < 80 && p.rgbBlue < 80;
    }
  FreeImage_Unload(picture);
  EXPECT_GT(white, 5000) << "the card";
  EXPECT_GT(dark, 100) << "the name";
}

TEST_F(PlayerTest, AReplayFileThatIsNotReadableStopsTheStart) {
  player::Options options;
  options.root = m_folder;
  options.quiet = true;
  options.replay = m_folder + "/missing.replay";
  player::Player player(options);
  EXPECT_FALSE(player.Start());
}

TEST_F(PlayerTest, ASceneThatDoesNotLoadStopsTheStartAndTheTraceSaysWhy) {
  player::Options options;
  options.root = m_folder;
  options.scene = "/Samples/Missing/missing.t7";
  options.verbose = true;  // the engine's trace on standard error
  ::testing::internal::CaptureStderr();
  {
    player::Player player(options);
    EXPECT_FALSE(player.Start());
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\\Samples\\Missing\\missing.t7 could not be opened: a folder on its path does not exist"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("the scene /Samples/Missing/missing.t7 did not load"), std::string::npos) << said;
}

// However much the engine says while a scene fails to load, the player keeps and shows a bounded
// part of it: the first lines, a count of those left out, and the last lines, which end with the
// load's own word on why it stopped.
TEST_F(PlayerTest, ASceneThatDoesNotLoadShowsABoundedPartOfTheTraceOfItsLoad) {
  std::ofstream(m_folder + "/chatty.t7", std::ios::binary) << t7test::Utf16File(
      u"<Movie><Property Name=\"Platform\" Value=\"NoSuchPlatform\"/><LibraryManager><Library/></LibraryManager>"
      u"</Movie>");
  // The engine says far more than the bound as the scene's file is opened (20,000 lines of 44 bytes).
  constexpr int kChatter = 20000;
  platform::files::SetReadRedirect([](std::u16string_view path) -> std::optional<std::u16string> {
    if (path == u"\\chatty.t7")
      for (int i = 0; i < kChatter; ++i) Debug::Trace(u"what the engine says while it loads %05d\n", i);
    return std::nullopt;
  });
  player::Options options = QuietRun(16, 16, 1);
  options.quiet = false;
  options.scene = "/chatty.t7";
  ::testing::internal::CaptureStderr();
  {
    player::Player player(options);
    EXPECT_FALSE(player.Start());
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  platform::files::SetReadRedirect({});

  const std::string heading = "tessel7-player: the scene /chatty.t7 did not load; the engine's trace of the load says why:\n";
  const size_t at = said.find(heading);
  ASSERT_NE(at, std::string::npos) << said.substr(0, 300);
  const std::string trace = said.substr(at + heading.size());
  EXPECT_LE(trace.size(), player::LoadTrace::kKeptBytes + 100) << "the bound's worth and the count line";
  EXPECT_EQ(trace.rfind("what the engine says while it loads 00000\n", 0), 0u) << "the first line";
  const std::string reason = "Movie::Load - no platform is named \"NoSuchPlatform\" (the \"Platform\" of \\chatty.t7) \n";
  ASSERT_GE(trace.size(), reason.size());
  EXPECT_EQ(trace.substr(trace.size() - reason.size()), reason) << "the last line";
  // Whole lines, in order, with the count of those left out between: together, every line said.
  std::istringstream lines(trace.substr(0, trace.size() - reason.size()));
  int next = 0, leftOut = 0;
  for (std::string line; std::getline(lines, line);) {
    int count = 0;
    if (std::sscanf(line.c_str(), "... %d more lines", &count) == 1) {
      leftOut += count;
      next += count;
      continue;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "what the engine says while it loads %05d", next++);
    ASSERT_EQ(line, expected);
  }
  EXPECT_GT(leftOut, 0);
  EXPECT_EQ(next, kChatter);
}


TEST(PlayerServices, LoadsTheAlbumPlugInAndAServiceThatDoesNotLoadStopsTheStart) {
  t7test::TempDeviceRoot root;
  player::Options options;
  options.root = root.HostFolder();
  options.width = 16;
  options.height = 16;
  options.frames = 2;
  options.quiet = true;
  options.services = {"PictoriumService.dll"};
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.Run());
  }
  options.services = {"NoSuchService.dll"};
  player::Player player(options);
  EXPECT_FALSE(player.Start());
}


// Services post their results to the UI thread's dispatcher from threads of their own: the player
// registers its movie's dispatcher for the UI thread while it runs, and a post made while the loop
// sleeps wakes it and runs on the player's thread; once the player is gone, none is registered.
TEST_F(PlayerTest, CallsPostedToTheUiDispatcherFromAnotherThreadRunOnThePlayersThread) {
  player::Options options = QuietRun(16, 16, 0);
  options.seconds = 120;  // at most; the call posted ends the run
  const std::string first = m_folder + "/first.png";
  options.screenshots.emplace(1, first);
  std::thread::id ranOn;
  int runs = 0;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    CThreadDispatcher* ui = CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI);
    ASSERT_NE(ui, nullptr);
    // After the first frame the loop wants no more and waits on its queue: only the post wakes it.
    std::thread poster([&] {
      t7test::Eventually([&first] { return std::filesystem::exists(first); }, std::chrono::seconds(120));
      ui->Post([&] {
        ranOn = std::this_thread::get_id();
        ++runs;
        platform::window::PostQuit(0);
      });
    });
    EXPECT_TRUE(player.Run());
    poster.join();
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(CThreadDispatcher::GetDispatcherForThreadNoThrow(ThreadID_UI), nullptr);
}

// The root given on the command line brings its registry: what the scenes and the plug-ins read,
// and what the programs they start write there, is that root's, not the one the process began with.
TEST(PlayerRoot, TheRegistryIsTheOneOfTheRootGiven) {
  const t7test::SeededRegistry current;
  const std::string other = current.Root().HostFolder() + "/other";
  std::filesystem::create_directories(other);
  std::ofstream(other + "/registry.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\PlayerTest]\n\"root\"=dword:00000007\n";
  player::Options options;
  options.root = other;
  options.width = 16;
  options.height = 16;
  options.frames = 1;
  options.quiet = true;
  player::Player player(options);
  ASSERT_TRUE(player.Start());
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine, u"Software\\PlayerTest", u"root"), 7u);
}

// A scene script sees the module a plug-in registered opened, and what the host's services gave
// the plug-in: a setting of the command line, one of the registry, the orientation and the window.
TEST_F(PlayerTest, ASceneScriptSeesTheModuleAPlugInRegistered) {
  hosttest::CopySamples(m_folder);
  const std::u16string script = u"\ufefftrace(\"hosttest: \" .. tostring(hosttest) .. \"\\n\")\n";
  std::ofstream(m_folder + "/Samples/Hello/Quenro/hello.lua", std::ios::binary)
      .write(reinterpret_cast<const char*>(script.data()), static_cast<std::streamsize>(script.size() * 2));
  platform::registry::WriteString(platform::registry::kCurrentUser, player::ServiceHost::kStoreKey, u"farewell",
                                  u"bye");
  platform::registry::WriteString(platform::registry::kCurrentUser, player::ServiceHost::kStoreKey, u"greeting",
                                  u"not this");
  player::Options options = QuietRun(64, 48, 2);
  options.scene = "/Samples/Hello/hello.t7";
  options.services = {"HostTestService.dll"};
  options.settings = {{"greeting", "hello there"}};
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.Run());
  }
  EXPECT_TRUE(trace.Contains("hosttest: hello there, bye, mode 1, window yes\n")) << trace.Text();
}

// A handler that works for ever, in a loop of its own or inside native functions, is stopped once
// it has run for the script time, with an error that names it and the object it was called for
// (though the handler names no parameter), and the frames go on; a script that takes all the
// script memory gets "not enough memory" in its own pcall, and the handlers that need memory after
// it fail as script errors, not as a crash; so does one that makes the engine keep what would pass
// the limit.
TEST_F(PlayerTest, AnEndlessHandlerIsStoppedAndAScriptOutOfMemoryFailsAloneAndTheFramesGoOn) {
  hosttest::CopySamples(m_folder);
  // The trace of a run of the Hello sample with `script` for its script and those script limits.
  const auto run = [&](const std::u16string& script, size_t memoryBytes, uint32_t timeMs) {
    const std::u16string text = u"\ufeff" + script;
    std::ofstream(m_folder + "/Samples/Hello/Quenro/hello.lua", std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
    player::Options options = QuietRun(48, 64, 6);
    options.scene = "/Samples/Hello/hello.t7";
    options.scriptMemoryBytes = memoryBytes;
    options.scriptTimeMs = timeMs;
    t7test::CapturedTrace trace;
    player::Player player(options);
    EXPECT_TRUE(player.Start() && player.Run());
    return trace.Text();
  };

  // The endless work: a loop of the script's own, a tree of sorts whose order function sorts again
  // (no instruction of the script runs in it), a loop of long native work.
  for (const char16_t* work : {u"while true do end",
                               u"local T = setmetatable({}, {__call = table.sort})\n"
                               u"    for i = 1, 6 do T[i] = (i % 2 == 1) and T or pcall end\n"
                               u"    table.sort(T, pcall)",
                               u"for i = 1, 1e6 do local s = string.rep('z', 2^24 + i) end"}) {
    const std::string endless = run(u"local frames = 0\n"
                                    u"Dot.onUpdate:connect(function()\n"
                                    u"  frames = frames + 1\n"
                                    u"  if frames == 2 then\n" +
                                        std::u16string(work) +
                                        u"\n  end\n"
                                        u"  if frames == 4 then trace('frame 4 ran\\n') end\n"
                                        u"end)\n",
                                    luart::kDefaultMemoryLimit, 100);
    EXPECT_NE(endless.find("Error in lua code: function <\\Samples\\Hello\\Quenro\\hello.lua:2> for GLESSprite2D "
                           "'Dot' ran longer than 100 ms and was stopped\n"),
              std::string::npos)
        << endless;
    EXPECT_NE(endless.find("frame 4 ran\n"), std::string::npos) << endless;
  }

  // No time limit here: how long filling the memory takes depends on the machine.
  const std::string hog =
      run(u"hog = {}\n"
          u"local ok, message = pcall(function() for i = 1, 1e9 do hog[i] = string.rep('x', 65536) .. i end end)\n"
          u"hog[#hog] = nil hog[#hog] = nil collectgarbage()\n"
          u"trace('hog: ' .. message .. '\\n')\n"
          u"Dot.onUpdate:connect(function() local big = string.rep('y', 1048576) end)\n",
          size_t(32) << 20, 0);
  EXPECT_NE(hog.find("hog: not enough memory\n"), std::string::npos) << hog;
  EXPECT_NE(hog.find("Error in lua code: \\Samples\\Hello\\Quenro\\hello.lua:5: not enough memory (1 MB more asked for; "
                     "the scene holds "),
            std::string::npos)
      << hog;

  // What the engine keeps for a script (copies of a long string in a collection) counts under the
  // same limit: the handler that would take more fails, and the frames go on.
  const std::string kept =
      run(u"local s, v = string.rep('w', 1048576), VectorNotifystring()\n"
          u"Dot.onUpdate:connect(function() for i = 1, 40 do v:push_back(s) end end)\n",
          size_t(32) << 20, 0);
  EXPECT_NE(kept.find("Error in lua code: \\Samples\\Hello\\Quenro\\hello.lua:2: not enough memory for 'push_back' of "
                      "VectorNotifystring (the scene holds "),
            std::string::npos)
      << kept;

  // Nodes made and attached by the thousand every frame: the tree the frames keep holds more than
  // the limit, and from then on each handler fails before it is called, the engine's own work in
  // the state (arguments pushed, references let go at the end) is never refused, and the run ends
  // as any other.
  const std::string nodes =
      run(u"Dot.onUpdate:connect(function() for i = 1, 10000 do local n = Node() Dot:Attach(n) swig_disown(n) end end)\n",
          size_t(32) << 20, 0);
  EXPECT_NE(nodes.find("hello.lua:1: not enough memory for '"), std::string::npos) << nodes;
  EXPECT_NE(nodes.find("not enough memory to call a handler (the scene holds "), std::string::npos) << nodes;
}

// Thousands of timers of 1 ms (10, the least a timer waits) that each take a millisecond of the
// virtual clock as they fire are due again long before all of them have fired: the frames still
// come at their rate, each after a frame's time of firings at most.
TEST_F(PlayerTest, FramesKeepTheirRateHoweverManyTimersAreDue) {
  namespace window = platform::window;
  t7test::ScopedVirtualClock clock(1000);
  static struct Firings {
    t7test::ScopedVirtualClock* clock = nullptr;
    std::vector<uintptr_t> timers;
    long count = 0;
  } firings;
  firings = {&clock, {}, 0};
  constexpr long kStopped = 20000;  // the timers are killed then, so that a loop they starve ends
  const auto fire = [](window::Handle, uint32_t, uintptr_t, uint32_t) {
    firings.clock->Advance(1);
    if (++firings.count == kStopped)
      for (uintptr_t id : firings.timers) window::KillTimer(nullptr, id);
  };
  player::Player player(QuietRun(32, 32, 20));
  ASSERT_TRUE(player.Start());
  for (int i = 0; i < 3000; ++i) firings.timers.push_back(window::SetTimer(nullptr, 0, 1, fire));
  const uint32_t start = platform::TickCount();
  EXPECT_TRUE(player.Run());
  const uint32_t took = platform::TickCount() - start;
  for (uintptr_t id : firings.timers) window::KillTimer(nullptr, id);
  EXPECT_EQ(player.FramesDrawn(), 20);
  EXPECT_LT(firings.count, kStopped);
  EXPECT_LT(took, 20 * 2 * 34u) << "virtual milliseconds for 20 frames of 33 ms";
}

// The player and the display's orientation, which Pivotly turns from another process: the window
// fills the screen as the display stands, and a running player follows a turn.
class PlayerRotation : public ::testing::Test {
 protected:
  player::Options QuietRun(int frames, const std::string& shot) const {
    player::Options options;
    options.root = m_registry.Root().HostFolder();
    options.width = 48;
    options.height = 64;
    options.frames = frames;
    options.quiet = true;
    options.screenshots.emplace(frames, shot);
    return options;
  }

  // Pivotly, in a process of its own on this test's device; true when it turned the display.
  static bool Toggle() {
    platform::process::Started started;
    t7test::RegisterDevicePrograms();
    return platform::process::Start(u"Pivotly.exe", u"", &started) &&
           platform::process::Wait(started.processId, 10000) == 0;
  }

  // The width and height of a PNG file; 0 x 0 when it can't be read.
  static std::pair<unsigned, unsigned> PictureSize(const std::string& file) {
    FIBITMAP* picture = FreeImage_Load(FIF_PNG, file.c_str(), PNG_DEFAULT);
    if (!picture) return {0, 0};
    const std::pair<unsigned, unsigned> size{FreeImage_GetWidth(picture), FreeImage_GetHeight(picture)};
    FreeImage_Unload(picture);
    return size;
  }

  t7test::SeededRegistry m_registry;
  const std::string m_shot = m_registry.Root().HostFolder() + "/shot.png";
};

TEST_F(PlayerRotation, APlayerStartedAfterAToggleFillsTheTurnedScreen) {
  ASSERT_TRUE(Toggle());
  {
    player::Player player(QuietRun(2, m_shot));
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.Run());
  }
  EXPECT_EQ(PictureSize(m_shot), std::make_pair(64u, 48u));
}

// A scene is not told of a turn: its camera keeps its viewport, which is measured from the window's
// top-left, so the Hello sample's 480 x 800 camera draws on the turned window's left, the rest of
// the window stays black, and a tap lands on what is drawn under it (the badge turns red).
TEST_F(PlayerRotation, TheSceneKeepsItsCameraAndDrawsOnTheTurnedWindowsLeft) {
  const std::string root = m_registry.Root().HostFolder();
  hosttest::CopySamples(root);
  ASSERT_TRUE(Toggle());
  player::Options options = QuietRun(12, m_shot);
  options.width = 480;
  options.height = 800;
  options.scene = "/Samples/Hello/hello.t7";
  options.replay = root + "/badge.replay";
  std::ofstream(options.replay) << "5 tap 390 130\n";
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(player.Run());
  }
  FIBITMAP* picture = FreeImage_Load(FIF_PNG, m_shot.c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(picture), 800u);
  EXPECT_EQ(FreeImage_GetHeight(picture), 480u);
  int litOnTheLeft = 0, litOnTheRight = 0;
  for (unsigned y = 0; y < 480; y += 16) {
    for (unsigned x = 0; x < 800; x += 16) {
      const RGBQUAD pixel = PixelAt(picture, x, y);
      (x < 480 ? litOnTheLeft : litOnTheRight) += pixel.rgbRed + pixel.rgbGreen + pixel.rgbBlue > 24;
    }
  }
  const RGBQUAD badge = PixelAt(picture, 390, 130);
  FreeImage_Unload(picture);
  EXPECT_EQ(litOnTheLeft, 30 * 30) << "the camera's top 480 rows fill the left";
  EXPECT_EQ(litOnTheRight, 0);
  EXPECT_GT(badge.rgbRed, 200) << "the tapped badge is red";
  EXPECT_TRUE(trace.Contains("hello: the badge was tapped and turns red")) << trace.Text();
}

TEST_F(PlayerRotation, ARunningPlayerSkipsPresentingUntilItHasFollowedATurn) {
  t7test::CapturedTrace trace;
  player::Player player(QuietRun(4, m_shot));
  ASSERT_TRUE(player.Start());
  // The display turns in another process; the player hears of it, as this test does, through the
  // registry's watcher, and this test waits until it has.
  platform::Event heard(true, false);
  const uint32_t watch = platform::display::WatchOrientation([&heard] { heard.Set(); });
  ASSERT_TRUE(Toggle());
  EXPECT_TRUE(heard.Wait(10000));
  platform::display::UnwatchOrientation(watch);

  EXPECT_TRUE(player.Run());
  EXPECT_EQ(player.FramesDrawn(), 4);
  EXPECT_TRUE(trace.Contains("orvantamain - [Rotation] Skip eglSwapbuffer. (48,64)-(64,")) << trace.Text();
  EXPECT_EQ(PictureSize(m_shot), std::make_pair(64u, 48u)) << "the frames after the turn are presented turned";
}

}  // namespace
