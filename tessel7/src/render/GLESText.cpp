// GLESText.cpp - the text node: its properties and change callbacks, the redraw into a texture
// (font, layout, bitmap, text cache, upload), drawing the texture with and without highlights, the
// highlight runs, and the pointer handling with the link events.
#include "tessel7/render/GLESText.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <optional>

#include "AtlasPage.h"
#include "platform/debug.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/LruMap.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/pictures/TexelRows.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESBaseCamera.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/QuadGeometry.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/TextureMemory.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/NodeTransform.h"
#include "tessel7/text/FontResource.h"
#include "tessel7/text/TextCache.h"
#include "tessel7/text/TextRegex.h"

namespace tessel7 {

namespace gdi = platform::gdi;
using Bstrlib::BString;
using ostrim::fixed;

namespace {

constexpr const char16_t* kSourceFile = u".\\src\\GLESText";
constexpr int32_t kOne = 0x10000;

// Format ORs one value from each table into a single set of flags, so the non-zero values must not
// share a bit.
constexpr EnumChoice kHorizontalAlignments[] = {{0, u"Left"}, {1, u"Center"}, {2, u"Right"}};
constexpr EnumChoice kVerticalAlignments[] = {{0, u"Top"}, {4, u"Center"}, {8, u"Bottom"}};
constexpr EnumChoice kTrimmings[] = {{0, u"Clip"}, {0x8000, u"End Ellipsis"}, {0x40000, u"Word Ellipsis"}};

constexpr uint32_t kNoPrefix = 0x800;
constexpr uint32_t kMultilineFormat = 0x2010;
constexpr uint32_t kSingleLineFormat = 0x20;
// The longest line DrawLines puts out: 256 characters are drawn, 257 are reported and skipped.
constexpr size_t kMaxLineBoxes = 256;
constexpr size_t kMaxRegexRuns = 100;
// In bytes, at two for each texel: a 1024 x 512 bitmap takes exactly 0x100000 and is still cached,
// a 1024 x 1024 one is not.
constexpr int32_t kMaxCachedBitmap = 0x100000;

// Whether the system's language is a western one: decided at the first text update of the process.
bool Western() {
  static const bool western = !platform::locale::IsEastAsian(platform::locale::SystemLanguage());
  return western;
}

// 200 gives 256, 256 stays, and zero or less gives 1. The bound at 1 << 30 keeps the shift from
// overflowing.
int32_t NextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// All four edges at -1 mark a character that was given no box; the shifting in LayOut and the
// measuring in Upload pass over it.
bool IsNoBox(const gdi::Rect& box) { return box.left == -1 && box.top == -1 && box.right == -1 && box.bottom == -1; }

// A laid-out text placed in its box.
struct PlacedLayout {
  // Offset and size of the text within the node's box. The character boxes in position are
  // measured from the text's own corner instead, which is also the texture's.
  int32_t x = 0, y = 0, width = 1, height = 1;
  TextPosition position;
};
struct KeyHash {
  size_t operator()(const std::u16string& key) const { return NameHash(key); }
};
constexpr size_t kCachedLayouts = 200;
constexpr size_t kShortestCachedLayout = 17;

LruMap<std::u16string, PlacedLayout, KeyHash>& LayoutCache() {
  static LruMap<std::u16string, PlacedLayout, KeyHash> cache(kCachedLayouts);
  return cache;
}

// Blanks alone give an empty string, which RebuildHighlight takes as no pattern. For "  ab " first
// is 2 and the last non-blank is 3, so 2 characters are kept.
std::u16string Trimmed(std::u16string_view text) {
  constexpr std::u16string_view kBlanks = u" \t\v\f\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::u16string_view::npos) return {};
  return std::u16string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// 255 * 257 is 65535, a hair under 1.0 in 16.16. The colour's own alpha is left out; the opacity
// takes its place.
void SetColour(const Color& colour, fixed opacity) {
  glColor4x(colour.r * 257, colour.g * 257, colour.b * 257, opacity.raw());
}

}  // namespace

SwigTypeInfo* GLESText::s_pvSwigType = nullptr;

// Sets the defaults and lists the properties by name. No callback is connected yet, so values set
// before OnLoad raise no flags; OnLoad makes up for that.
GLESText::GLESText()
    : m_FontSize(12),
      m_Bold(false),
      m_Italic(false),
      m_Underline(false),
      m_Strikeout(false),
      m_Cache(false),
      m_DisableRender(false),
      m_HLColor(Color{164, 164, 255, 255}),
      m_HLSelectedColor(Color{164, 0, 255, 255}),
      m_HLBackgroundEnable(true),
      m_HLBackgroundColor(Color{255, 0, 0, 255}),
      m_URLHighlight(false),
      m_HighlightMask(-1),
      m_InvertTextMask(true),
      m_Multiline(false),
      m_Size(Size{fixed::FromInt(200), fixed::FromInt(50)}),
      m_Color(Color{255, 255, 255, 255}),
      m_bLanguage(platform::locale::IsEastAsian(platform::locale::UserLanguage())) {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  m_HorizontalAlignment.SetChoices(kHorizontalAlignments, std::size(kHorizontalAlignments));
  m_VerticalAlignment.SetChoices(kVerticalAlignments, std::size(kVerticalAlignments));
  m_Trimming.SetChoices(kTrimmings, std::size(kTrimmings));
  m_Trimming.value = 0x8000;
  // The text and its colour may follow keyframes.
  m_String.SetAnimatable(true);
  m_Color.SetAnimatable(true);
  PropertyList& properties = GetPropertyList();
  properties.Add(u"String", &m_String);
  properties.Add(u"Font Path", &m_FontPath);
  properties.Add(u"Font Name", &m_FontName);
  properties.Add(u"Font Size", &m_FontSize);
  properties.Add(u"Bold", &m_Bold);
  properties.Add(u"Italic", &m_Italic);
  properties.Add(u"Underline", &m_Underline);
  properties.Add(u"Strikeout", &m_Strikeout);
  properties.Add(u"Cache", &m_Cache);
  properties.Add(u"Disable Render", &m_DisableRender);
  properties.Add(u"Regex for Highlight", &m_HLRegex);
  properties.Add(u"Color for Highlight", &m_HLColor);
  properties.Add(u"Selected Color for Highlight", &m_HLSelectedColor);
  properties.Add(u"Enable Background for Highlight", &m_HLBackgroundEnable);
  properties.Add(u"Background Color for Highlight", &m_HLBackgroundColor);
  properties.Add(u"URL Highlight", &m_URLHighlight);
  properties.Add(u"Highlight Mask", &m_HighlightMask);
  properties.Add(u"Invert Text Mask", &m_InvertTextMask);
  properties.Add(u"Horizontal Alignment", &m_HorizontalAlignment);
  properties.Add(u"Vertical Alignment", &m_VerticalAlignment);
  properties.Add(u"Trimming", &m_Trimming);
  properties.Add(u"Multiline", &m_Multiline);
  properties.Add(u"Size", &m_Size);
  properties.Add(u"Color", &m_Color);
}

GLESText::~GLESText() {
  UnloadBeforeDestruction();
  ReleaseTexture();
}

ostrim::SwigScriptObject GLESText::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

// One list serves both connecting and disconnecting, so the two stay matched. Properties outside
// it raise no flag here and are read when next used.
void GLESText::ConnectCallbacks(bool connect) {
  const auto link = [this, connect](auto& property, auto member) {
    if (connect)
      property.changed.ConnectMember(this, member);
    else
      property.changed.DisconnectMember(this, member);
  };
  for (BoolProperty* p : {&m_Bold, &m_Italic, &m_Underline, &m_Strikeout}) link(*p, &GLESText::OnFontChange);
  link(m_FontPath, &GLESText::OnFontChange);
  link(m_FontSize, &GLESText::OnFontChange);
  link(m_String, &GLESText::OnStringChange);
  for (EnumProperty* p : {&m_HorizontalAlignment, &m_VerticalAlignment, &m_Trimming})
    link(*p, &GLESText::OnRedrawChange);
  link(m_Multiline, &GLESText::OnRedrawChange);
  link(m_Size, &GLESText::OnSizeChange);
  link(m_Color, &GLESText::OnColorChange);
  link(m_HLRegex, &GLESText::OnHighlightChange);
  link(m_HLColor, &GLESText::OnHighlightChange);
}

// Only a flag: UpdateText loads the font at the next drawing, so several changes in one frame cost
// one load.
void GLESText::OnFontChange() { m_bFontDirty = true; }

void GLESText::OnStringChange(const BString& text) {
  // An unchanged text keeps its picture and its match data. A new one drops the match data, whose
  // entries belong to single characters of the old text.
  if (text == m_PreviousString) return;
  m_bRedraw = true;
  m_PreviousString = text;
  m_HighlightMatchData.clear();
}

void GLESText::OnRedrawChange() { m_bRedraw = true; }

// Unlike m_bRedraw, which UpdateText reads, this flag makes Render drop the texture first and then
// ask for a redraw.
void GLESText::OnSizeChange() { m_bRelayout = true; }

// The picture holds coverage without colour, so no redraw is needed; the highlight runs carry
// colours of their own and are rebuilt. 0 stays 0 and 255 becomes 0xFFFF, the two values Render
// tests for.
void GLESText::OnColorChange(const Color& colour) {
  m_ColorValues[0] = colour.r * 257;
  m_ColorValues[1] = colour.g * 257;
  m_ColorValues[2] = colour.b * 257;
  RebuildHighlight();
}

void GLESText::OnHighlightChange() { RebuildHighlight(); }

void GLESText::OnLoad() {
  Node::OnLoad();
  ConnectCallbacks(true);
  // The colour may have been set before the callback was connected, so its handler is run once by
  // hand.
  OnColorChange(m_Color.Get());
  m_bRelayout = true;
  m_bFontDirty = true;
}

void GLESText::OnUnload() {
  // Disconnected first, so that a later property change no longer reaches an unloaded node. The
  // next OnLoad marks the font as dirty, which makes up for dropping it here.
  ConnectCallbacks(false);
  m_pFont.reset();
  ReleaseTexture();
  m_TextureWidth = m_TextureHeight = 0;
  Node::OnUnload();
}

// The text, its boxes and its runs describe the released picture, so they go with it. No redraw
// flag is needed: Render asks for one when it finds no texture.
void GLESText::ReleaseTexture() {
  m_pTexture.reset();
  m_LocalizeText.clear();
  m_TextPosition.Clear();
  ClearHighlightData();
}

void GLESText::Update(UpdateContext& context) {
  Node::Update(context);
  if (LifeEnded()) return;
  const bool shown =
      IsLoaded() && GetEffectiveVisibility() && GetRenderOpacity() != fixed() && !m_DisableRender.Get();
  // A text that does not show gives its texture back; Render makes it anew when it shows again.
  if (!shown && m_pTexture) ReleaseTexture();
}

void GLESText::LoadFont() {
  const bool western = Western();
  int size = m_FontSize.Get();
  const uint16_t language = platform::locale::SystemLanguage();
  // One case draws at 36 instead of 34. The property keeps 34, so m_DrawnFontSize goes into the
  // cache key beside it to keep the two pictures apart.
  if (!western && size == 34 && !m_InvertTextMask.Get() && platform::locale::SubLanguage(language) == 1) size = 36;
  m_DrawnFontSize = size;
  m_pFont = std::make_shared<FontResource>();
  const bool clearType = western && !m_InvertTextMask.Get();
  const bool bold = m_Bold.Get(), italic = m_Italic.Get(), underline = m_Underline.Get();
  const bool strikeout = m_Strikeout.Get();
  if (!m_pFont->Load(m_FontPath.Get(), m_FontName.Get(), size, bold, italic, underline, strikeout, clearType)) {
    Debug::Trace(u"Invalid font path(XML): %s String: %s", m_FontPath.Get().CStr(), m_String.Get().CStr());
    // No font named is the system font, as meant; a font named and not there is a problem.
    if (m_FontPath.Get().length() > 0) ProblemTally::Note(ProblemTally::kFontNotFound, FontResource::FileRead(m_FontPath.Get()));
    if (!m_pFont->Load(size, bold, italic, underline, strikeout, clearType))
      Debug::Trace(u"Invalid font path: %s String: %s", m_FontPath.Get().CStr(), m_String.Get().CStr());
  }
  m_bRedraw = true;
  m_bFontDirty = false;
  m_LocalizeText.clear();
}

// Centred, bottom, clipped and on a single line gives 1 | 8 | 0 | 0x800 | 0x20 = 0x829. The result
// steers LayOut and is part of the cache key.
uint32_t GLESText::Format() const {
  return static_cast<uint32_t>(m_HorizontalAlignment.Get() | m_VerticalAlignment.Get() | m_Trimming.Get()) |
         kNoPrefix | (m_Multiline.Get() ? kMultilineFormat : kSingleLineFormat);
}

// Sets the texture size, the quad and its texture coordinates together, as they must fit each
// other. Text coordinates run down and the node's run up, so y is negated. A 200 x 50 text gets a
// 256 x 64 texture with u = v = 51200, which is 0.78125.
void GLESText::SetTextRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_TextureWidth = NextPowerOfTwo(width);
  m_TextureHeight = NextPowerOfTwo(height);
  if (!(m_TextureHeight > 0 && m_TextureWidth > 0))
    Debug::AssertFailure(u"TextureHeight > 0 && TextureWidth > 0", kSourceFile, __LINE__);
  // In 16.16 the sums must stay below 32768, or the product leaves 32 bits. The corner order is
  // that of a triangle strip: left pair, then right pair.
  const int32_t left = x * kOne, right = (x + width) * kOne, top = -y * kOne, bottom = -(y + height) * kOne;
  const int32_t vertices[12] = {left, top, 0, left, bottom, 0, right, top, 0, right, bottom, 0};
  std::copy(std::begin(vertices), std::end(vertices), m_Vertices);
  const int32_t u = static_cast<int32_t>(int64_t{width} * kOne / m_TextureWidth);
  const int32_t v = static_cast<int32_t>(int64_t{height} * kOne / m_TextureHeight);
  const int32_t coordinates[8] = {0, 0, 0, v, u, 0, u, v};
  std::copy(std::begin(coordinates), std::end(coordinates), m_TexCoords);
  m_TextX = x;
  m_TextY = y;
}

// Fills the text's offset, size and character boxes, from the cache or by a fresh layout. The font
// must already be selected into dc, and key must cover what the layout depends on, since a hit is
// taken without comparing anything else here.
void GLESText::LayOut(gdi::Dc dc, int32_t w, int32_t h, uint32_t format, const std::u16string& key) {
  if (PlacedLayout* hit = LayoutCache().Find(key)) {
    m_TextX = hit->x, m_TextY = hit->y, m_TextWidth = hit->width, m_TextHeight = hit->height;
    m_TextPosition = hit->position;
    return;
  }
  gdi::Size extent;
  if (!TextLayout::Layout(m_bLanguage, dc, m_LocalizeText, w, h, &extent, &m_TextPosition, format)) {
    Debug::AssertFailure(u"bResult", kSourceFile, __LINE__);
    // Nothing laid out: an empty extent, never sizes from a half-made layout.
    m_TextPosition.Clear();
    extent = gdi::Size{};
  }
  const int32_t textHeight = std::min(extent.cy, h);
  int32_t x = 0;
  if (format & Alignment::HorizontalCenter)
    x = (w - extent.cx) / 2;
  else if (format & Alignment::Right)
    x = w - extent.cx;
  // A text 120 wide centred in 200 starts at 40. One 240 wide would start at -20 and is moved to
  // 0, so its beginning shows.
  if (x < 1) x = 0;
  int32_t y = 0;
  if (format & Alignment::Bottom)
    y = h - textHeight;
  else if (format & Alignment::VerticalCenter)
    y = (h - textHeight) / 2;
  m_TextX = x;
  m_TextY = std::max(y, 0);
  // At least one texel each way, so that SetTextRect has something to build a texture for.
  m_TextHeight = std::max(textHeight, 1);
  m_TextWidth = std::max(std::min(extent.cx, w), 1);

  // Lines narrower than the text move right within it by their alignment.
  const std::vector<int32_t>& starts = m_TextPosition.lineStarts;
  const bool centred = (format & Alignment::HorizontalCenter) != 0, right = (format & Alignment::Right) != 0;
  // A single line fills the text's own width, so m_TextX alone places it.
  if (starts.size() > 1 && (centred || right)) {
    std::vector<gdi::Rect>& boxes = m_TextPosition.boxes;
    for (size_t line = 0; line < starts.size(); ++line) {
      const size_t begin = static_cast<size_t>(starts[line]);
      const size_t end = line + 1 < starts.size() ? static_cast<size_t>(starts[line + 1]) : boxes.size();
      int32_t first = -1, last = -1;
      for (size_t i = begin; i < end && i < boxes.size(); ++i) {
        if (IsNoBox(boxes[i])) continue;
        if (first < 0) first = boxes[i].left;
        last = boxes[i].right;
      }
      if (first < 0) continue;
      // In a text 120 wide a line of 60 moves by 30 when centred and by 60 when right-aligned.
      const int32_t shift = centred ? (m_TextWidth - (last - first)) / 2 : m_TextWidth - (last - first);
      for (size_t i = begin; i < end && i < boxes.size(); ++i) {
        if (IsNoBox(boxes[i])) continue;
        boxes[i].left += shift;
        boxes[i].right += shift;
      }
    }
  }
  if (m_LocalizeText.size() >= kShortestCachedLayout)
    LayoutCache().Store(key, PlacedLayout{m_TextX, m_TextY, m_TextWidth, m_TextHeight, m_TextPosition});
}

// Puts the laid-out lines into the bitmap selected into dc. A line whose indices do not fit the
// text or the boxes is reported and skipped, and the others are still drawn.
void GLESText::DrawLines(gdi::Dc dc) const {
  // On East Asian systems each line is drawn twice in place; as the background is transparent,
  // partly covered pixels become denser.
  const int passes = Western() ? 1 : 2;
  const TextPosition& layout = m_TextPosition;
  const auto draw = [&](const gdi::Rect& clip, std::u16string_view text, const int32_t* advances) {
    for (int pass = 0; pass < passes; ++pass)
      gdi::ExtTextOut(dc, clip.left, clip.top, gdi::kClipped, &clip, text, advances);
  };
  if (!layout.spDx.get()) {
    if (!layout.lineStarts.empty()) Debug::AssertFailure(u"m_TextPosition.spDx.get()", kSourceFile, __LINE__);
    return;
  }
  for (size_t line = 0; line < layout.lineStarts.size(); ++line) {
    const int32_t count = layout.lineLengths[line];
    const int32_t begin = layout.lineStarts[line];
    if (count < 1) continue;
    if (count > static_cast<int32_t>(kMaxLineBoxes)) {
      Debug::AssertFailure(u"0", kSourceFile, __LINE__);
      continue;
    }
    const bool ellipsis = line < layout.lineEllipses.size() && layout.lineEllipses[line];
    // The count includes the three dots: 12 with an ellipsis means 9 characters of the text and
    // then the dots, placed by the tenth box.
    const int32_t length = ellipsis ? count - 3 : count;
    if (begin < 0) {
      Debug::AssertFailure(u"nBeginIndex >= 0", kSourceFile, __LINE__);
      continue;
    }
    // The dots have boxes but no characters in m_LocalizeText, so the text is checked against
    // length and the boxes against count.
    if (static_cast<size_t>(begin + length) > m_LocalizeText.length() ||
        static_cast<size_t>(begin + count) > layout.boxes.size()) {
      Debug::AssertFailure(u"nBeginIndex + nTextLen <= m_LocalizeText.length()", kSourceFile, __LINE__);
      continue;
    }
    const gdi::Rect& first = layout.boxes[begin];
    if (length > 0) {
      const gdi::Rect& last = layout.boxes[begin + length - 1];
      draw(gdi::Rect{first.left, first.top, last.right, last.bottom},
           std::u16string_view(m_LocalizeText).substr(begin, length), &layout.spDx[begin]);
    }
    if (ellipsis) {
      const gdi::Rect& dots = layout.boxes[begin + length];
      draw(gdi::Rect{dots.left, dots.top, dots.left + layout.ellipsisWidth, dots.bottom}, u"...", nullptr);
    }
  }
}

// False means only that TextureMemory refused the texture. After other failures it returns true
// with m_pTexture empty, and Render then draws nothing.
bool GLESText::Upload(const void* pixels) {
  // The texels the text's drawing reads: its laid-out size, and the boxes its highlights cut.
  int32_t width = m_TextWidth, height = m_TextHeight;
  for (const gdi::Rect& box : m_TextPosition.boxes) {
    if (IsNoBox(box)) continue;
    width = std::max(width, box.right);
    height = std::max(height, box.bottom);
  }
  m_pTexture = ResourceCache::Instance().PlaceBitmap(static_cast<const uint16_t*>(pixels),
                                                     WordAlignedPitch(m_TextureWidth), m_TextureWidth,
                                                     m_TextureHeight, std::min(width, m_TextureWidth),
                                                     std::min(height, m_TextureHeight));
  if (m_pTexture) return true;

  GLuint name = 0;
  glGenTextures(1, &name);
  if (!BindTextureChecked(name)) {
    Movie::DeleteTexture(name);
    return true;
  }
  if (!TextureMemory::Hold(name, TextureMemory::LevelBytes(m_TextureWidth, m_TextureHeight, GL_RGB,
                                                           GL_UNSIGNED_SHORT_5_6_5))) {
    Movie::DeleteTexture(name);
    return false;
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m_TextureWidth, m_TextureHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               pixels);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    const platform::process::MemoryStatus memory = platform::process::GetMemoryStatus();
    Debug::Trace(u"[Orvanta][Error] UpdateText %d x %d failed(Err: %X) ( avail = %u bytes )\n", m_TextureWidth,
                 m_TextureHeight, static_cast<unsigned>(error),
                 static_cast<unsigned>(std::min<uint64_t>(memory.availableVirtual, UINT32_MAX)));
    Movie::DeleteTexture(name);
    return true;
  }
  SetBoundTextureSampling(GL_CLAMP_TO_EDGE);
  m_pTexture.reset(new TextureResource(name));
  return true;
}

// Brings the picture up to date: loads the font, lays the text out, takes its pixels from the text
// cache or draws them, uploads them and rebuilds the highlight. Returns false when there is no
// font or no bitmap could be made; a wrong size or an empty text counts as done.
bool GLESText::UpdateText() {
  const bool western = Western();
  // Comes before the test of m_bRedraw, as loading a font sets that flag.
  if (m_bFontDirty) LoadFont();
  if (!m_pFont) return false;
  if (!m_bRedraw) {
    // The picture still holds, but a highlight search cut short in an earlier frame is run again.
    if (m_bHighlightWaits) RebuildHighlight();
    return true;
  }

  ReleaseTexture();
  const int32_t w = m_Size.Get().width.ToInt(), h = m_Size.Get().height.ToInt();
  if (w < 1 || h < 1) {
    Debug::Trace(u"[Orvanta][Error] The size of GLESText is wrong.\n");
    m_bRedraw = false;
    return true;
  }
  // Sized to the whole box for now, because the cache key made below takes the texture size and
  // the text's own size is not known until LayOut.
  SetTextRect(0, 0, w, h);
  if (m_String.Get().length() == 0) {
    m_bRedraw = false;
    return true;
  }
  const uint32_t format = Format();
  Movie* movie = GetMovie();
  const BString text = movie != nullptr ? movie->GetLocale()->ProcessString(m_String.Get()) : m_String.Get();
  m_LocalizeText = text.CStr();
  // Inverted text is drawn black on white and its bits are flipped afterwards, so both ways end
  // with light text on black, the coverage the drawing passes expect.
  const bool invert = m_InvertTextMask.Get() || !western;
  const BString fontPath = m_FontPath.Get(), fontName = m_FontName.Get();
  // What can change the pixels has to be in this key, since layouts and bitmaps found by it are
  // used as they are. The drawn font size stands beside the set one because LoadFont may change
  // it.
  const TextCacheKey key = TextCacheKey::Make(
      {fontPath.CStr(), fontName.CStr(), m_FontSize.Get(), m_Bold.Get(), m_Italic.Get(), m_Underline.Get(),
       m_Strikeout.Get(), m_TextureWidth, m_TextureHeight, format, GetPosition().Get(), GetRotation().Get(),
       GetScale().Get(), GetCenter().Get(), GetPositionCentering().Get(), m_LocalizeText.c_str(), m_Size.Get(),
       m_InvertTextMask.Get(), m_DrawnFontSize, m_bLanguage});

  const gdi::Dc screen = gdi::GetDc();
  const gdi::Dc dc = screen != nullptr ? gdi::CreateCompatibleDc(screen) : nullptr;
  if (dc == nullptr) {
    Debug::Trace(u"GLESText::UpdateText fail. CreateDC/CreateCompatibleDC. Code = %d\n",
                 static_cast<int>(gdi::LastError()));
    if (screen != nullptr) gdi::ReleaseDc(screen);
    m_bRedraw = false;
    return true;
  }
  // GDI cannot delete an object still selected into a device context, so the earlier font is kept
  // and put back before the end.
  const gdi::Object previousFont = gdi::SelectObject(dc, *m_pFont);
  gdi::SetBackgroundColour(dc, invert ? gdi::Rgb(255, 255, 255) : gdi::Rgb(0, 0, 0));
  gdi::SetTextColour(dc, invert ? gdi::Rgb(0, 0, 0) : gdi::Rgb(255, 255, 255));
  gdi::SetBackgroundMode(dc, gdi::kTransparent);
  LayOut(dc, w, h, format, key.Text());
  // Now the texture shrinks to the text itself. This must follow LayOut, which gives the size, and
  // precede the byte count below.
  SetTextRect(m_TextX, m_TextY, m_TextWidth, m_TextHeight);

  bool drawn = true, fits = true;
  // A row is padded to whole 32-bit words; 256 x 64 texels take 256 * 2 * 64 = 32768 bytes.
  const int32_t bytes = WordAlignedPitch(m_TextureWidth) * 2 * m_TextureHeight;
  const uint8_t* cached = nullptr;
  int32_t cachedBytes = 0;
  // Pixels of another size than the texture's were drawn for another text: drawn anew instead.
  if (m_Cache.Get() && key.Hash() != 0 && TextCache::Instance().Find(key, cached, cachedBytes) &&
      cachedBytes == bytes) {
    fits = Upload(cached);
  } else {
    uint16_t* bits = nullptr;
    gdi::BitmapInfo info;
    info.width = m_TextureWidth;
    // A negative height makes the first row the top one, matching the texture coordinates, where v
    // = 0 is at the top.
    info.height = -m_TextureHeight;
    const gdi::Object bitmap = gdi::CreateDibSection(dc, info, reinterpret_cast<void**>(&bits));
    if (bitmap == nullptr) {
      Debug::Trace(u"GLESText::UpdateText fail. Error Code = %d (%d x %d)\n", static_cast<int>(gdi::LastError()),
                   m_TextureWidth, m_TextureHeight);
      drawn = false;
    } else {
      const gdi::Object previousBitmap = gdi::SelectObject(dc, bitmap);
      gdi::FillRect(dc, gdi::Rect{0, 0, m_TextureWidth, m_TextureHeight},
                    gdi::GetStockObject(invert ? gdi::kWhiteBrush : gdi::kBlackBrush));
      DrawLines(dc);
      // Paper of 0xFFFF becomes 0 and black ink becomes 0xFFFF. The flip comes before caching, so
      // cached pixels can be uploaded as they are.
      if (invert) std::transform(bits, bits + bytes / 2, bits, [](uint16_t p) { return uint16_t(~p); });
      if (m_Cache.Get() && key.Hash() != 0 && bytes > 0 && bytes <= kMaxCachedBitmap) {
        TextCache& textCache = TextCache::Instance();
        if (textCache.InternalExistElement(key))
          textCache.Replace(key, bits, bytes);
        else
          textCache.Add(key, bits, bytes);
      }
      // Upload reads the bitmap's own memory, so it must run before DeleteObject.
      fits = Upload(bits);
      gdi::SelectObject(dc, previousBitmap);
      gdi::DeleteObject(bitmap);
    }
  }
  gdi::SelectObject(dc, previousFont);
  gdi::DeleteDc(dc);
  gdi::ReleaseDc(screen);
  if (!fits) TextureMemory::Refused(u"a text", m_TextureWidth, m_TextureHeight);
  m_bRedraw = false;
  if (!drawn) return false;
  // The runs need the new character boxes, so they are built after the layout; ReleaseTexture
  // emptied them at the start.
  RebuildHighlight();
  return true;
}

void GLESText::DrawQuad() { CGLESStateMachine::Instance().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

// Brings the picture up to date, then draws it either directly or through the frame's batch. Text
// with runs goes to DrawHighlights; plain text is drawn here in up to two passes.
void GLESText::Render(RenderContext*) {
  const fixed opacity = GetRenderOpacity();
  const Size& size = m_Size.Get();
  if (!GetEffectiveVisibility() || opacity == fixed() || m_String.Get().length() == 0 ||
      size.width < fixed::FromInt(1) || size.height < fixed::FromInt(1) || m_DisableRender.Get())
    return;
  if (IsLoaded()) {
    if (m_bRelayout || !m_pTexture) {
      ReleaseTexture();
      m_bRelayout = false;
      m_bRedraw = true;
    }
    UpdateText();
  }
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  const Matrix4& world = GetWorldTransform();
  // The passes and the highlights join the frame's batch when it takes the world matrix.
  const bool batched = QuadBatch::Instance().Takes(world);
  if (!batched) {
    cache.glMatrixMode(GL_MODELVIEW);
    quad::LoadWorldMatrix(world);
  }
  if (!m_pTexture) return;
  if (!m_Highlight.Empty()) {
    DrawHighlights(world, batched);
    return;
  }
  // Both passes share this state; DrawPass changes just the blending and the colour.
  if (!batched) {
    cache.glDepthFunc(false, -1);
    cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    quad::PointVerticesAt(m_Vertices);
    cache.glEnableColorArray(false);
    cache.glEnableTexture(true, 0);
    cache.glBindTexture(GL_TEXTURE_2D, m_pTexture->GetName());
    quad::PointTexCoordsAt(m_TexCoords, m_pTexture->GetAtlasCell());
    cache.glEnableTextureCoordinateArray(true, 0);
  }
  // The text darkens what is under it by its coverage, then adds its colour by it; a black text
  // needs only the first pass, a white one only the second.
  const int32_t o = opacity.raw();
  const bool black = m_ColorValues[0] == 0 && m_ColorValues[1] == 0 && m_ColorValues[2] == 0;
  const bool white = m_ColorValues[0] == 0xFFFF && m_ColorValues[1] == 0xFFFF && m_ColorValues[2] == 0xFFFF;
  // Full coverage at half opacity over a red of 0.4: this pass leaves 0.4 * 0.5 = 0.2, and the
  // next adds 1.0 * 0.5 for red text, giving 0.7.
  if (!white) DrawPass(world, batched, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, {o, o, o}, kOne);
  if (!black) DrawPass(world, batched, GL_SRC_ALPHA, GL_ONE, {m_ColorValues[0], m_ColorValues[1], m_ColorValues[2]}, o);
}

// A picture in the atlas is named by its cell and one with a texture of its own by that name; the
// other field stays empty.
QuadBatch::Look GLESText::Look(int32_t source, int32_t destination) const {
  QuadBatch::Look look;
  look.cell = m_pTexture ? m_pTexture->GetAtlasCell() : nullptr;
  look.texture = m_pTexture && look.cell == nullptr ? m_pTexture->GetName() : 0;
  look.source = source;
  look.destination = destination;
  look.cull = QuadBatch::kCullAsBefore;
  return look;
}

// Unbatched, it relies on the caller to have set the arrays, the texture and the matrix. Batched,
// it hands all of that over with the call and sets no GL state here.
void GLESText::DrawPass(const Matrix4& world, bool batched, int32_t source, int32_t destination,
                        const std::array<int32_t, 3>& colour, int32_t alpha) {
  if (!batched) {
    CGLESStateMachine::Instance().glEnableBlend(true, source, destination);
    glColor4x(colour[0], colour[1], colour[2], alpha);
    DrawQuad();
    return;
  }
  int32_t colours[16] = {};  // each alpha is the batch's to set
  for (int corner = 0; corner < 4; ++corner)
    std::copy(colour.begin(), colour.end(), &colours[4 * corner]);
  QuadBatch::Instance().Add(world, m_Vertices, colours, alpha, m_TexCoords, Look(source, destination));
}

// Draws from back to front: backgrounds, underlines, the whole text's darkening, then the coloured
// segments. m_pTexture must be set, which Render has tested.
void GLESText::DrawHighlights(const Matrix4& world, bool batched) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  QuadBatch& batch = QuadBatch::Instance();
  const fixed opacity = GetRenderOpacity();
  const TextHighlight& h = m_Highlight;
  const std::vector<uint16_t>& background = h.BackgroundIndices();
  // The quad of the highlight's vertices the four indices name, batched or drawn with the arrays
  // pointed at.
  const auto corners = [](const std::vector<int32_t>& from, int per, const uint16_t* at, int32_t* to) {
    for (int corner = 0; corner < 4; ++corner)
      std::copy_n(&from[static_cast<size_t>(at[corner]) * per], per, &to[per * corner]);
  };
  // A quad in one colour, without texture: a background or an underline.
  const auto plain = [&](const std::vector<int32_t>& positions, const uint16_t* at, const Color& colour) {
    if (!batched) {
      SetColour(colour, opacity);
      glVertexPointer(3, GL_FIXED, 0, positions.data());
      cache.glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, at);
      return;
    }
    int32_t vertices[12], colours[16];
    corners(positions, 3, at, vertices);
    for (int corner = 0; corner < 4; ++corner) {
      colours[4 * corner] = colour.r * 257;
      colours[4 * corner + 1] = colour.g * 257;
      colours[4 * corner + 2] = colour.b * 257;
    }
    batch.AddUntextured(world, vertices, colours, opacity.raw(), Look(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  };
  if (!batched) {
    cache.glEnableColorArray(false);
    cache.glDepthFunc(false, -1);
    cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!background.empty() && (m_HLBackgroundEnable.Get() || m_URLHighlight.Get())) {
      cache.glEnableTexture(false, 0);
      cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }
  if (m_HLBackgroundEnable.Get() && !background.empty()) {
    for (size_t i = 0; i < background.size(); i += 4) plain(h.Positions(), &background[i], m_HLBackgroundColor.Get());
  }
  if (!background.empty() && m_URLHighlight.Get()) {
    for (size_t i = 0; i < background.size(); i += 4) {
      // Each segment has four vertices, so vertex index 9 belongs to segment 2. Underlines use the
      // background's indices on another set of positions.
      const size_t segment = background[i] / 4;
      const bool selected = segment < h.SegmentNumbers().size() && m_SelectedLink != 0 &&
                            h.SegmentNumbers()[segment] == m_SelectedLink;
      if (segment >= h.SegmentNumbers().size())
        Debug::AssertFailure(u"(int) m_HighlightSelectedIndex.size() > nIndex", kSourceFile, __LINE__);
      plain(h.UnderlinePositions(), &background[i], selected ? m_HLSelectedColor.Get() : m_HLColor.Get());
    }
  }
  // The whole text darkens what is under it by its coverage...
  const AtlasCell* cell = m_pTexture->GetAtlasCell();
  // Declared out here because glTexCoordPointer keeps only the address; the values must last
  // through the segment draws below.
  std::vector<float> cellTexCoords;  // the segments' texture coordinates in the cell, drawn on its own
  if (!batched) {
    cache.glEnableTexture(true, 0);
    cache.glBindTexture(GL_TEXTURE_2D, m_pTexture->GetName());
    quad::PointTexCoordsAt(m_TexCoords, cell);
    cache.glEnableTextureCoordinateArray(true, 0);
    quad::PointVerticesAt(m_Vertices);
  }
  DrawPass(world, batched, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, {opacity.raw(), opacity.raw(), opacity.raw()}, kOne);
  // ...and each segment adds its colour by it.
  if (!batched) {
    cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE);
    cache.glEnableColorArray(true);
    glVertexPointer(3, GL_FIXED, 0, h.Positions().data());
    if (cell == nullptr) {
      glTexCoordPointer(2, GL_FIXED, 0, h.TexCoords().data());
    } else {
      for (size_t i = 0; i < h.TexCoords().size(); i += 2) {
        cellTexCoords.push_back(cell->S(h.TexCoords()[i]));
        cellTexCoords.push_back(cell->T(h.TexCoords()[i + 1]));
      }
      glTexCoordPointer(2, GL_FLOAT, 0, cellTexCoords.data());
    }
  }
  for (size_t segment = 0; segment < h.SegmentCount(); ++segment) {
    // Zero means no link is selected, so plain runs, numbered 0, never take the selected colours.
    const bool selected = m_SelectedLink != 0 && h.SegmentNumbers()[segment] == m_SelectedLink;
    const std::vector<uint8_t>& colours = selected ? h.SelectedColours() : h.Colours();
    const uint16_t* at = &h.TextIndices()[segment * 4];
    if (!batched) {
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
      cache.glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, at);
      continue;
    }
    int32_t vertices[12], texCoords[8];
    uint8_t vertexColours[16];
    corners(h.Positions(), 3, at, vertices);
    corners(h.TexCoords(), 2, at, texCoords);
    for (int corner = 0; corner < 4; ++corner)
      std::copy_n(&colours[static_cast<size_t>(at[corner]) * 4], 4, &vertexColours[4 * corner]);
    batch.Add(world, vertices, vertexColours, texCoords, Look(GL_SRC_ALPHA, GL_ONE));
  }
}

// The match data is kept, so RebuildHighlight can make the runs again from it.
void GLESText::ClearHighlightData() {
  m_Highlight.Clear();
  m_Links.clear();
  m_bHighlightWaits = false;
}

TextHighlight::Placement GLESText::HighlightPlacement() const {
  return {m_TextX, m_TextY, std::max(m_TextureWidth, 1), std::max(m_TextureHeight, 1), m_HLSelectedColor.Get()};
}

void GLESText::AddRun(size_t start, size_t length, const Color& colour, int32_t number) {
  TextHighlight::Run run{start, length, colour, number, {}, 0};
  // A link is found by the character where it starts, so the run must begin exactly there. Run
  // number 0 is ordinary text and takes no link.
  if (const auto found = m_Links.find(static_cast<int32_t>(start)); number != 0 && found != m_Links.end()) {
    run.linkText = found->second.text;
    run.linkType = found->second.type;
  }
  m_Highlight.AddRun(run, m_TextPosition, HighlightPlacement());
}

// Joins neighbours into runs, by equal value or merely by zero against non-zero. The data 0 0 1 1
// 2 gives three runs by number, of lengths 2, 2 and 1, and otherwise two, of lengths 2 and 3.
void GLESText::AddRunsFromMatchData(bool byNumber) {
  const std::vector<uint8_t>& data = m_HighlightMatchData;
  // Stops at the shortest of the three, so a cut text or short data cannot lead past the end of a
  // vector.
  const size_t limit = std::min({data.size(), m_TextPosition.boxes.size(), m_LocalizeText.size()});
  for (size_t i = 0; i < limit;) {
    size_t j = i + 1;
    while (j < limit && (byNumber ? data[j] == data[i] : (data[j] != 0) == (data[i] != 0))) ++j;
    const bool flagged = data[i] != 0;
    AddRun(i, j - i, flagged ? m_HLColor.Get() : m_Color.Get(), byNumber ? data[i] : int32_t{flagged});
    i = j;
  }
}

// Links come first, then the pattern, then match data already held; one of them is used at a time.
// It works on m_LocalizeText and the boxes, so with no layout it makes no runs.
void GLESText::RebuildHighlight() {
  ClearHighlightData();
  // The searches take their steps from the frame's, which every text's highlighting shares. One cut
  // short by what other texts spent waits for the next frame's drawing, whose steps are whole; one
  // that spends them all alone is given up.
  TextRegex::Budget& budget = TextRegex::Budget::OfFrame();
  const bool whole = budget.Whole();
  if (m_URLHighlight.Get()) {
    const bool complete = LinkFinder::Find(m_LocalizeText, m_HighlightMask.Get(), m_Links, m_HighlightMatchData);
    // Runs are formed by number here, so two links side by side stay apart.
    if (!m_HighlightMatchData.empty()) AddRunsFromMatchData(true);
    m_bHighlightWaits = !complete && !whole;
    return;
  }
  const std::u16string pattern = Trimmed(m_HLRegex.Get().CStr());
  if (pattern.empty()) {
    if (!m_HighlightMatchData.empty()) AddRunsFromMatchData(false);
    return;
  }
  // Runs end at the last laid-out box: a text cut by its box or its ellipsis has no boxes after it,
  // and its ellipsis takes the colour of the run it ends.
  const size_t laidOut = m_TextPosition.boxes.size();
  const auto addClipped = [&](size_t start, size_t end, const Color& colour, int32_t number) {
    end = std::min(end, laidOut);
    if (start < end) AddRun(start, end - start, colour, number);
  };
  const TextRegex regex(pattern);
  size_t at = 0;
  int32_t number = 0;
  // A match from 3 to 5 in ten laid-out characters gives plain 0 to 3, highlighted 3 to 5 with
  // number 1, and plain 5 to 10.
  for (const TextRegex::Match& m : regex.Search(m_LocalizeText, kMaxRegexRuns, budget)) {
    addClipped(at, m.start, m_Color.Get(), 0);
    addClipped(m.start, m.start + m.length, m_HLColor.Get(), ++number);
    at = m.start + m.length;
  }
  // With no match there are no runs at all, and Render draws the text the ordinary way.
  if (number != 0) addClipped(at, laidOut, m_Color.Get(), 0);
  m_bHighlightWaits = budget.Spent() && !whole;
}

// Takes one value for each character of the drawn text, zero meaning plain. It has to be called
// after the string is set, because OnStringChange drops the data. The data is kept beyond this
// call, so later rebuilds can use it.
void GLESText::SetMatchData(const std::vector<uint8_t>& matchData) {
  ClearHighlightData();
  if (matchData.empty()) {
    m_HighlightMatchData.clear();
    return;
  }
  m_HighlightMatchData = matchData;
  if (matchData.size() < m_LocalizeText.length()) {
    Debug::AssertFailure(u"(int) matchData.size() >= m_LocalizeText.length()", kSourceFile, 1302);
    return;
  }
  AddRunsFromMatchData(false);
}

// The corners of the whole box, not of the text in it, in the order of a triangle strip; y is
// negative because the box hangs down from the origin.
void GLESText::GetBounds(Vector3 corners[4]) {
  const Size& size = m_Size.Get();
  corners[0] = Vector3(fixed(), fixed(), fixed());
  corners[1] = Vector3(fixed(), -size.height, fixed());
  corners[2] = Vector3(size.width, fixed(), fixed());
  corners[3] = Vector3(size.width, -size.height, fixed());
}

void GLESText::GetBounds(RectF& bounds) {
  const Size& size = m_Size.Get();
  bounds = RectF(fixed(), fixed(), size.width, -size.height);
}

void GLESText::GetScreenCoordinate(Point& first, Point& second) {
  const Size& size = m_Size.Get();
  ComputeBoxCoordinates(size.width.ToInt(), size.height.ToInt(), first, second);
}

bool GLESText::HandlesMouse() { return Node::HandlesMouse() || !m_OnURLPress.empty() || !m_OnURLRelease.empty(); }

// Fires for the first link under the point and then stops. handled stays as it was when no link is
// hit.
void GLESText::FireLinkEvent(URLEvent& event, const Point& point, bool press, bool& handled) {
  GLESBaseCamera* camera = GetCamera();
  if (camera == nullptr) return;
  for (const TextHighlight::Record& record : m_Highlight.Records()) {
    // The link's corner is placed in the node's own space, before the node's transform.
    Matrix4 transform = TranslationMatrix(Vector3(fixed::FromInt(record.left), fixed::FromInt(-record.top), fixed()));
    MultiplyInPlace(transform, GetWorldTransform());
    const platform::window::Rect rectangle{record.left, record.top, record.right, record.bottom};
    if (!camera->Intersection(point, this, transform, rectangle, nullptr, nullptr)) continue;
    if (press) m_SelectedLink = record.number;
    // Copied out, and the loop left after the event, because a handler that changes the text would
    // clear the records being walked.
    const BString text(record.text.c_str());
    event.Fire(GetScriptObject(), text, record.type, out_param<bool>(&handled));
    return;
  }
}

bool GLESText::ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value, const Point& point) {
  InputEvents& input = Input();
  bool handled = false;
  if (event == MouseButtonEvent::Down) {
    // Fires wherever the pointer is; the hit test only guards what follows. A handler may end the
    // node's life, so that is tested before going on.
    input.onMouseDown.Fire(GetScriptObject());
    if (LifeEnded() || !HitTest(point)) return false;
    m_bPressed = true;
    if (m_URLHighlight.Get() && !m_OnURLPress.empty()) {
      FireLinkEvent(m_OnURLPress, point, true, handled);
      // A link handler that takes the press keeps onPress from firing; m_bPressed stays set for
      // the release.
      if (LifeEnded() || handled) return handled;
    }
    input.onPress.Fire(GetScriptObject(), out_param<bool>(&handled));
    return handled;
  }
  if (event == MouseButtonEvent::Up) {
    input.onMouseUp.Fire(GetScriptObject());
    if (LifeEnded()) return false;
    // A release counts only when the press began on this node.
    if (m_bPressed && (!input.onRelease.empty() || !input.onReleaseOutside.empty() || !m_OnURLRelease.empty())) {
      if (HitTest(point)) {
        if (m_URLHighlight.Get() && !m_OnURLRelease.empty()) {
          FireLinkEvent(m_OnURLRelease, point, false, handled);
          if (LifeEnded()) return handled;
          if (handled) {
            m_SelectedLink = 0;
            m_bPressed = false;
            return true;
          }
        }
        input.onRelease.Fire(GetScriptObject(), out_param<bool>(&handled));
      } else {
        input.onReleaseOutside.Fire(GetScriptObject(), out_param<bool>(&handled));
      }
      if (LifeEnded()) return handled;
    }
  }
  // Reached when the button goes up and no link handler took it, and for other events: the link
  // loses its selected colour and the press is over.
  m_SelectedLink = 0;
  m_bPressed = false;
  return handled;
}

bool GLESText::DumpData(unsigned) {
  Movie* movie = GetMovie();
  if (movie == nullptr || !movie->IsAutoTestEnable()) return false;
  const BString rect = GetScreenCoordinateForAutoTest();
  if (rect.length() == 0) {
    platform::DebugOutput(platform::FormatString(u"GetScreenCoordinateForAutoTest() :%s\n", u"FAIL"));
    return false;
  }
  const std::u16string text = platform::FormatString(u"Obj Instance name=%s rect=%s string=%s ",
                                                     GetInstanceName().CStr(), rect.CStr(), m_String.Get().CStr());
  movie->AppendAutoTestText(BString(text.c_str()));
  platform::DebugOutput(platform::FormatString(u"%s", text.c_str()));
  return true;
}

}  // namespace tessel7
