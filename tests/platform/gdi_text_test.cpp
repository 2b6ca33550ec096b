// Tests of the graphics service's fonts and text: metrics and extents, drawing clipped into a 5-6-5
// bitmap, simulated bold, the three coverage qualities, fallback through the font link, faces found
// on the device by the family name inside them (only regular files inside the device root), a font
// file cut short while in use, substitution, and single-line DrawText.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace {

namespace gdi = platform::gdi;
namespace reg = platform::registry;

// The pinned faces: Debian's DejaVu Sans (fonts-dejavu-core) and WenQuanYi Micro Hei.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuSansMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char kMicroHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string ReadHostFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Renames a face inside its file: every ASCII and UTF-16 big-endian copy of `from` becomes `to`
// (of the same length), so that only the device knows the new family.
std::string Renamed(std::string font, const std::string& from, const std::string& to) {
  auto replaceAll = [&](const std::string& a, const std::string& b) {
    for (size_t at = font.find(a); at != std::string::npos; at = font.find(a, at + b.size())) font.replace(at, a.size(), b);
  };
  auto wide = [](const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{'\0', c};
    return out;
  };
  replaceAll(from, to);
  replaceAll(wide(from), wide(to));
  return font;
}

gdi::Object MakeFont(std::u16string_view face, int32_t size, int32_t weight = 400, uint8_t quality = 0,
                     bool underline = false) {
  gdi::FontRecord record;
  record.height = -size;
  record.weight = weight;
  record.quality = quality;
  record.underline = underline;
  std::copy(face.begin(), face.end(), record.faceName);
  return gdi::CreateFontIndirect(record);
}

// A memory context drawing white text on a black 5-6-5 bitmap in the transparent mode.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, gdi::Object font) : m_width(width), m_height(height) {
    m_dc = gdi::CreateCompatibleDc(nullptr);
    gdi::BitmapInfo info;
    info.width = width;  // even, so rows need no padding
    info.height = -height;
    m_bitmap = gdi::CreateDibSection(m_dc, info, reinterpret_cast<void**>(&m_bits));
    m_oldBitmap = gdi::SelectObject(m_dc, m_bitmap);
    m_oldFont = gdi::SelectObject(m_dc, font);
    gdi::SetTextColour(m_dc, gdi::Rgb(255, 255, 255));
    gdi::SetBackgroundMode(m_dc, gdi::kTransparent);
  }
  ~Canvas() {
    gdi::SelectObject(m_dc, m_oldFont);
    gdi::SelectObject(m_dc, m_oldBitmap);
    gdi::DeleteObject(m_bitmap);
    gdi::DeleteDc(m_dc);
  }
  gdi::Dc Dc() const { return m_dc; }
  uint16_t At(int32_t x, int32_t y) const { return m_bits[y * m_width + x]; }
  // Pixels with any coverage inside a rectangle.
  int Covered(const gdi::Rect& r) const {
    int count = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, m_height); ++y)
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, m_width); ++x) count += At(x, y) != 0;
    return count;
  }
  gdi::Rect All() const { return {0, 0, m_width, m_height}; }
  // The smallest rectangle around every covered pixel.
  gdi::Rect Ink() const {
    gdi::Rect ink{m_width, m_height, 0, 0};
    for (int32_t y = 0; y < m_height; ++y)
      for (int32_t x = 0; x < m_width; ++x)
        if (At(x, y)) ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    return ink;
  }
  std::vector<uint16_t> Pixels() const { return {m_bits, m_bits + m_width * m_height}; }
  void Clear() { std::fill(m_bits, m_bits + m_width * m_height, uint16_t{0}); }

 private:
  int32_t m_width, m_height;
  gdi::Dc m_dc;
  gdi::Object m_bitmap, m_oldBitmap, m_oldFont;
  uint16_t* m_bits = nullptr;
};

class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    m_registry.Root().Write("windows/DejaVuSans.ttf", ReadHostFile(kDejaVuSans));
    m_registry.Root().Write("windows/DeviceMono.TTF",
                            Renamed(ReadHostFile(kDejaVuSansMono), "DejaVu Sans Mono", "Device Face Mono"));
  }
  t7test::SeededRegistry m_registry;
};

std::vector<int32_t> Extents(gdi::Object font, std::u16string_view text, gdi::Size* size = nullptr) {
  Canvas canvas(2, 2, font);
  std::vector<int32_t> extents(text.size());
  gdi::Size whole;
  EXPECT_TRUE(gdi::GetTextExtentExPoint(canvas.Dc(), text, INT32_MAX, nullptr, extents.data(), &whole));
  if (size) *size = whole;
  return extents;
}

TEST_F(GdiText, AdvancesAreWholePixelsThatAddUpToTheExtent) {
  gdi::Object font = MakeFont(u"DejaVu Sans", 20);
  ASSERT_NE(font, nullptr);
  Canvas canvas(2, 2, font);
  gdi::TextMetrics metrics;
  ASSERT_TRUE(gdi::GetTextMetrics(canvas.Dc(), &metrics));
  EXPECT_FALSE(gdi::DeleteObject(font));  // selected
  EXPECT_EQ(metrics.height, metrics.ascent + metrics.descent);
  EXPECT_GT(metrics.height, 20);
  EXPECT_LT(metrics.height, 30);

  // No kerning: a pair measures as its two characters alone.
  std::u16string text = u"AVAWToHello";
  gdi::Size size;
  std::vector<int32_t> extents = Extents(font, text, &size);
  EXPECT_EQ(size.cx, extents.back());
  EXPECT_EQ(size.cy, metrics.height);
  int32_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t alone = Extents(font, text.substr(i, 1)).front();
    EXPECT_GT(alone, 0) << i;
    sum += alone;
    EXPECT_EQ(extents[i], sum) << i;
  }

  // How many fit below a maximum.
  int32_t fit = -1;
  EXPECT_TRUE(gdi::GetTextExtentExPoint(canvas.Dc(), text, extents[4], &fit, nullptr, nullptr));
  EXPECT_EQ(fit, 5);
  EXPECT_TRUE(gdi::GetTextExtentExPoint(canvas.Dc(), text, extents[4] - 1, &fit, nullptr, nullptr));
  EXPECT_EQ(fit, 4);

  // A surrogate pair's advance sits on its first unit.
  std::vector<int32_t> pair = Extents(font, u"a\U0001D11Eb");
  ASSERT_EQ(pair.size(), 4u);
  EXPECT_GT(pair[1], pair[0]);
  EXPECT_EQ(pair[2], pair[1]);
  EXPECT_GT(pair[3], pair[2]);
}

TEST_F(GdiText, DrawsOnlyInsideTheClipRectangleWithTheGivenAdvances) {
  gdi::Object font = MakeFont(u"DejaVu Sans", 20);
  {
    Canvas canvas(128, 32, font);
    gdi::Rect clip{10, 4, 60, 20};
    ASSERT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, gdi::kClipped, &clip, u"WWWWWWWWWW", nullptr));
    EXPECT_GT(canvas.Covered(clip), 50);
    EXPECT_EQ(canvas.Covered(canvas.All()), canvas.Covered(clip));
  }
  {
    Canvas canvas(128, 32, font);
    ASSERT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"WWWWWWWWWW", nullptr));
    EXPECT_GT(canvas.Covered({0, 0, 10, 32}), 0);
  }
  {
    // Given advances place each unit: the second "l" starts 60 pixels on.
    Canvas canvas(128, 32, font);
    const int32_t advances[] = {60, 0};
    ASSERT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"ll", advances));
    EXPECT_GT(canvas.Covered({0, 0, 12, 32}), 0);
    EXPECT_EQ(canvas.Covered({12, 0, 60, 32}), 0);
    EXPECT_GT(canvas.Covered({60, 0, 72, 32}), 0);
  }
  gdi::DeleteObject(font);
}

TEST_F(GdiText, SimulatedBoldIsWiderAndDarker) {
  gdi::Object regular = MakeFont(u"DejaVu Sans", 20);
  gdi::Object bold = MakeFont(u"DejaVu Sans", 20, 700);  // the device has no bold DejaVu Sans
  gdi::Size regularSize, boldSize;
  Extents(regular, u"Hello", &regularSize);
  Extents(bold, u"Hello", &boldSize);
  EXPECT_GE(boldSize.cx, regularSize.cx + 5);
  Canvas a(128, 32, regular), b(128, 32, bold);
  gdi::ExtTextOut(a.Dc(), 0, 0, 0, nullptr, u"Hello", nullptr);
  gdi::ExtTextOut(b.Dc(), 0, 0, 0, nullptr, u"Hello", nullptr);
  EXPECT_GT(b.Covered(b.All()), a.Covered(a.All()) * 5 / 4);
  gdi::DeleteObject(regular);
  gdi::DeleteObject(bold);
}

TEST_F(GdiText, QualityPicksMonoGreyOrPerChannelCoverage) {
  struct Look {
    bool partial = false;     // a pixel between black and white
    bool coloured = false;    // a pixel whose channels differ
  };
  auto look = [](uint8_t quality) {
    gdi::Object font = MakeFont(u"DejaVu Sans", 16, 400, quality);
    Look seen;
    {
      Canvas canvas(128, 32, font);
      gdi::ExtTextOut(canvas.Dc(), 2, 2, 0, nullptr, u"Quality wave", nullptr);
      for (uint16_t p : canvas.Pixels()) {
        int red = (p >> 11) << 3, green = (p >> 5 & 0x3F) << 2, blue = (p & 0x1F) << 3;
        seen.partial |= p != 0 && p != 0xFFFF;
        seen.coloured |= std::max({red, green, blue}) - std::min({red, green, blue}) > 16;
      }
    }
    gdi::DeleteObject(font);
    return seen;
  };
  Look mono = look(gdi::kNonAntialiased), grey = look(gdi::kDefaultQuality), lcd = look(gdi::kClearType);
  EXPECT_FALSE(mono.partial);
  EXPECT_TRUE(grey.partial);
  EXPECT_FALSE(grey.coloured);
  EXPECT_TRUE(look(gdi::kAntialiased).partial);
  EXPECT_TRUE(lcd.coloured);
}

TEST_F(GdiText, MissingCharactersComeFromTheFontLinkThenFromFontconfig) {
  const std::u16string cjk = u"\u4E2D";
  m_registry.Root().Write("windows/wqy.ttc", ReadHostFile(kMicroHei));
  gdi::Object linked = MakeFont(u"WenQuanYi Micro Hei", 24);
  ASSERT_NE(linked, nullptr);
  int32_t cjkAdvance = Extents(linked, cjk).front();
  EXPECT_GE(cjkAdvance, 20);

  m_registry.SetString(reg::kLocalMachine, u"Software\\Microsoft\\FontLink\\SystemLink", u"DejaVu Sans",
                       u"\\windows\\missing.ttf,Missing Face;\\windows\\wqy.ttc,WenQuanYi Micro Hei");
  gdi::Object font = MakeFont(u"DejaVu Sans", 24);
  std::u16string text = u"a" + cjk;
  std::vector<int32_t> extents = Extents(font, text);
  EXPECT_EQ(extents[1] - extents[0], cjkAdvance);
  {
    Canvas canvas(64, 32, font);
    gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, text, nullptr);
    EXPECT_GT(canvas.Covered({extents[0], 0, extents[1], 32}), 40);
  }

  // A face without a link still finds the character through fontconfig.
  gdi::Object unlinked = MakeFont(u"Device Face Mono", 24);
  Canvas canvas(64, 32, unlinked);
  gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, cjk, nullptr);
  EXPECT_GT(canvas.Covered(canvas.All()), 40);
  for (gdi::Object f : {linked, font, unlinked}) gdi::DeleteObject(f);
}

TEST_F(GdiText, FacesAreFoundOnTheDeviceByFamilyElseSubstituted) {
  // Only the device has "Device Face Mono" (its file name says nothing of it): monospaced.
  gdi::Object device = MakeFont(u"device face mono", 20);
  ASSERT_NE(device, nullptr);
  std::vector<int32_t> mono = Extents(device, u"iW");
  EXPECT_EQ(mono[0] * 2, mono[1]);

  // An unknown face and the system face (an empty name) are DejaVu Sans.
  gdi::Object pinned = MakeFont(u"DejaVu Sans", 20);
  gdi::Object missing = MakeFont(u"No Such Face", 20);
  gdi::Object system = MakeFont(u"", 20);
  ASSERT_NE(missing, nullptr);
  ASSERT_NE(system, nullptr);
  std::vector<int32_t> expected = Extents(pinned, u"iW Hello");
  EXPECT_LT(expected[0] * 2, expected[1]);
  EXPECT_EQ(Extents(missing, u"iW Hello"), expected);
  EXPECT_EQ(Extents(system, u"iW Hello"), expected);
  for (gdi::Object f : {device, pinned, missing, system}) gdi::DeleteObject(f);

  // A face name must end within its 32 units.
  gdi::FontRecord record;
  std::fill(std::begin(record.faceName), std::end(record.faceName), u'x');
  EXPECT_EQ(gdi::CreateFontIndirect(record), nullptr);
  EXPECT_EQ(gdi::LastError(), gdi::kInvalidParameter);
}

TEST_F(GdiText, DeviceFontsAreRegularFilesInsideTheRoot) {
  // A FIFO among the fonts is not waited on, and a face behind a link out of the root is not the
  // device's: the family falls back on the system face.
  const std::string root = m_registry.Root().HostFolder();
  ASSERT_EQ(::mkfifo((root + "/windows/Waiting.ttf").c_str(), 0600), 0);
  const std::string outside = root + ".outside.ttf";
  std::ofstream(outside, std::ios::binary)
      << Renamed(ReadHostFile(kDejaVuSansMono), "DejaVu Sans Mono", "Elsewhere Mono!!");
  std::filesystem::create_symlink(outside, root + "/windows/Elsewhere.ttf");
  gdi::Object font = MakeFont(u"Elsewhere Mono!!", 20);
  ASSERT_NE(font, nullptr);
  const std::vector<int32_t> widths = Extents(font, u"iW");
  EXPECT_NE(widths[0] * 2, widths[1]) << "not the monospaced face outside the root";
  gdi::DeleteObject(font);
  std::filesystem::remove(outside);
}

// How many times the host file is open in this process (a file replaced since is listed as deleted).
int Opens(const std::string& hostPath) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    count += std::filesystem::read_symlink(entry.path(), ignored) == hostPath;
  }
  return count;
}

TEST_F(GdiText, FontsOfOneFileShareItAndAChangedFileIsReadAnew) {
  const std::string file = m_registry.Root().HostFolder() + "/windows/DeviceMono.TTF";
  gdi::Object small = MakeFont(u"Device Face Mono", 12);
  gdi::Object large = MakeFont(u"Device Face Mono", 30, 700);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  const std::vector<int32_t> smallMono = Extents(small, u"iW");
  EXPECT_EQ(smallMono[0] * 2, smallMono[1]);
  EXPECT_LT(smallMono[1], Extents(large, u"iW")[1]);
  EXPECT_EQ(Opens(file), 1) << "one open file for both sizes";

  // A new version of the file (a copy put in its place) while the old one is still in use.
  m_registry.Root().Write("windows/DeviceMono.TTF.new",
                          Renamed(ReadHostFile(kDejaVuSansMono), "DejaVu Sans Mono", "Device Face Mono"));
  ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
  gdi::Object changed = MakeFont(u"Device Face Mono", 12);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(Extents(changed, u"iW"), smallMono);
  EXPECT_EQ(Extents(small, u"iW"), smallMono) << "the old version's fonts keep theirs";
  EXPECT_EQ(Opens(file), 1) << "the new version opened; the old one, replaced, is listed as deleted";

  for (gdi::Object f : {small, large, changed}) gdi::DeleteObject(f);
  EXPECT_EQ(Opens(file), 0) << "let go with the last font";
}

TEST_F(GdiText, AFontFileCutShortWhileItsTextIsDrawnGivesNoSignal) {
  // As a sync or an installer replacing the file in place: another thread cuts it to 4,096 bytes
  // once the font has read the face, before the glyphs of the next text are read.
  const std::string file = m_registry.Root().HostFolder() + "/windows/hostile.ttc";
  m_registry.Root().Write("windows/hostile.ttc",
                          Renamed(ReadHostFile(kDejaVuSansMono), "DejaVu Sans Mono", "Hostile FaceMono"));
  gdi::Object font = MakeFont(u"Hostile FaceMono", 24);
  ASSERT_NE(font, nullptr);
  {
    Canvas canvas(200, 40, font);
    ASSERT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"iW", nullptr));
    EXPECT_GT(canvas.Covered(canvas.All()), 40);
    std::thread([&] { EXPECT_EQ(::truncate(file.c_str(), 4096), 0); }).join();
    // The glyphs that are no longer in the file draw nothing; what was drawn before still draws.
    canvas.Clear();
    EXPECT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"Quartz & jam", nullptr));
    EXPECT_EQ(canvas.Covered(canvas.All()), 0);
    EXPECT_TRUE(gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"iW", nullptr));
    EXPECT_GT(canvas.Covered(canvas.All()), 40);
  }
  EXPECT_EQ(Extents(font, u"Quartz")[5], 0);
  gdi::DeleteObject(font);

  // A font made afterwards finds no such face in the 4,096 bytes and takes the system face.
  gdi::Object after = MakeFont(u"Hostile FaceMono", 24);
  ASSERT_NE(after, nullptr);
  EXPECT_GT(Extents(after, u"iW")[1], 0);
  gdi::DeleteObject(after);
}

TEST_F(GdiText, OpaqueModeFillsTheCellAndUnderlineRunsUnderTheText) {
  gdi::Object font = MakeFont(u"DejaVu Sans", 20, 400, 0, true);
  Canvas canvas(128, 32, font);
  gdi::Size size;
  gdi::GetTextExtentExPoint(canvas.Dc(), u"a b", 0, nullptr, nullptr, &size);
  gdi::ExtTextOut(canvas.Dc(), 0, 0, 0, nullptr, u"a b", nullptr);
  // Some row under the text is covered from end to end.
  int fullRows = 0;
  for (int32_t y = 0; y < size.cy; ++y) fullRows += canvas.Covered({0, y, size.cx, y + 1}) == size.cx;
  EXPECT_GE(fullRows, 1);

  gdi::SetBackgroundMode(canvas.Dc(), gdi::kOpaque);
  gdi::SetBackgroundColour(canvas.Dc(), gdi::Rgb(0, 0, 255));
  gdi::ExtTextOut(canvas.Dc(), 40, 4, 0, nullptr, u"a", nullptr);
  EXPECT_EQ(canvas.At(40, 4), 0x001F);
  EXPECT_EQ(canvas.At(39, 4), 0);
  gdi::SelectObject(canvas.Dc(), gdi::GetStockObject(gdi::kSystemFont));
  gdi::DeleteObject(font);
}

TEST_F(GdiText, DrawTextAlignsOneLineAndDropsPrefixMarks) {
  gdi::Object font = MakeFont(u"DejaVu Sans", 16);
  Canvas canvas(128, 64, font);
  gdi::Size size;
  gdi::GetTextExtentExPoint(canvas.Dc(), u"This is a test", 0, nullptr, nullptr, &size);

  gdi::Rect measured{10, 10, 10, 10};
  EXPECT_EQ(gdi::DrawText(canvas.Dc(), u"This is a test", &measured, gdi::kCalcRect), size.cy);
  EXPECT_EQ(measured.right, 10 + size.cx);
  EXPECT_EQ(measured.bottom, 10 + size.cy);
  EXPECT_EQ(canvas.Covered(canvas.All()), 0);

  gdi::Rect box{12, 12, 120, 30};
  EXPECT_EQ(gdi::DrawText(canvas.Dc(), u"This is a test", &box, gdi::kCentre), size.cy);
  gdi::Rect ink = canvas.Ink();
  EXPECT_NEAR((ink.left + ink.right) / 2, 66, 3);
  EXPECT_GE(ink.top, 12);
  EXPECT_LE(ink.bottom, 30);  // clipped to the box

  gdi::Rect prefixed{0, 0, 0, 0}, plain{0, 0, 0, 0}, kept{0, 0, 0, 0};
  gdi::DrawText(canvas.Dc(), u"a&&b&c", &prefixed, gdi::kCalcRect);
  gdi::DrawText(canvas.Dc(), u"a&bc", &plain, gdi::kCalcRect | gdi::kNoPrefix);
  gdi::DrawText(canvas.Dc(), u"a&&b&c", &kept, gdi::kCalcRect | gdi::kNoPrefix);
  EXPECT_EQ(prefixed.right, plain.right);
  EXPECT_GT(kept.right, plain.right);
  gdi::SelectObject(canvas.Dc(), gdi::GetStockObject(gdi::kSystemFont));
  gdi::DeleteObject(font);
}

}  // namespace
