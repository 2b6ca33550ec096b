// The examples of docs/, taken from the guide as it is written there and played. The scenes of
// docs/scenes.md (each block under its "file:" mark): the tap the first one describes turns the
// square red and is traced, what is typed into its edit box is traced, and its list shows its rows;
// the second one's keyframes loop in its component and play once in the scene. The script examples
// of docs/scripting.md (each block under its "example:" mark) run in the first scene in place of its
// script, given the input the text speaks of, and trace what the text says they do. A guide whose
// example no longer plays, or a script example that no test runs, fails here.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "Player.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/Eventually.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

namespace fs = std::filesystem;

// A fenced block of the docs and the mark before it ("file: PATH" or "example: NAME[, after OTHER]").
struct Block {
  std::string page;
  std::string mark;
  std::string language;
  std::string text;
};

std::vector<Block> Blocks(const std::string& page) {
  std::ifstream in(T7_DOCS "/" + page);
  std::vector<Block> blocks;
  std::string line, mark;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (inBlock) {
      if (line.rfind("```", 0) == 0)
        inBlock = false;
      else
        blocks.back().text += line + "\n";
    } else if (line.rfind("<!-- ", 0) == 0 && line.find(" -->") != std::string::npos) {
      mark = line.substr(5, line.find(" -->") - 5);
    } else if (line.rfind("```", 0) == 0) {
      blocks.push_back({page, mark, line.substr(3), ""});
      mark.clear();
      inBlock = true;
    } else if (!line.empty()) {
      mark.clear();
    }
  }
  return blocks;
}

// The guide's files: device path to text, from each block under a "file:" mark (the scenes of
// scenes.md, the strings files of scripting.md's examples).
std::map<std::string, std::string> GuideFiles() {
  std::map<std::string, std::string> files;
  for (const char* page : {"scenes.md", "scripting.md"})
    for (const Block& block : Blocks(page))
      if (block.mark.rfind("file: ", 0) == 0) files[block.mark.substr(6)] = block.text;
  return files;
}

// Writes the files into the root as the guide says to save them: XML as UTF-16 with its mark.
void WriteGuide(const std::string& root, const std::map<std::string, std::string>& files) {
  for (const auto& [path, text] : files) {
    const fs::path file = fs::path(root) / path;
    fs::create_directories(file.parent_path());
    const bool xml = file.extension() == ".t7" || file.extension() == ".xml";
    std::ofstream(file, std::ios::binary) << (xml ? t7test::Utf16File(platform::Utf8ToUtf16(text)) : text);
  }
}

RGBQUAD PixelAt(FIBITMAP* picture, unsigned x, unsigned y) {
  RGBQUAD pixel{};
  FreeImage_GetPixelColor(picture, x, FreeImage_GetHeight(picture) - 1 - y, &pixel);
  return pixel;
}

// A quiet run of a scene of the root for a number of frames, with a replay when one is given.
player::Options QuietRun(const std::string& root, const std::string& scene, long frames, const std::string& replay) {
  player::Options options;
  options.root = root;
  options.frames = frames;
  options.quiet = true;
  options.scene = scene;
  if (!replay.empty()) {
    std::ofstream(root + "/input.replay") << replay;
    options.replay = root + "/input.replay";
  }
  return options;
}

TEST(Guide, TheExampleScenePlaysAsTheGuideSays) {
  t7test::SeededRegistry registry;
  const std::string root = registry.Root().HostFolder();
  const auto files = GuideFiles();
  ASSERT_EQ(files.size(), 7u) << "two scenes: the guide's scene, script and strings, the loop's scene and script; "
                                  "and the language example's two strings files";
  WriteGuide(root, files);

  // The square tapped, then the edit box, and "hi" typed into it once it has opened.
  player::Options options =
      QuietRun(root, "/Samples/Guide/guide.t7", 30, "10 tap 80 180\n12 tap 300 140\n13 type hi\n");
  options.screenshots.emplace(30, root + "/guide.png");
  t7test::CapturedTrace trace;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Run());
  }
  EXPECT_TRUE(trace.Contains("guide: tapped 1")) << trace.Text();
  EXPECT_TRUE(trace.Contains("guide: note hi")) << trace.Text();
  EXPECT_EQ(ProblemTally::Summary(), "") << "nothing went wrong";

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, (root + "/guide.png").c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  const RGBQUAD square = PixelAt(picture, 80, 180);
  EXPECT_GT(square.rgbRed, 200) << "the tapped square is red";
  EXPECT_LT(square.rgbGreen, 100);
  // The first row: its bar, and the light glyphs of "Row 1" on it.
  const RGBQUAD bar = PixelAt(picture, 300, 300);
  EXPECT_NEAR(bar.rgbBlue, 120, 12) << "the row's bar";
  int light = 0;
  for (unsigned y = 285; y < 335; ++y)
    for (unsigned x = 30; x < 120; ++x) light += PixelAt(picture, x, y).rgbRed > 200;
  FreeImage_Unload(picture);
  EXPECT_GT(light, 20) << "the row's label";
}

TEST(Guide, TheLoopingKeyframesPlayAsTheGuideSays) {
  t7test::SeededRegistry registry;
  const std::string root = registry.Root().HostFolder();
  WriteGuide(root, GuideFiles());
  t7test::CapturedTrace trace;
  {
    player::Player player(QuietRun(root, "/Samples/Loop/loop.t7", 75, ""));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Run());
  }
  EXPECT_EQ(ProblemTally::Summary(), "");
  size_t at = 0;
  for (const char* line : {"frame 15: square 51%, dot 51%", "frame 30: square 0%, dot 0%", "frame 45: square 0%, dot 51%",
                           "frame 60: square 0%, dot 0%", "frame 75: square 0%, dot 51%"}) {
    at = trace.Text().find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in:\n" << trace.Text();
  }
}

// A script example of the docs: what it is given and what it must trace, in order.
struct ScriptExample {
  const char* name;
  long frames;
  const char* replay;
  std::vector<std::string> traced;
  bool albumService;
};
void PrintTo(const ScriptExample& example, std::ostream* out) { *out << example.name; }

const ScriptExample kScriptExamples[] = {
    {"position",
     50,
     "",
     {"x 100", "guide.lua:4: Invalid argument 2 to 'Position' of GLESSprite2D 'Square' (Vector3Property expected, got "
               "Vector3)\n",
      "arrived right: x 300"},
     false},
    {"size", 3, "", {"120 x 40\n", "0 x 0\n"}, false},
    // Two taps on the square: the handler takes itself off at the first.
    {"events", 15, "5 tap 80 180\n10 tap 80 180\n", {"pressed\n"}, false},
    // A tap on the square, then one beside it.
    {"input",
     15,
     "5 tap 80 180\n10 tap 300 180\n",
     {"square: down\n", "square: press\n", "title: up\n", "square: down\n", "title: down\n", "title: up\n"},
     false},
    // A tap on the third row (the list's top is 280 pixels down, its rows 60 high).
    {"list", 10, "5 tap 200 430\n", {"selected 2 (was -1): Row 3\n", "selected -1 (was 2): none\n"}, false},
    // Two items to a row: the right half of the third row is entry 5.
    {"columns",
     10,
     "5 tap 300 430\n",
     {"entry 2 at (0, -120)\n", "entry 2 at (0, -60), entry 3 at (200, -60)\n", "selected 5 (was -1): Row 6\n"},
     false},
    {"keyboard",
     10,
     "5 tap 80 180\n6 key 65\n",
     {"attempt to call global 'Keyboard' (a userdata value)\n", "key 65 at 80, 180\n"},
     false},
    {"libraries",
     3,
     "",
     {"io nil, os nil, debug nil\n", "loadfile: function\n", "loadlib: nil\n"},
     false},
    // A drag of 250 pixels up the list, let go while moving; once the list is at rest, a tap on it.
    {"scroll",
     320,
     "10 down 200 700\n11 move 200 650\n12 move 200 600\n13 move 200 550\n14 move 200 500\n15 move 200 450\n"
     "16 up 200 450\n300 tap 200 430\n",
     {"at rest ", "tapped row "},
     false},
    {"timeline", 100, "", {"beat 1\n", "beat 2\n", "beat 3\n"}, false},
    // German words linked, then English ones in their place, from the next frame on.
    {"language", 3, "", {"true\n", "Hallo\n", "Tap the square\n", "Hallo\n", "Hello\n"}, false},
    {"process", 3, "", {"Program \"/bin/sh\" not started: the device has no such program"}, true},
};

// The script examples in the docs, by name, each with the code of the example it follows first.
std::map<std::string, std::string> ScriptExamples(std::vector<std::string>* unmarked) {
  std::map<std::string, std::string> examples;
  for (const char* page : {"scenes.md", "scripting.md"}) {
    for (const Block& block : Blocks(page)) {
      if (block.language != "lua" || block.mark.rfind("file: ", 0) == 0) continue;
      if (block.mark.rfind("example: ", 0) != 0) {
        unmarked->push_back(block.page + ": " + block.text.substr(0, block.text.find('\n')));
        continue;
      }
      std::string name = block.mark.substr(9);
      std::string code = block.text;
      if (const size_t after = name.find(", after "); after != std::string::npos) {
        code = examples[name.substr(after + 8)] + code;
        name.resize(after);
      }
      examples[name] = code;
    }
  }
  return examples;
}

TEST(Guide, EveryScriptExampleIsMarkedAndRun) {
  std::vector<std::string> unmarked;
  const auto examples = ScriptExamples(&unmarked);
  EXPECT_EQ(unmarked, std::vector<std::string>()) << "script blocks without an \"example:\" mark";
  for (const auto& [name, code] : examples) {
    bool run = false;
    for (const ScriptExample& example : kScriptExamples) run = run || name == example.name;
    EXPECT_TRUE(run) << "the example \"" << name << "\" has no run here";
  }
  for (const ScriptExample& example : kScriptExamples)
    EXPECT_EQ(examples.count(example.name), 1u) << "the docs have no example \"" << example.name << "\"";
}

class GuideScript : public ::testing::TestWithParam<ScriptExample> {};

TEST_P(GuideScript, RunsInTheGuidesSceneAndDoesWhatTheTextSays) {
  const ScriptExample& example = GetParam();
  std::vector<std::string> unmarked;
  const auto examples = ScriptExamples(&unmarked);
  const auto code = examples.find(example.name);
  ASSERT_NE(code, examples.end()) << "the docs have no example " << example.name;

  t7test::SeededRegistry registry;
  // Frames as fast as they come: the examples count frames, not time.
  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"tessel7RenderingUpperLimit", 1001);
  const std::string root = registry.Root().HostFolder();
  auto files = GuideFiles();
  files["Samples/Guide/Quenro/guide.lua"] = code->second;
  WriteGuide(root, files);
  // The program the process example starts: it says it ran by writing a file.
  fs::create_directories(root + "/windows");
  std::ofstream(root + "/windows/notify") << "#!/bin/sh\necho \"notify: $1\" > \"$TESSEL7_ROOT/notified.txt\"\n";
  ::chmod((root + "/windows/notify").c_str(), 0755);

  player::Options options = QuietRun(root, "/Samples/Guide/guide.t7", example.frames, example.replay);
  if (example.albumService) options.services = {"PictoriumService.dll"};
  t7test::CapturedTrace trace;
  t7test::CapturedDebugOutput output;
  {
    player::Player player(options);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Run());
  }
  EXPECT_EQ(ProblemTally::Summary(), "") << "nothing went wrong";
  const std::string said = trace.Text() + output.Text();
  size_t at = 0;
  for (const std::string& line : example.traced) {
    at = said.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in:\n" << said;
    at += line.size();
  }

  if (example.name == std::string("events")) {
    EXPECT_EQ(said.find("pressed\n", at), std::string::npos) << "the second tap finds no handler";
  } else if (example.name == std::string("scroll")) {
    // Further down than the drag itself, with items used again for the rows that came in.
    int offset = 0, row = 0, made = 0, items = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + said.find("at rest "), "at rest %d pixels down, on row %d; %d rows made in %d items",
                          &offset, &row, &made, &items),
              4)
        << said;
    EXPECT_GE(offset, 200);
    EXPECT_GE(row, 4);
    EXPECT_GT(made, items) << "recycled items were made again";
    EXPECT_LE(items, 11);
    // The first tap after the glide is a tap, on the row under it: the third row of the view, 150
    // pixels into the list.
    int tapped = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + said.find("tapped row "), "tapped row %d", &tapped), 1) << said;
    EXPECT_EQ(tapped, (offset + 150) / 60 + 1);
  } else if (example.name == std::string("process")) {
    // The program the example starts writes it in its own time, however loaded the machine.
    EXPECT_TRUE(t7test::Eventually([&] { return fs::exists(root + "/notified.txt"); }, std::chrono::minutes(2)));
    std::ifstream notified(root + "/notified.txt");
    std::string line;
    std::getline(notified, line);
    EXPECT_EQ(line, "notify: hello");
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, GuideScript, ::testing::ValuesIn(kScriptExamples),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
