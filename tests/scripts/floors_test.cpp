// Tests of scripts/floors, the check of the engine's floors: each kind of site it fails on, each on
// a made-up engine of its own, and what it lets pass (a folder's own private header, a lower
// floor's public header, a header from outside the engine, a named site).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;  // path in the engine, text

// The check's verdict on an engine made of these files alone.
t7test::CommandResult Floors(const Files& files) {
  const fs::path engine = fs::path(testing::TempDir()) / ("floors-" + std::to_string(::getpid()));
  fs::remove_all(engine);
  fs::create_directories(engine / "src");
  fs::create_directories(engine / "include" / "tessel7");
  for (const auto& [path, text] : files) {
    fs::create_directories((engine / path).parent_path());
    std::ofstream(engine / path) << text;
  }
  const t7test::CommandResult verdict = t7test::RunCommand("sh '" T7_SCRIPTS "/floors' '" + engine.string() + "'");
  fs::remove_all(engine);
  return verdict;
}

struct Case {
  const char* what;
  Files files;
  int exitCode;
  const char* said;  // a line of the output, whole; null: the check prints nothing
};

TEST(Floors, EachKindOfSiteIsFoundAndOnlyTheAllowedOnesPass) {
  const Case cases[] = {
      {"a public header of a higher floor",
       {{"src/scene/Up.cpp", "#include \"tessel7/render/Camera.h\"\n"},
        {"include/tessel7/render/Camera.h", "class Camera {};\n"}},
       1,
       "src/scene/Up.cpp:1 -> tessel7/render/Camera.h (NOT ALLOWED)"},
      {"a relative path down into another folder's private header",
       {{"src/render/Draw.cpp", "// Draws.\n#include \"../pictures/Rows.h\"\n"}, {"src/pictures/Rows.h", ""}},
       1,
       "src/render/Draw.cpp:2 -> ../pictures/Rows.h (NOT ALLOWED: a private header of pictures)"},
      {"a bare name reaching another folder's private header",
       {{"src/render/Draw.cpp", "#include \"PngPicture.h\"\n"}, {"src/pictures/PngPicture.h", ""}},
       1,
       "src/render/Draw.cpp:1 -> PngPicture.h (NOT ALLOWED: a private header of pictures)"},
      {"a folder's private header from its own public header",
       {{"include/tessel7/render/A.h", "#include \"../../../src/render/B.h\"\n"}, {"src/render/B.h", ""}},
       1,
       "include/tessel7/render/A.h:1 -> ../../../src/render/B.h (NOT ALLOWED: a private header of render)"},
      {"a forward declaration of a higher floor's type",
       {{"include/tessel7/scene/Holder.h", "namespace tessel7 {\nclass Camera;\n}\n"},
        {"include/tessel7/render/Camera.h", "namespace tessel7 {\nclass TESSEL7_API Camera : public Node {\n};\n}\n"}},
       1,
       "include/tessel7/scene/Holder.h:2 -> declares Camera of render (NOT ALLOWED)"},
      {"a folder's own private header, a lower floor's public header, a header from outside",
       {{"src/render/Draw.cpp",
         "#include \"Own.h\"\n#include \"tessel7/scene/Node.h\"\n#include \"platform/x.h\"\nclass Node;\n"},
        {"src/render/Own.h", ""},
        {"include/tessel7/scene/Node.h", "class Node {\n};\n"}},
       0,
       nullptr},
      {"a named site",
       {{"src/scene/Node.cpp", "#include \"tessel7/render/GLESBaseCamera.h\"\n"},
        {"include/tessel7/render/GLESBaseCamera.h", ""}},
       0,
       "src/scene/Node.cpp:1 -> tessel7/render/GLESBaseCamera.h (named)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const t7test::CommandResult verdict = Floors(c.files);
    EXPECT_EQ(verdict.exitCode, c.exitCode) << verdict.output;
    EXPECT_EQ(verdict.output, c.said == nullptr ? std::string() : std::string(c.said) + "\n");
  }
}

}  // namespace
