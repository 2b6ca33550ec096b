// Text node tests: drawn headless under an orthographic camera over a known background and read
// back. Black and white text take one pass and other colours two (counted as the frame's draws);
// text covers pixels inside its box only; inverted and plain bitmaps agree; opacity fades;
// an empty text or a box below a pixel draws nothing and makes no font; the same text is not drawn
// again; a centred text is placed in its box and its texture sized to the text; a cached text
// shown again is uploaded without drawing (counted at the text service); a font path that does not
// resolve falls back to the system font; the auto-test record names the string; Chinese, Japanese
// and Korean systems draw every line twice and make a size-34 font at 36, and texts drawn at two
// sizes or from two fonts keep their own bitmaps and layouts. Highlighting: a pattern colours its
// matches without link events, also where the text is cut, an invalid one highlights nothing, one
// that backtracks at every place of its text gives up within its steps and says so, and the
// highlights of all the texts of a frame share the frame's steps,
// script match data flags characters until the string changes, a link shows its background and
// underline, a press on a link fires the link events, and taps through the movie find the links
// of scaled, turned and nested texts. "String" and "Color" follow keyframes.
#include "tessel7/render/GLESText.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "SceneRenderTest.h"
#include "support/CapturedTrace.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/scene/MouseEvent.h"
#include "tessel7/scene/XmlDeserializer.h"
#include "tessel7/text/TextCache.h"
#include "tessel7/text/TextRegex.h"

namespace t7test {
namespace {

namespace gdi = platform::gdi;
namespace reg = platform::registry;
using ostrim::fixed;
using tessel7::GLESSprite2D;
using tessel7::GLESText;
using tessel7::Point;
using tessel7::TextRegex;
using Pixel = HeadlessGL::Pixel;
namespace MouseButton = tessel7::MouseButton;
namespace MouseButtonEvent = tessel7::MouseButtonEvent;

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kGrey{128, 128, 128, 255};
constexpr const char16_t* kMono = u"\\windows\\DejaVuSansMono.ttf";
const fixed kOneHalf = fixed::FromRaw(0x8000);

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TextTest : public SceneRenderTest {
 protected:
  TextTest() {
    m_registry.Root().Write("windows/DejaVuSansMono.ttf",
                            FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  }
  ~TextTest() override { tessel7::TextCache::Destroy(); }

  // A text whose box's top-left corner is at pixel (x, y), in the bold mono face.
  GLESText* AddText(int x, int y, int width, int height, const char16_t* text, Color colour,
                    tessel7::Node* parent = nullptr) {
    GLESText* node = Add<GLESText>(parent);
    node->GetPosition().Set(Vector3(Fixed(x), Fixed(-y), fixed()));
    node->GetSize().Set(Size{Fixed(width), Fixed(height)});
    node->SetString(text);
    node->SetColor(colour);
    node->SetFontPath(kMono);
    node->SetFontSize(24);
    node->SetBold(true);
    return node;
  }
  // A frame, and the draw calls that reached GL in it.
  uint64_t DrawnFrame() {
    const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
    Frame();
    return CGLESStateMachine::Instance().DrawCalls() - before;
  }
  void Background(const Color& colour) {
    GLESSprite2D* sprite = Add<GLESSprite2D>();
    sprite->GetSize().Set(Size{Fixed(kSide), Fixed(kSide)});
    sprite->SetColor(colour);
  }

  // The pixels that differ from the background, and the extreme value of a channel among them.
  Coverage Changed(const Pixel& background) const {
    const std::vector<Pixel> pixels = m_gl.ReadPixels(0, 0, kSide, kSide);
    int left = kSide, top = kSide, right = -1, bottom = -1, count = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (!HeadlessGL::Near(pixels[y * kSide + x], background, 12)) {
          ++count;
          left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    return count == 0 ? Coverage{} : Coverage{left, top, right - left + 1, bottom - top + 1, count};
  }
  bool AnyNear(const Pixel& colour, int tolerance = 24) const { return CoverageOf(colour, tolerance).count > 0; }
  static bool Inside(const Coverage& c, int x, int y, int width, int height) {
    return c.count > 0 && c.x >= x && c.y >= y && c.x + c.width <= x + width && c.y + c.height <= y + height;
  }

  SeededRegistry m_registry;
};

struct PassCase {
  const char* name;
  Color colour;
  int passes;
  Pixel fullCoverage;
};

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class TextPassTest : public TextTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(TextPassTest, DrawsInItsPassesAndOnlyInsideItsBox) {
  const PassCase& c = GetParam();
  Background(Color{128, 128, 128, 255});
  GLESText* text = AddText(4, 10, 56, 30, u"HIH", c.colour);
  // The background's draw, then one for each pass (each blends in its own way).
  EXPECT_EQ(DrawnFrame(), 1u + c.passes);
  EXPECT_NE(text->GetTextureName(), 0u);
  const Coverage changed = Changed(kGrey);
  EXPECT_TRUE(Inside(changed, 4, 10, 56, 30)) << ::testing::PrintToString(changed);
  EXPECT_TRUE(AnyNear(c.fullCoverage)) << "the glyphs' stems show the text colour";
}

INSTANTIATE_TEST_SUITE_P(Colours, TextPassTest,
                         ::testing::Values(PassCase{"Black", Color{0, 0, 0, 255}, 1, kBlack},
                                           PassCase{"White", Color{255, 255, 255, 0}, 1, {255, 255, 255, 255}},
                                           PassCase{"Red", Color{255, 0, 0, 255}, 2, {255, 0, 0, 255}},
                                           PassCase{"Teal", Color{0, 128, 128, 255}, 2, {0, 128, 128, 255}}),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST_F(TextTest, OpacityFadesTheText) {
  GLESText* text = AddText(4, 10, 56, 30, u"HIH", Color{255, 255, 255, 255});
  text->GetOpacity().Set(Fixed(50));
  Frame();
  EXPECT_TRUE(AnyNear(Pixel{128, 128, 128, 255}, 12));
  EXPECT_FALSE(AnyNear(Pixel{255, 255, 255, 255}, 40));
}

TEST_F(TextTest, InvertedAndPlainBitmapsShowTheSameText) {
  GLESText* text = AddText(4, 10, 56, 30, u"HIH", Color{255, 255, 255, 255});
  Frame();
  const Coverage inverted = Changed(kBlack);
  text->GetInvertTextMask().Set(false);
  text->SetFontSize(25);  // a font change draws anew
  text->SetFontSize(24);
  Frame();
  const Coverage plain = Changed(kBlack);
  EXPECT_GT(inverted.count, 20);
  EXPECT_NEAR(plain.x, inverted.x, 1);
  EXPECT_NEAR(plain.width, inverted.width, 2);
  EXPECT_NEAR(plain.count, inverted.count, inverted.count / 5);
}

TEST_F(TextTest, EmptyTextOrABoxBelowAPixelDrawsNothingAndMakesNoFont) {
  struct Case {
    const char16_t* text;
    double width, height;
  } cases[] = {{u"", 50, 30}, {u"Hi", 0.5, 30}, {u"Hi", 50, 0.75}};
  for (const Case& c : cases) {
    GLESText* text = AddText(0, 0, 10, 10, c.text, Color{255, 255, 255, 255});
    text->GetSize().Set(Size{ostrim::FixedFromFloat(static_cast<float>(c.width)),
                             ostrim::FixedFromFloat(static_cast<float>(c.height))});
    const uint64_t drawn = gdi::TextDrawCount();
    EXPECT_EQ(DrawnFrame(), 0u);
    EXPECT_EQ(text->GetFont(), nullptr);
    EXPECT_EQ(text->GetTextureName(), 0u);
    EXPECT_EQ(gdi::TextDrawCount(), drawn);
    EXPECT_EQ(Changed(kBlack).count, 0);
    m_camera->Detach(text);
    delete text;
  }
}

TEST_F(TextTest, TheSameTextIsNotDrawnAgain) {
  GLESText* text = AddText(4, 10, 56, 30, u"One", Color{255, 255, 255, 255});
  Frame();
  const uint32_t texture = text->GetTextureName();
  const uint64_t drawn = gdi::TextDrawCount();
  Frame();
  text->SetString(u"One");
  Frame();
  EXPECT_EQ(gdi::TextDrawCount(), drawn);
  EXPECT_EQ(text->GetTextureName(), texture);
  text->SetString(u"Two");
  Frame();
  EXPECT_GT(gdi::TextDrawCount(), drawn);
  EXPECT_EQ(text->GetLocalizeText(), u"Two");
}

TEST_F(TextTest, ACentredTextIsPlacedInItsBoxAndItsTextureSizedToIt) {
  // Ten cells of the mono face at 17 pixels: 100 x 20.
  GLESText* text = AddText(0, 0, 200, 50, u"0123456789", Color{255, 255, 255, 255});
  text->SetBold(false);
  text->SetFontSize(17);
  text->SetHorizontalAlignment(tessel7::Alignment::HorizontalCenter);
  text->SetVerticalAlignment(tessel7::Alignment::VerticalCenter);
  Frame();
  ASSERT_EQ(text->GetTextPosition().boxes.size(), 10u);
  EXPECT_EQ(text->GetTextPosition().boxes.back().right, 100);
  EXPECT_EQ(text->GetTextPosition().boxes.back().bottom, 20);
  EXPECT_EQ(text->GetTextureWidth(), 128);
  EXPECT_EQ(text->GetTextureHeight(), 32);
  EXPECT_EQ(text->GetTextX(), 50);
  EXPECT_EQ(text->GetTextY(), 15);
}

TEST_F(TextTest, ACachedTextShownAgainIsUploadedWithoutDrawing) {
  GLESText* text = AddText(4, 10, 56, 30, u"HIH", Color{255, 255, 255, 255});
  text->SetCache(true);
  Frame();
  const Coverage first = Changed(kBlack);
  text->SetVisible(false);
  Frame();
  EXPECT_EQ(text->GetTextureName(), 0u);
  const uint64_t drawn = gdi::TextDrawCount();
  text->SetVisible(true);
  Frame();
  EXPECT_EQ(gdi::TextDrawCount(), drawn);
  EXPECT_NE(text->GetTextureName(), 0u);
  EXPECT_EQ(Changed(kBlack), first);
}

TEST_F(TextTest, AFontPathThatDoesNotResolveDrawsInTheSystemFont) {
  CapturedTrace trace;
  GLESText* text = AddText(4, 10, 56, 30, u"Hello", Color{255, 255, 255, 255});
  text->SetFontPath(u"\\windows\\nope.ttf");
  Frame();
  EXPECT_TRUE(trace.Contains("Invalid font path(XML): \\windows\\nope.ttf String: Hello"));
  ASSERT_NE(text->GetFont(), nullptr);
  EXPECT_NE(static_cast<gdi::Object>(*text->GetFont()), nullptr);
  EXPECT_GT(Changed(kBlack).count, 0);
}

TEST_F(TextTest, DumpDataRecordsTheScreenRectangleAndTheString) {
  GLESText* text = AddText(4, 10, 56, 30, u"Hi", Color{255, 255, 255, 255});
  text->SetInstanceName(u"Greeting");
  Frame();
  ASSERT_TRUE(text->DumpData(0));
  const std::u16string kept(m_movie.GetListViewItemAttribute().View());
  const std::u16string_view record = u"Obj Instance name=Greeting rect=4 10 60 40 string=Hi ";
  ASSERT_GE(kept.size(), record.size());
  EXPECT_EQ(kept.substr(kept.size() - record.size()), record) << "the last text kept";
}

// Runs in a child, since the system's language is read once per process: under Japanese a text
// of size 34 without an inverted mask gets a font of 36 and its line is drawn twice.
TEST_F(TextTest, EastAsianSystemsDrawEachLineTwiceAndMakeSize34At36) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  m_registry.SetDword(reg::kLocalMachine, u"nls", u"SystemLCID", 1041);
  GLESText* text = AddText(4, 10, 56, 40, u"Ab", Color{255, 255, 255, 255});
  text->SetBold(false);
  text->SetFontSize(34);
  text->GetInvertTextMask().Set(false);
  const auto rules = [&] {
    const uint64_t drawn = gdi::TextDrawCount();
    Frame();
    int failures = gdi::TextDrawCount() - drawn == 2 ? 0 : 1;
    tessel7::FontResource expected;
    expected.Load(kMono, u"", 36, false, false, false, false);
    const gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
    gdi::TextMetrics made, wanted;
    gdi::SelectObject(dc, *text->GetFont());
    gdi::GetTextMetrics(dc, &made);
    gdi::SelectObject(dc, expected);
    gdi::GetTextMetrics(dc, &wanted);
    gdi::DeleteDc(dc);
    if (made.height != wanted.height || made.height == 0) failures += 2;
    return failures;
  };
  EXPECT_EXIT(std::_Exit(rules()), ::testing::ExitedWithCode(0), "");
}

// Runs in a child, as above: under Japanese a size-34 text with an inverted mask is made at 34 and
// one without at 36. Two such texts of the same string keep their own bitmaps (the second is drawn,
// not taken from the first's cached pixels, whose rows are half as long) and their own layouts.
TEST_F(TextTest, TextsOfOneStringDrawnAtTwoSizesKeepTheirOwnBitmapsAndLayouts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  m_registry.SetDword(reg::kLocalMachine, u"nls", u"SystemLCID", 1041);
  const auto pair = [&](const char16_t* string, bool cache) {
    std::pair<GLESText*, GLESText*> texts;
    for (GLESText** text : {&texts.first, &texts.second}) {
      *text = AddText(0, 0, 600, 60, string, Color{255, 255, 255, 255});
      (*text)->SetBold(false);
      (*text)->SetFontSize(34);
      (*text)->SetCache(cache);
    }
    texts.second->GetInvertTextMask().Set(false);
    return texts;
  };
  const auto rules = [&] {
    int failures = 0;
    // Twelve cells of the mono face fill 256 pixels at 34 and more at 36.
    const auto [small, large] = pair(u"0123456789AB", true);
    large->SetVisible(false);
    Frame();
    large->SetVisible(true);
    small->SetVisible(false);
    const uint64_t drawn = gdi::TextDrawCount();
    Frame();
    if (small->GetTextureWidth() != 256 || large->GetTextureWidth() != 512) failures |= 1;
    if (gdi::TextDrawCount() == drawn) failures |= 2;
    // Texts of 17 characters or more share laid-out layouts by key.
    const auto [first, second] = pair(u"0123456789ABCDEFGH", false);
    Frame();
    if (first->GetTextPosition().boxes.empty() || second->GetTextPosition().boxes.empty() ||
        first->GetTextPosition().boxes.back().right >= second->GetTextPosition().boxes.back().right)
      failures |= 4;
    return failures;
  };
  EXPECT_EXIT(std::_Exit(rules()), ::testing::ExitedWithCode(0), "");
}

// A font file that comes after a text was drawn in the system font in its place makes the same
// text, with the same key, of another size: its cached pixels are not uploaded but drawn anew.
TEST_F(TextTest, CachedPixelsOfAnotherSizeThanTheTextureAreDrawnAnew) {
  const auto add = [&] {
    GLESText* text = AddText(0, 0, 600, 40, u"iiiiiiiiii", Color{255, 255, 255, 255});
    text->SetFontPath(u"\\windows\\late.ttf");
    text->SetCache(true);
    return text;
  };
  GLESText* early = add();
  Frame();
  m_registry.Root().Write("windows/late.ttf", FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
  GLESText* late = add();
  early->SetVisible(false);
  const uint64_t drawn = gdi::TextDrawCount();
  Frame();
  ASSERT_LT(early->GetTextureWidth(), late->GetTextureWidth()) << "the proportional i is narrower";
  EXPECT_GT(gdi::TextDrawCount(), drawn);
  EXPECT_GT(Changed(kBlack).count, 20);
}

TEST_F(TextTest, APatternColoursItsMatchesWithoutLinkEvents) {
  GLESText* text = AddText(0, 10, 64, 30, u"a 12 b 34", Color{255, 255, 255, 255});
  text->SetFontSize(10);
  text->SetHLColor(Color{0, 0, 255, 255});
  text->SetHLRegex(u" [0-9]+ \n");
  struct Recorder {
    int presses = 0;
    void OnURL(ostrim::SwigScriptObject, Bstrlib::BString, int, out_param<bool>) { ++presses; }
  } recorder;
  text->OnURLPress().ConnectMember(&recorder, &Recorder::OnURL);
  Frame();
  EXPECT_EQ(text->GetHighlight().SegmentCount(), 4u);  // "a ", "12", " b ", "34"
  EXPECT_TRUE(text->GetHighlight().Records().empty());
  EXPECT_TRUE(AnyNear(Pixel{0, 0, 255, 255}, 60)) << "the digits";
  EXPECT_TRUE(AnyNear(Pixel{255, 255, 255, 255}, 60)) << "the letters";
  for (int x = 2; x < 62; x += 2) {
    text->ProcessMouseButton(MouseButtonEvent::Down, MouseButton::Left, Point{x, 16});
    text->ProcessMouseButton(MouseButtonEvent::Up, MouseButton::Left, Point{x, 16});
  }
  EXPECT_EQ(recorder.presses, 0);
}

TEST_F(TextTest, AnInvalidPatternHighlightsNothing) {
  CapturedTrace trace;
  GLESText* text = AddText(2, 10, 60, 30, u"ab 12", Color{255, 255, 255, 255});
  text->SetHLRegex(u"([0-9");
  EXPECT_EQ(DrawnFrame(), 1u);
  EXPECT_TRUE(text->GetHighlight().Empty());
  EXPECT_TRUE(trace.Contains("([0-9"));
  EXPECT_GT(Changed(kBlack).count, 0);
}

// A highlight pattern that backtracks through nearly all its steps at every place it is tried on a
// run of "a".
std::u16string BacktrackingPattern() {
  std::u16string pattern;
  for (int i = 0; i < 18; ++i) pattern += u"(?:a|a)";
  return pattern + u"x";
}

// Each place where a match is tried costs the pattern nearly all it may backtrack at one place; the
// highlighting's steps are counted over all places, so it is given up long before the match at the
// text's end, and the trace says why.
TEST_F(TextTest, APatternThatBacktracksAtEveryPlaceGivesUpTheHighlightWithinItsSteps) {
  CapturedTrace trace;
  const std::u16string pattern = BacktrackingPattern();
  const std::u16string string = std::u16string(60, u'a') + u"x";
  GLESText* text = AddText(2, 10, 60, 30, string.c_str(), Color{255, 255, 255, 255});
  text->SetHLRegex(pattern.c_str());
  EXPECT_EQ(DrawnFrame(), 1u);
  EXPECT_TRUE(text->GetHighlight().Empty());
  EXPECT_TRUE(trace.Contains("highlight given up, searching \"(?:a|a)(?:a|a)")) << trace.Text();
  EXPECT_TRUE(trace.Contains("steps the frame's highlighting may take are spent")) << trace.Text();
}

// The highlight searches of all the texts of a frame take their steps from the frame's: a text whose
// pattern backtracks at every place spends them all, and the texts drawn after it are given up
// without a step (traced) and draw without their highlight. The next frame, its steps whole,
// searches those again and highlights them, and does not search the costly text again.
TEST_F(TextTest, TheHighlightSearchesOfAFrameShareItsSteps) {
  CapturedTrace trace;
  const std::u16string pattern = BacktrackingPattern();
  const std::u16string string = std::u16string(60, u'a') + u"x";
  GLESText* costly = AddText(2, 2, 60, 14, string.c_str(), Color{255, 255, 255, 255});
  costly->SetHLRegex(pattern.c_str());
  GLESText* later[2];
  for (int i = 0; i < 2; ++i) {
    later[i] = AddText(0, 20 + 20 * i, 64, 20, u"a 12 b 34", Color{255, 255, 255, 255});
    later[i]->SetFontSize(10);
    later[i]->SetHLColor(Color{0, 0, 255, 255});
    later[i]->SetHLRegex(u"[0-9]+");
  }
  const TextRegex::Budget& steps = TextRegex::Budget::OfFrame();
  Frame();
  EXPECT_EQ(steps.Used(), TextRegex::Budget::kSteps) << "the frame's steps, and no more";
  EXPECT_TRUE(costly->GetHighlight().Empty());
  for (GLESText* text : later) EXPECT_TRUE(text->GetHighlight().Empty());
  EXPECT_TRUE(trace.Contains("highlight given up, searching \"[0-9]+\"")) << trace.Text();
  EXPECT_FALSE(AnyNear(Pixel{0, 0, 255, 255}, 60)) << "no digits highlighted";

  Frame();
  EXPECT_GT(steps.Used(), 0u);
  EXPECT_LT(steps.Used(), TextRegex::Budget::kSteps / 1000) << "the two short searches alone";
  EXPECT_TRUE(costly->GetHighlight().Empty());
  for (GLESText* text : later) EXPECT_EQ(text->GetHighlight().SegmentCount(), 4u);  // "a ", "12", " b ", "34"
  EXPECT_TRUE(AnyNear(Pixel{0, 0, 255, 255}, 60)) << "the digits";
}

TEST_F(TextTest, ScriptMatchDataFlagsCharactersUntilTheStringChanges) {
  CapturedTrace trace;
  GLESText* text = AddText(0, 10, 64, 30, u"abcd", Color{255, 255, 255, 255});
  Frame();
  text->SetMatchData({1});
  EXPECT_TRUE(trace.Contains("(int) matchData.size() >= m_LocalizeText.length()"));
  EXPECT_TRUE(text->GetHighlight().Empty());
  text->SetMatchData({0, 1, 1, 0});
  EXPECT_EQ(text->GetHighlight().SegmentNumbers(), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(text->GetHighlight().BackgroundIndices().size(), 4u);
  EXPECT_TRUE(text->GetHighlight().Records().empty());
  const uint64_t drawn = gdi::TextDrawCount();
  text->SetFontSize(20);
  Frame();
  EXPECT_GT(gdi::TextDrawCount(), drawn);
  EXPECT_EQ(text->GetHighlight().SegmentCount(), 3u) << "kept through a redraw";
  text->SetString(u"abce");
  Frame();
  EXPECT_TRUE(text->GetMatchData().empty());
  EXPECT_TRUE(text->GetHighlight().Empty());
}

TEST_F(TextTest, ALinkIsDrawnOverItsBackgroundAndUnderlined) {
  GLESText* text = AddText(0, 10, 64, 30, u"Tel 555-1234", Color{255, 255, 255, 255});
  text->SetFontSize(10);
  text->SetBold(false);
  text->SetURLHighlight(true);
  Frame();
  ASSERT_EQ(text->GetHighlight().Records().size(), 1u);
  const tessel7::TextHighlight::Record& link = text->GetHighlight().Records().front();
  const Coverage background = CoverageOf(Pixel{255, 0, 0, 255}, 40);
  EXPECT_TRUE(Inside(background, link.left, 10 + link.top, link.right - link.left, link.bottom - link.top))
      << ::testing::PrintToString(background);
  const Pixel underline = At((link.left + link.right) / 2, 10 + link.bottom - 1);
  EXPECT_PRED3(HeadlessGL::Near, underline, (Pixel{164, 164, 255, 255}), 12);
  EXPECT_PRED3(HeadlessGL::Near, At(link.left - 3, 10 + link.bottom - 1), kBlack, 12) << "no underline before it";
}

struct LinkRecorder {
  std::vector<std::string> calls;
  bool handle = false;
  void OnURLPress(ostrim::SwigScriptObject, Bstrlib::BString text, int type, out_param<bool> handled) {
    calls.push_back("url press " + platform::Utf16ToUtf8(text.CStr()) + " " + std::to_string(type));
    handled.set(handle);
  }
  void OnURLRelease(ostrim::SwigScriptObject, Bstrlib::BString text, int type, out_param<bool> handled) {
    calls.push_back("url release " + platform::Utf16ToUtf8(text.CStr()) + " " + std::to_string(type));
    handled.set(handle);
  }
  void OnPress(ostrim::SwigScriptObject, out_param<bool>) { calls.push_back("press"); }
  void OnRelease(ostrim::SwigScriptObject, out_param<bool>) { calls.push_back("release"); }
};

TEST_F(TextTest, APressOnALinkFiresTheLinkEvents) {
  GLESText* text = AddText(0, 10, 64, 30, u"Tel 555-1234", Color{255, 255, 255, 255});
  text->SetFontSize(10);
  text->SetBold(false);
  text->SetURLHighlight(true);
  LinkRecorder recorder;
  text->OnURLPress().ConnectMember(&recorder, &LinkRecorder::OnURLPress);
  text->OnURLRelease().ConnectMember(&recorder, &LinkRecorder::OnURLRelease);
  static_cast<GLESText::HandledEvent*>(text->GetOnPress())->ConnectMember(&recorder, &LinkRecorder::OnPress);
  static_cast<GLESText::HandledEvent*>(text->GetOnRelease())->ConnectMember(&recorder, &LinkRecorder::OnRelease);
  Frame();
  ASSERT_FALSE(text->GetHighlight().Records().empty());
  const tessel7::TextHighlight::Record& link = text->GetHighlight().Records().front();
  const Point onLink{(link.left + link.right) / 2, 10 + (link.top + link.bottom) / 2};
  const Point offLink{1, 10 + (link.top + link.bottom) / 2};

  recorder.handle = true;
  EXPECT_TRUE(text->ProcessMouseButton(MouseButtonEvent::Down, MouseButton::Left, onLink));
  EXPECT_EQ(text->GetSelectedLink(), link.number);
  EXPECT_TRUE(text->ProcessMouseButton(MouseButtonEvent::Up, MouseButton::Left, onLink));
  EXPECT_EQ(text->GetSelectedLink(), 0);
  recorder.handle = false;
  text->ProcessMouseButton(MouseButtonEvent::Down, MouseButton::Left, offLink);
  text->ProcessMouseButton(MouseButtonEvent::Up, MouseButton::Left, offLink);
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"url press 555-1234 1", "url release 555-1234 1", "press", "release"}));
}


// A pattern's runs end at the last laid-out character: the text after the last match, cut by an
// ellipsis, by clipping or by a box too low for its lines, is still coloured, not left dark.
TEST_F(TextTest, APatternColoursTheTextAfterItsLastMatchWhereTheTextIsCut) {
  struct Case {
    const char* name;
    int32_t trimming;
    bool multiline;
    int height;
  } cases[] = {{"end ellipsis", 0x8000, false, 30}, {"clip", 0, false, 30}, {"a box too low", 0, true, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLESText* text = AddText(0, 10, 64, c.height, u"No 12 is shipped today to you", Color{255, 255, 255, 255});
    text->SetFontSize(10);
    text->SetBold(false);
    text->GetTrimming().Set(c.trimming);
    text->SetMultiLine(c.multiline);
    text->SetHLColor(Color{0, 0, 255, 255});
    text->SetHLBackgroundColorEnable(false);
    text->SetHLRegex(u"[0-9]+");
    Frame();
    ASSERT_LT(text->GetTextPosition().boxes.size(), text->GetLocalizeText().size()) << "the text is cut";
    EXPECT_EQ(text->GetHighlight().SegmentNumbers(), (std::vector<int32_t>{0, 1, 0}));
    const tessel7::TextHighlight& h = text->GetHighlight();
    // Right of the digits, on their line, the letters show in the text's colour.
    const int digitsRight = h.Positions()[12 + 6] / 0x10000;
    int brightest = 0;
    for (int x = digitsRight + 2; x < 64; ++x)
      for (int y = 10; y < 22; ++y) brightest = std::max(brightest, int(At(x, y).r));
    EXPECT_GT(brightest, 200);
    m_camera->Detach(text);
    delete text;
  }
}

// "String" and "Color" follow keyframes of the scene file.
TEST_F(TextTest, TheStringAndTheColourFollowKeyframes) {
  SceneWriter writer;
  SceneWriter::Element& object = writer.Add(u"Object");
  auto& strings = object.Add(u"Property").String(u"Name", u"String").Bool(u"Animated", true).Add(u"Keyframes");
  strings.Add(u"Keyframe").Int(u"Frame", 0).String(u"Value", u"One");
  strings.Add(u"Keyframe").Int(u"Frame", 4).String(u"Value", u"Two");
  auto& colours = object.Add(u"Property").String(u"Name", u"Color").Bool(u"Animated", true).Add(u"Keyframes");
  colours.Add(u"Keyframe").Int(u"Frame", 0).Color(u"Value", 0, 0, 0, 255);
  colours.Add(u"Keyframe").Int(u"Frame", 4).Color(u"Value", 200, 100, 0, 255);
  XmlDeserializer reader;
  const std::string bytes = writer.Xml();
  ASSERT_TRUE(reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
  DeserializerNodePtr node;
  ASSERT_TRUE(reader.GetChild(NameHash(u"Object"), node));

  GLESText text;
  text.GetPropertyList().Load(*node);
  EXPECT_TRUE(text.GetStringProperty().IsAnimated());
  EXPECT_TRUE(text.GetColorProperty().IsAnimated());
  tessel7::UpdateContext context;
  text.GetPropertyList().Update(context, 1);
  EXPECT_EQ(std::u16string(text.GetString().CStr()), u"One");
  text.GetPropertyList().Update(context, 5);
  EXPECT_EQ(std::u16string(text.GetString().CStr()), u"Two");
  EXPECT_EQ(text.GetColor().r, 200);
  EXPECT_EQ(text.GetColor().g, 100);
}

// A tap through the movie on a link of a text that is scaled, turned, or placed inside a scaled
// parent fires the link's event where the link is drawn, and nowhere else on the text.
TEST_F(TextTest, LinksOfScaledTurnedAndNestedTextsAreTappedWhereTheyAreDrawn) {
  struct Case {
    const char* name;
    Vector3 position, rotation, scale;
    bool nested;
  } cases[] = {
      {"scaled", Vector3(Fixed(2), Fixed(-20), fixed()), Vector3(), Vector3(kOneHalf, kOneHalf, Fixed(1)), false},
      {"turned", Vector3(Fixed(20), Fixed(-62), fixed()), Vector3(fixed(), fixed(), Fixed(90)),
       Vector3(Fixed(1), Fixed(1), Fixed(1)), false},
      {"in a scaled parent", Vector3(Fixed(4), Fixed(-40), fixed()), Vector3(), Vector3(Fixed(1), Fixed(1), Fixed(1)),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tessel7::Node* parent = nullptr;
    if (c.nested) {
      parent = Add<tessel7::Node>();
      parent->GetPosition().Set(Vector3(Fixed(2), fixed(), fixed()));
      parent->GetScale().Set(Vector3(kOneHalf, kOneHalf, Fixed(1)));
    }
    GLESText* text = AddText(0, 0, 64, 12, u"Tel 555-1234", Color{255, 255, 255, 255}, parent);
    text->GetPosition().Set(c.position);
    text->GetRotation().Set(c.rotation);
    text->GetScale().Set(c.scale);
    text->SetFontSize(8);
    text->SetBold(false);
    text->SetURLHighlight(true);
    LinkRecorder recorder;
    text->OnURLPress().ConnectMember(&recorder, &LinkRecorder::OnURLPress);
    Frame();
    ASSERT_EQ(text->GetHighlight().Records().size(), 1u);
    const tessel7::TextHighlight::Record& link = text->GetHighlight().Records().front();
    // The screen pixel of a point of the text given in its own pixels (y downward).
    const auto onScreen = [&](int x, int y) {
      const Vector3 at = tessel7::TransformPoint(text->GetWorldTransform(), Vector3(Fixed(x), Fixed(-y), fixed()));
      return Point{at.x.ToInt(), -at.y.ToInt()};
    };
    const auto tap = [&](const Point& at) {
      recorder.calls.clear();
      m_movie.ProcessMouseEvent(tessel7::MouseEvent::ButtonDown, at.x, at.y);
      m_movie.ProcessMouseEvent(tessel7::MouseEvent::ButtonUp, at.x, at.y);
      return recorder.calls;
    };
    const int middle = (link.top + link.bottom) / 2;
    for (int x : {link.left + 3, (link.left + link.right) / 2, link.right - 3})
      EXPECT_EQ(tap(onScreen(x, middle)), std::vector<std::string>{"url press 555-1234 1"}) << "at " << x;
    EXPECT_TRUE(tap(onScreen(2, middle)).empty()) << "on the word before it";
    m_camera->Detach(parent != nullptr ? static_cast<tessel7::Node*>(parent) : text);
    delete (parent != nullptr ? static_cast<tessel7::Node*>(parent) : text);
  }
}

}  // namespace
}  // namespace t7test
