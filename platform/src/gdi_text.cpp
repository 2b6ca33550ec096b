// gdi_text.cpp - the graphics service's text entry points: font creation, metrics, extents, and
// drawing text into the bitmap selected into a context.
#include <algorithm>
#include <atomic>
#include <numeric>

#include "gdi_internal.h"

namespace platform::gdi {
using namespace detail;

namespace {

// The context's font and its bitmap, or null (with the last error set).
DcState* TextDc(Dc dc) {
  DcState* state = FindDc(dc);
  // FindDc has already set the last error for a handle that is not live, so only the missing font
  // is reported here. Callers return at once on null and leave that error standing.
  if (state && !state->font->font) {
    SetLastError(kInvalidHandle);
    return nullptr;
  }
  return state;
}

// Atomic because TextDrawCount reads it without taking the service's lock.
std::atomic<uint64_t> g_textDraws{0};

// Draws one run with its own or the given advances; the opaque mode fills its cell first.
void DrawRun(DcState& dc, int32_t x, int32_t y, const Rect& clip, std::u16string_view text,
             const int32_t* given) {
  // Callers already hold the lock, a plain std::mutex, so taking it again in here would deadlock.
  // An empty run is counted too.
  ++g_textDraws;
  Font& font = *dc.font->font;
  std::vector<int32_t> own;
  // `own` is declared outside this block because `given` points into it until Draw returns.
  // Advances from a caller must have one entry per UTF-16 unit, not per character.
  if (!given) {
    own.resize(text.size());
    font.Advances(text, own.data());
    given = own.data();
  }
  Surface& surface = *dc.bitmap->surface;
  if (dc.backgroundMode == kOpaque) {
    // Summed in 64 bits and clamped after adding x, so a long run can't wrap the cell's right edge
    // round to the left.
    int64_t width = std::accumulate(given, given + text.size(), int64_t{0});
    Rect cell{x, y, static_cast<int32_t>(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)),
              y + font.Metrics().height};
    // The fill has to come before Draw, which blends the glyphs into whatever pixels are already
    // there.
    surface.Fill(Intersect(cell, clip), dc.backgroundColour);
  }
  font.Draw(surface, x, y, clip, text, given, dc.textColour);
}

// DrawText's prefix rule: "&&" is "&", any other '&' goes.
std::u16string WithoutPrefixes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // The extra step consumes the second '&', so "a&&b&c" becomes "a&bc" and "&&&" becomes "&".
      // A lone '&' at the end is dropped.
      if (i + 1 < text.size() && text[i + 1] == u'&') out.push_back(u'&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

uint64_t TextDrawCount() { return g_textDraws; }

Object CreateFontIndirect(const FontRecord& record) {
  auto lock = Lock();
  auto font = Font::Create(record);
  if (!font) {
    SetLastError(kInvalidParameter);
    return nullptr;
  }
  auto object = std::make_shared<GdiObject>(GdiObject::Kind::Font);
  object->font = std::move(font);
  return AddObject(std::move(object));
}

bool GetTextMetrics(Dc dc, TextMetrics* metrics) {
  auto lock = Lock();
  DcState* state = TextDc(dc);
  if (!state || !metrics) {
    if (state) SetLastError(kInvalidParameter);
    return false;
  }
  *metrics = state->font->font->Metrics();
  return true;
}

bool GetTextExtentExPoint(Dc dc, std::u16string_view text, int32_t maxExtent, int32_t* fit, int32_t* extents,
                          Size* size) {
  auto lock = Lock();
  DcState* state = TextDc(dc);
  if (!state) return false;
  std::vector<int32_t> advances(text.size());
  state->font->font->Advances(text, advances.data());
  int64_t sum = 0;
  int32_t fitting = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    sum = std::min<int64_t>(sum + advances[i], INT32_MAX);
    if (extents) extents[i] = static_cast<int32_t>(sum);
    // Comparing with i keeps the count a prefix: once a unit doesn't fit, no later one is counted.
    // Advances 5, 6, 4 with a limit of 11 give sums 5, 11, 15 and a fit of 2. A surrogate pair's
    // second unit adds 0, so both halves fit or neither does.
    if (sum <= maxExtent && fitting == static_cast<int32_t>(i)) ++fitting;
  }
  if (fit) *fit = fitting;
  // Empty text still reports the font's full height, with a width of 0.
  if (size) *size = {static_cast<int32_t>(sum), state->font->font->Metrics().height};
  return true;
}

bool ExtTextOut(Dc dc, int32_t x, int32_t y, uint32_t options, const Rect* rect, std::u16string_view text,
                const int32_t* advances) {
  auto lock = Lock();
  DcState* state = TextDc(dc);
  if (!state) return false;
  Rect clip = state->bitmap->surface->Bounds();
  if (rect && (options & kClipped)) clip = Intersect(clip, *rect);
  if (rect && (options & kOpaqueRect)) state->bitmap->surface->Fill(clip, state->backgroundColour);
  DrawRun(*state, x, y, clip, text, advances);
  return true;
}

int32_t DrawText(Dc dc, std::u16string_view text, Rect* rect, uint32_t format) {
  auto lock = Lock();
  DcState* state = TextDc(dc);
  if (!state) return 0;
  if (!rect) {
    SetLastError(kInvalidParameter);
    return 0;
  }
  std::u16string shown = format & kNoPrefix ? std::u16string(text) : WithoutPrefixes(text);
  Font& font = *state->font->font;
  std::vector<int32_t> advances(shown.size());
  font.Advances(shown, advances.data());
  int32_t width = static_cast<int32_t>(std::min<int64_t>(std::accumulate(advances.begin(), advances.end(), int64_t{0}), INT32_MAX));
  int32_t height = font.Metrics().height;
  // Measuring only: left and top stay as given, and nothing is drawn.
  if (format & kCalcRect) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  // Centring wins when both flags are set. A rectangle from 10 to 110 and a width of 40 give 10 +
  // 60 / 2 = 40. Text wider than the rectangle starts left of it.
  int32_t x = format & kCentre ? rect->left + (rect->Width() - width) / 2
              : format & kRight ? rect->right - width
                                : rect->left;
  int32_t y = rect->top;
  if (format & kSingleLine) {
    if (format & kVerticalCentre) y = rect->top + (rect->Height() - height) / 2;
    else if (format & kBottom) y = rect->bottom - height;
  }
  Rect clip = state->bitmap->surface->Bounds();
  if (!(format & kNoClip)) clip = Intersect(clip, *rect);
  // Passes the advances measured above, so the run is drawn at the width it was aligned by.
  DrawRun(*state, x, y, clip, shown, advances.data());
  return height;
}

}  // namespace platform::gdi
