// Tests of FontResource and its process-wide cache, over font files the tests make (an offset
// table and a name table): face names read from TrueType files and collections, the checks on the
// tables, the "\windows\" folder, sharing and the limit of 100 fonts, the written font link, the
// registry's face-name overrides and quality, and the system font.
#include "tessel7/text/FontResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/NameHash.h"

namespace {

namespace gdi = platform::gdi;
namespace reg = platform::registry;
using Bstrlib::BString;

std::string Big16(uint32_t v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string Big32(uint32_t v) { return Big16(v >> 16) + Big16(v & 0xFFFF); }

struct FontBytes {
  std::u16string family;
  bool collection = false;
  uint16_t searchRange = 16;
  uint16_t encoding = 1;  // Unicode BMP: UTF-16; others hold one byte per character
};

// A font file that holds one table, "name", with one Microsoft family-name record.
std::string MakeFontFile(const FontBytes& font) {
  const uint32_t base = font.collection ? 16 : 0;  // a collection's header, then its first font
  std::string text;
  for (char16_t c : font.family) text += font.encoding == 1 ? Big16(c) : std::string(1, char(c));
  std::string name = Big16(0) + Big16(1) + Big16(6 + 12) +                          // format, count, storage
                     Big16(3) + Big16(font.encoding) + Big16(0x409) + Big16(1) +    // Microsoft, family
                     Big16(static_cast<uint32_t>(text.size())) + Big16(0) + text;
  std::string file = font.collection ? "ttcf" + Big32(0x10000) + Big32(1) + Big32(base) : "";
  file += Big32(0x10000) + Big16(1) + Big16(font.searchRange) + Big16(0) + Big16(0);  // one table
  file += "name" + Big32(0) + Big32(base + 12 + 16) + Big32(static_cast<uint32_t>(name.size()));
  return file + name;
}

class FontResourceTest : public ::testing::Test {
 protected:
  void Install(const std::string& fileName, const FontBytes& font) const {
    m_registry.Root().Write("windows/" + fileName, MakeFontFile(font));
  }
  t7test::SeededRegistry m_registry;
};

TEST_F(FontResourceTest, FaceNamesComeFromTheFilesInWindows) {
  const std::u16string name31(31, u'n'), name32(32, u'n');
  Install("f31.ttf", {name31});
  Install("f32.ttf", {name32});
  Install("pair.ttc", {u"First Of Pair", true});
  Install("badrange.ttf", {u"Bad Range", false, 32});
  Install("ansi.ttf", {u"Caf\u00E9 Ansi", false, 16, 0});  // read as Windows-1252

  struct Case {
    const char16_t* path;
    bool loads;
    std::u16string face;
  } cases[] = {
      {u"\\windows\\f31.ttf", true, name31},
      {u"\\windows\\f32.ttf", false, u""},
      {u"\\windows\\pair.ttc", true, u"First Of Pair"},
      {u"\\windows\\badrange.ttf", false, u""},
      {u"\\Some\\Other\\Folder\\PAIR.TTC", true, u"First Of Pair"},  // read from "\windows\"
      {u"\\windows\\missing.ttf", false, u""},
      {u"\\windows\\ansi.ttf", true, u"Caf\u00E9 Ansi"},
  };
  for (const Case& c : cases) {
    tessel7::FontResource font;
    EXPECT_EQ(font.Load(c.path, u"", 12, false, false, false, false), c.loads) << std::string(c.path, c.path + 20);
    EXPECT_EQ(std::u16string(font.GetFontName().CStr()), c.face);
    EXPECT_EQ(static_cast<gdi::Object>(font) != nullptr, c.loads);
  }
}

TEST_F(FontResourceTest, ResolvingAFileLinksItsFaceToTahomasFallbacks) {
  Install("linked.ttf", {u"Linked Face"});
  m_registry.SetString(reg::kLocalMachine, u"Software\\Microsoft\\FontLink\\SystemLink", u"Tahoma",
                       std::u16string(300, u'x'));  // longer than any fixed buffer
  tessel7::FontResource font;
  ASSERT_TRUE(font.Load(u"\\windows\\linked.ttf", u"", 12, false, false, false, false));
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, u"Software\\Microsoft\\FontLink\\SystemLink", u"Linked Face"),
            std::u16string(300, u'x') + u";\\windows\\tahoma.ttf,Tahoma");
}

TEST_F(FontResourceTest, SameArgumentsShareAFontAndTheCacheKeepsAHundred) {
  Install("shared.ttf", {u"Shared Face"});
  t7test::CapturedTrace trace;
  tessel7::FontResource a, b, c;
  ASSERT_TRUE(a.Load(u"\\windows\\shared.ttf", u"one", 14, true, false, false, false));
  ASSERT_TRUE(b.Load(u"\\WINDOWS\\Shared.TTF", u"one", 14, true, false, false, false));
  EXPECT_EQ(static_cast<gdi::Object>(a), static_cast<gdi::Object>(b));
  ASSERT_TRUE(c.Load(u"\\windows\\shared.ttf", u"two", 14, true, false, false, false));  // only the name differs
  EXPECT_NE(static_cast<gdi::Object>(a), static_cast<gdi::Object>(c));
  // Two font names whose keys share their name hash still get fonts of their own.
  static_assert(NameHash(u"ab") == NameHash(u"bA"));
  tessel7::FontResource ab, bA;
  ASSERT_TRUE(ab.Load(u"\\windows\\shared.ttf", u"ab", 14, true, false, false, false));
  ASSERT_TRUE(bA.Load(u"\\windows\\shared.ttf", u"bA", 14, true, false, false, false));
  EXPECT_NE(static_cast<gdi::Object>(ab), static_cast<gdi::Object>(bA));
  tessel7::FontResource copy(a);
  EXPECT_EQ(static_cast<gdi::Object>(copy), static_cast<gdi::Object>(a));
  EXPECT_EQ(copy.GetFontName(), a.GetFontName());

  // The oldest of 101 goes from the cache but lives on in the FontResource that holds it.
  tessel7::FontResource oldest;
  ASSERT_TRUE(oldest.Load(u"\\windows\\shared.ttf", u"oldest", 20, false, false, false, false));
  gdi::Object held = oldest;
  for (int i = 0; i < 100; ++i) {
    tessel7::FontResource other;
    ASSERT_TRUE(other.Load(u"\\windows\\shared.ttf", u"other", 100 + i, false, false, false, false));
  }
  EXPECT_TRUE(trace.Contains("AddFontResource. Size:100 "));
  EXPECT_EQ(trace.Text().find("Size:101"), std::string::npos);
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  gdi::Object previous = gdi::SelectObject(dc, held);
  ASSERT_NE(previous, nullptr);
  gdi::TextMetrics metrics;
  EXPECT_TRUE(gdi::GetTextMetrics(dc, &metrics));
  gdi::SelectObject(dc, previous);
  gdi::DeleteDc(dc);
  tessel7::FontResource again;
  ASSERT_TRUE(again.Load(u"\\windows\\shared.ttf", u"oldest", 20, false, false, false, false));
  EXPECT_NE(static_cast<gdi::Object>(again), held);

  // The system font has no face name.
  tessel7::FontResource system;
  EXPECT_TRUE(system.Load(12, false, false, false, false));
  EXPECT_TRUE(system.GetFontName() == BString());
  EXPECT_NE(static_cast<gdi::Object>(system), nullptr);
  system.Clear();
  EXPECT_EQ(static_cast<gdi::Object>(system), nullptr);
}

TEST_F(FontResourceTest, TwoFilesTakeTheirFaceNamesFromTheRegistry) {
  Install("helveticaneueots.ttf", {u"From The File"});
  Install("helveticaneue lt 35 thin.ttf", {u"Thin From The File"});
  t7test::CapturedTrace trace;
  tessel7::FontResource text, title;
  ASSERT_TRUE(text.Load(u"\\windows\\HelveticaNeueOTS.ttf", u"", 12, false, false, false, false));
  EXPECT_EQ(std::u16string(text.GetFontName().CStr()), u"From The File");
  EXPECT_TRUE(trace.Contains("[FontResourceCache] : Load new fontname fail \r\n"));

  m_registry.SetString(reg::kLocalMachine, u"SOFTWARE\\Quenro\\SharedResource\\ListView", u"Text_fontname",
                       u"Text Override");
  m_registry.SetString(reg::kLocalMachine, u"SOFTWARE\\Quenro\\SharedResource\\ListView", u"Title_fontname",
                       u"Title Override");
  ASSERT_TRUE(text.Load(u"\\windows\\helveticaneueots.ttf", u"", 12, false, false, false, false));
  EXPECT_EQ(std::u16string(text.GetFontName().CStr()), u"Text Override");
  ASSERT_TRUE(title.Load(u"\\windows\\helveticaneue lt 35 thin.ttf", u"", 12, false, false, false, false));
  EXPECT_EQ(std::u16string(title.GetFontName().CStr()), u"Title Override");
  EXPECT_TRUE(trace.Contains(
      "[FontResourceCache] : Load szFontName = \"helveticaneueots.ttf\" try to load shared module defined fontName \r\n"));
  EXPECT_TRUE(trace.Contains("[FontResourceCache] : Load get new fontname = Title Override \r\n"));
}

// A registry override may be far longer than a font description holds: the font is made from its
// first 31 units, whatever its length.
TEST_F(FontResourceTest, AnOverrideLongerThanAFaceNameIsCutToIt) {
  Install("helveticaneue lt 35 thin.ttf", {u"Thin From The File"});
  for (size_t length : {31, 32, 33, 40, 259}) {
    SCOPED_TRACE(length);
    m_registry.SetString(reg::kLocalMachine, u"SOFTWARE\\Quenro\\SharedResource\\ListView", u"Title_fontname",
                         std::u16string(length, u'w'));
    tessel7::FontResource title;
    ASSERT_TRUE(title.Load(u"\\windows\\helveticaneue lt 35 thin.ttf", u"", 12 + int(length), false, false, false,
                           false));
    EXPECT_NE(static_cast<gdi::Object>(title), nullptr);
  }
}

// The registry quality is read once per process, so each case runs in a child of its own: it loads
// DejaVu Sans and draws, and exits with 0 when the drawing is mono (no partial coverage) as wanted.
struct QualityCase {
  const char* name;
  bool eastern, western;
  bool mono;
};

class FontQuality : public ::testing::TestWithParam<QualityCase> {};

int DrawnAsWanted(const QualityCase& c) {
  t7test::SeededRegistry registry;
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  registry.Root().Write("windows/dejavusans.ttf", bytes.str());
  const char16_t* key = u"SOFTWARE\\Quenro\\SharedResource\\Common";
  if (c.eastern) registry.SetDword(reg::kLocalMachine, key, u"QualityForEastern", gdi::kNonAntialiased);
  if (c.western) registry.SetDword(reg::kLocalMachine, key, u"QualityForWestern", gdi::kNonAntialiased);
  tessel7::FontResource font;
  if (!font.Load(u"\\windows\\dejavusans.ttf", u"", 16, false, false, false, false)) return 2;
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  gdi::BitmapInfo info;
  info.width = 64;
  info.height = -24;
  uint16_t* bits = nullptr;
  gdi::SelectObject(dc, gdi::CreateDibSection(dc, info, reinterpret_cast<void**>(&bits)));
  gdi::SelectObject(dc, font);
  gdi::SetTextColour(dc, gdi::Rgb(255, 255, 255));
  gdi::SetBackgroundMode(dc, gdi::kTransparent);
  gdi::ExtTextOut(dc, 0, 0, 0, nullptr, u"Wave", nullptr);
  bool partial = false, any = false;
  for (int i = 0; i < 64 * 24; ++i) partial |= bits[i] != 0 && bits[i] != 0xFFFF, any |= bits[i] != 0;
  return any && partial != c.mono ? 0 : 1;
}

void DrawAndExit(const QualityCase& c) { std::_Exit(DrawnAsWanted(c)); }

TEST_P(FontQuality, BothRegistryValuesOrNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DrawAndExit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FontQuality,
                         ::testing::Values(QualityCase{"OnlyWestern", false, true, false},
                                           QualityCase{"Both", true, true, true},
                                           QualityCase{"Neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
