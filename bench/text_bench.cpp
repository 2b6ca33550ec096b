// A paragraph of 200 characters measured and drawn into a 480 x 240 5-6-5 bitmap through the
// platform's text service (memory context, DIB section, font; one extent call, then the lines it
// breaks into drawn with their advances), against the floor: the same glyphs of the same face file
// and size, rendered once by FreeType as the service keeps each font's rendered glyphs, drawn
// straight into a plain 16-bit buffer, broken into lines the same way and blended by coverage the
// same way. Both report `lit`, the pixels their drawing covered, which must agree.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"

namespace {

namespace gdi = platform::gdi;

// The file fontconfig gives the text service for "DejaVu Sans" on a device without font files.
constexpr char kFaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char16_t kFaceName[] = u"DejaVu Sans";
constexpr int32_t kPixelSize = 16;
constexpr int32_t kWidth = 480, kHeight = 240;
constexpr uint8_t kInkRed = 0x20, kInkGreen = 0x40, kInkBlue = 0xE0;

std::u16string Paragraph() {
  std::u16string text;
  while (text.size() < 200)
    text += u"The quick brown fox jumps over the lazy dog while seven wizards quietly box jolly jackals. ";
  text.resize(200);
  return text;
}

int64_t Lit(const uint16_t* pixels, size_t rowUnits) {
  int64_t lit = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    lit += std::count_if(pixels + y * rowUnits, pixels + y * rowUnits + kWidth, [](uint16_t p) { return p != 0; });
  return lit;
}

void BM_TextServiceParagraph(benchmark::State& state) {
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  gdi::BitmapInfo info;
  info.width = kWidth;
  info.height = -kHeight;
  void* bits = nullptr;
  gdi::Object bitmap = gdi::CreateDibSection(dc, info, &bits);
  gdi::FontRecord record;
  record.height = -kPixelSize;
  std::copy(std::begin(kFaceName), std::end(kFaceName), record.faceName);
  gdi::Object font = gdi::CreateFontIndirect(record);
  gdi::TextMetrics metrics;
  if (!dc || !bitmap || !font || !gdi::SelectObject(dc, bitmap) || !gdi::SelectObject(dc, font) ||
      !gdi::GetTextMetrics(dc, &metrics)) {
    state.SkipWithError("the text service could not set up");
    return;
  }
  gdi::SetTextColour(dc, gdi::Rgb(kInkRed, kInkGreen, kInkBlue));
  gdi::SetBackgroundMode(dc, gdi::kTransparent);

  const std::u16string text = Paragraph();
  const std::u16string_view view(text);
  std::vector<int32_t> extents(text.size()), advances(text.size());
  const gdi::Rect clip{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    gdi::Size size;
    gdi::GetTextExtentExPoint(dc, view, 0, nullptr, extents.data(), &size);
    int32_t top = 0;
    for (size_t start = 0, end; start < text.size(); start = end, top += metrics.height) {
      const int32_t origin = start ? extents[start - 1] : 0;
      for (end = start + 1; end < text.size() && extents[end] - origin <= kWidth; ++end) {
      }
      for (size_t i = start; i < end; ++i) advances[i] = extents[i] - (i ? extents[i - 1] : 0);
      gdi::ExtTextOut(dc, 0, top, gdi::kClipped, &clip, view.substr(start, end - start), advances.data() + start);
    }
    benchmark::ClobberMemory();
  }
  state.counters["lit"] = static_cast<double>(Lit(static_cast<const uint16_t*>(bits), (kWidth * 2 + 3) / 4 * 2));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));

  gdi::DeleteDc(dc);
  gdi::DeleteObject(font);
  gdi::DeleteObject(bitmap);
}
BENCHMARK(BM_TextServiceParagraph);

// 5-6-5 blending towards the ink by a coverage of 0..255.
uint8_t Towards(uint32_t from, uint32_t to, uint32_t coverage) {
  return static_cast<uint8_t>((from * (255 - coverage) + to * coverage + 127) / 255);
}
uint16_t BlendInk(uint16_t pixel, uint32_t coverage) {
  const uint32_t r = (pixel >> 11) * 255 / 31, g = (pixel >> 5 & 0x3F) * 255 / 63, b = (pixel & 0x1F) * 255 / 31;
  return static_cast<uint16_t>((Towards(r, kInkRed, coverage) >> 3) << 11 | (Towards(g, kInkGreen, coverage) >> 2) << 5 |
                               Towards(b, kInkBlue, coverage) >> 3);
}

int32_t Round26(FT_Pos value) { return static_cast<int32_t>((value + 32) >> 6); }

void BM_FreeTypeParagraphFloor(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFaceFile, 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
    state.SkipWithError("FreeType could not open the face");
    if (library) FT_Done_FreeType(library);
    return;
  }
  // The line is the Windows ascent and descent, as the text service lays it out.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const int32_t ascent = Round26(FT_MulFix(os2->usWinAscent, face->size->metrics.y_scale));
  const int32_t lineHeight = ascent + Round26(FT_MulFix(os2->usWinDescent, face->size->metrics.y_scale));

  // Each glyph of the paragraph rendered once, as a cache of rendered glyphs holds it.
  struct Glyph {
    int32_t left, top, width, rows, advance;
    std::vector<uint8_t> coverage;
  };
  const std::u16string text = Paragraph();
  std::unordered_map<char16_t, Glyph> glyphs;
  for (char16_t c : text) {
    if (glyphs.count(c) || FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      continue;
    const FT_GlyphSlot slot = face->glyph;
    Glyph glyph{slot->bitmap_left, slot->bitmap_top, static_cast<int32_t>(slot->bitmap.width),
                static_cast<int32_t>(slot->bitmap.rows), Round26(slot->advance.x), {}};
    for (int32_t row = 0; row < glyph.rows; ++row) {
      const uint8_t* cover = slot->bitmap.buffer + row * slot->bitmap.pitch;
      glyph.coverage.insert(glyph.coverage.end(), cover, cover + glyph.width);
    }
    glyphs.emplace(c, std::move(glyph));
  }

  std::vector<uint16_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    int32_t pen = 0, top = 0;
    for (char16_t c : text) {
      const auto found = glyphs.find(c);
      if (found == glyphs.end()) continue;
      const Glyph& glyph = found->second;
      if (pen > 0 && pen + glyph.advance > kWidth) pen = 0, top += lineHeight;
      const int32_t left = pen + glyph.left, glyphTop = top + ascent - glyph.top;
      for (int32_t row = 0; row < glyph.rows; ++row) {
        const int32_t y = glyphTop + row;
        if (y < 0 || y >= kHeight) continue;
        const uint8_t* cover = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
        for (int32_t column = 0; column < glyph.width; ++column) {
          const int32_t x = left + column;
          if (x < 0 || x >= kWidth || cover[column] == 0) continue;
          uint16_t& pixel = pixels[static_cast<size_t>(y) * kWidth + x];
          pixel = BlendInk(pixel, cover[column]);
        }
      }
      pen += glyph.advance;
    }
    benchmark::ClobberMemory();
  }
  state.counters["lit"] = static_cast<double>(Lit(pixels.data(), kWidth));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));

  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeParagraphFloor);

}  // namespace
