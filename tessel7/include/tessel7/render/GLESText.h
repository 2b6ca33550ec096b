// GLESText.h - the engine's text (scene type "GLESText"): the localised "String" drawn with the
// platform's text service into a 16-bit 5-6-5 bitmap, uploaded as a texture of the next powers of
// two of the text's laid-out size, and drawn as one quad whose texels act as per-channel coverage,
// so that any "Color" blends correctly over the scene: black or white text takes one pass, any
// other colour two (darken by the coverage, then add the colour by it).
//
// The text is laid out (TextLayout) in the box "Size" with the alignment, trimming and "Multiline"
// settings, and placed in the box by its alignment. Layouts of texts of 17 characters or more are
// kept for the process (200, the least recently used dropped first), keyed by everything that
// decides them; with "Cache" the finished bitmap goes to the TextCache, so that a node shown again
// makes its texture without drawing. "Invert Text Mask" draws black on white and inverts the
// bitmap. On a phone whose system language is Chinese, Japanese or Korean (decided once per
// process) text is always drawn inverted, each line twice at the same place, and a "Font Size" of
// 34 becomes 36 for the first sublanguage unless "Invert Text Mask" is set.
//
// A font path that does not give a font draws in the system font (traced). A hidden, transparent,
// disabled or unloaded text gives its texture back; a change of text, font or format draws anew at
// the next frame, a change of "Size" lays out anew, a change of colour only recolours.
//
// Highlighting: with "URL Highlight" the links "Highlight Mask" chooses (LinkFinder) are drawn in
// "Color for Highlight" over a background and with an underline, and presses on them fire
// OnURLPress and OnURLRelease (node, link text, LinkType, handled flag); without it, the matches of
// "Regex for Highlight", or else the characters a script flagged with SetMatchData, are drawn in
// the highlight colour. The searches of all the texts' highlights in a frame share one bounded number
// of steps: a text whose search it cuts short draws without that highlight (or with the part found),
// and searches again at its next frame's drawing when other texts had spent the steps; one that
// spends them all alone is given up. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/text/FontResource.h"
#include "tessel7/text/LinkFinder.h"
#include "tessel7/text/TextHighlight.h"
#include "tessel7/text/TextLayout.h"

namespace tessel7 {

// The script constants of the text alignments (the text service's format bits).
namespace Alignment {
enum Value { Left = 0, HorizontalCenter = 1, Right = 2, Top = 0, VerticalCenter = 4, Bottom = 8 };
}  // namespace Alignment

class TESSEL7_API GLESText : public Node {
 public:
  using URLEvent = ostrim::event<void (*)(ostrim::SwigScriptObject, Bstrlib::BString, int, out_param<bool>)>;

  GLESText();
  ~GLESText() override;
  GLESText(const GLESText&) = delete;
  GLESText& operator=(const GLESText&) = delete;

  static const char16_t* GetType() { return u"GLESText"; }

  void Update(UpdateContext& context) override;
  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // A text owns its children and behaviours, and nothing else a script reaches but its events.
  bool OwnsNone() const override { return GetChildren().empty() && !HasBehaviors(); }
  void Render(RenderContext* context) override;
  // (0, 0, 0), (0, -h, 0), (w, 0, 0), (w, -h, 0) of "Size".
  void GetBounds(Vector3 corners[4]) override;
  // {0, 0, w, -h}.
  void GetBounds(RectF& bounds) override;
  bool HandlesMouse() override;
  // Node's pointer handling with the link events, whether or not input is enabled.
  bool ProcessMouseButton(MouseButtonEvent::Value event, MouseButton::Value button, const Point& point) override;
  void GetScreenCoordinate(Point& first, Point& second) override;
  // The auto-test line "Obj Instance name=%s rect=%s string=%s ".
  bool DumpData(unsigned index) override;

  // Brings font, layout, texture and highlight up to date; false when no font could be made or the
  // bitmap could not be.
  bool UpdateText();

  Bstrlib::BString GetString() const { return m_String.Get(); }
  void SetString(Bstrlib::BString text) { m_String.Set(text); }
  Color GetColor() const { return m_Color.Get(); }
  void SetColor(const Color& colour) { m_Color.Set(colour); }
  Bstrlib::BString GetFontName() const { return m_FontName.Get(); }
  void SetFontName(Bstrlib::BString name) { m_FontName.Set(name); }
  Bstrlib::BString GetFontPath() const { return m_FontPath.Get(); }
  void SetFontPath(Bstrlib::BString path) { m_FontPath.Set(path); }
  int GetFontSize() const { return m_FontSize.Get(); }
  void SetFontSize(int size) { m_FontSize.Set(size); }
  int GetHorizontalAlignment() const { return m_HorizontalAlignment.Get(); }
  void SetHorizontalAlignment(int alignment) { m_HorizontalAlignment.Set(alignment); }
  int GetVerticalAlignment() const { return m_VerticalAlignment.Get(); }
  void SetVerticalAlignment(int alignment) { m_VerticalAlignment.Set(alignment); }
  bool GetMultiLine() const { return m_Multiline.Get(); }
  void SetMultiLine(bool on) { m_Multiline.Set(on); }
  bool GetCache() const { return m_Cache.Get(); }
  void SetCache(bool on) { m_Cache.Set(on); }
  bool GetBold() const { return m_Bold.Get(); }
  void SetBold(bool on) { m_Bold.Set(on); }
  bool GetItalic() const { return m_Italic.Get(); }
  void SetItalic(bool on) { m_Italic.Set(on); }
  Bstrlib::BString GetHLRegex() const { return m_HLRegex.Get(); }
  void SetHLRegex(Bstrlib::BString pattern) { m_HLRegex.Set(pattern); }
  Color GetHLColor() const { return m_HLColor.Get(); }
  void SetHLColor(const Color& colour) { m_HLColor.Set(colour); }
  bool GetHLBackgroundColorEnable() const { return m_HLBackgroundEnable.Get(); }
  void SetHLBackgroundColorEnable(bool on) { m_HLBackgroundEnable.Set(on); }
  Color GetHLBackgroundColor() const { return m_HLBackgroundColor.Get(); }
  void SetHLBackgroundColor(const Color& colour) { m_HLBackgroundColor.Set(colour); }
  bool GetURLHighlight() const { return m_URLHighlight.Get(); }
  void SetURLHighlight(bool on) { m_URLHighlight.Set(on); }

  // Per-character flags of the localised text: an empty vector forgets them; a shorter one than the
  // text is refused (asserted); otherwise the flagged characters are highlighted.
  void SetMatchData(const std::vector<uint8_t>& matchData);
  // Forgets the highlight geometry and the links found (not the match data or the selected link).
  void ClearHighlightData();

  StringProperty& GetStringProperty() { return m_String; }
  BoolProperty& GetUnderline() { return m_Underline; }
  BoolProperty& GetStrikeout() { return m_Strikeout; }
  BoolProperty& GetDisableRender() { return m_DisableRender; }
  StringProperty& GetHLRegexProperty() { return m_HLRegex; }
  BoolProperty& GetInvertTextMask() { return m_InvertTextMask; }
  EnumProperty& GetTrimming() { return m_Trimming; }
  SizeProperty& GetSize() { return m_Size; }
  ColorProperty& GetColorProperty() { return m_Color; }

  ostrim::detail::ILuaEvent* GetOnURLPress() { return &m_OnURLPress; }
  ostrim::detail::ILuaEvent* GetOnURLRelease() { return &m_OnURLRelease; }
  URLEvent& OnURLPress() { return m_OnURLPress; }
  URLEvent& OnURLRelease() { return m_OnURLRelease; }

  // What the last redraw made.
  // The name of the texture the text is drawn from (its atlas page's), 0 without one.
  uint32_t GetTextureName() const { return m_pTexture ? m_pTexture->GetName() : 0; }
  const boost::shared_ptr<TextureResource>& GetTexture() const { return m_pTexture; }
  int32_t GetTextureWidth() const { return m_TextureWidth; }
  int32_t GetTextureHeight() const { return m_TextureHeight; }
  int32_t GetTextX() const { return m_TextX; }
  int32_t GetTextY() const { return m_TextY; }
  int32_t GetTextWidth() const { return m_TextWidth; }
  int32_t GetTextHeight() const { return m_TextHeight; }
  const std::u16string& GetLocalizeText() const { return m_LocalizeText; }
  const TextPosition& GetTextPosition() const { return m_TextPosition; }
  const TextHighlight& GetHighlight() const { return m_Highlight; }
  const std::vector<uint8_t>& GetMatchData() const { return m_HighlightMatchData; }
  int32_t GetSelectedLink() const { return m_SelectedLink; }
  const FontResource* GetFont() const { return m_pFont.get(); }

  static SwigTypeInfo* s_pvSwigType;

 private:
  void OnFontChange();
  void OnStringChange(const Bstrlib::BString& text);
  void OnRedrawChange();
  void OnSizeChange();
  void OnColorChange(const Color& colour);
  void OnHighlightChange();
  void ConnectCallbacks(bool connect);

  void ReleaseTexture();
  void LoadFont();
  uint32_t Format() const;
  void SetTextRect(int32_t x, int32_t y, int32_t width, int32_t height);
  // Lays the text out (or takes the cached layout) and places it in the box.
  void LayOut(platform::gdi::Dc dc, int32_t w, int32_t h, uint32_t format, const std::u16string& key);
  void DrawLines(platform::gdi::Dc dc) const;
  // False when the memory limit refused the texture: the caller says so once its drawing is undone.
  bool Upload(const void* pixels);
  void DrawQuad();
  // How the text's quads are batched with the blend factors.
  QuadBatch::Look Look(int32_t source, int32_t destination) const;
  // A pass of the whole text in the colour (16.16 RGB) and alpha, blended by the factors: into the
  // frame's batch, or drawn on its own with the arrays pointed at.
  void DrawPass(const Matrix4& world, bool batched, int32_t source, int32_t destination,
                const std::array<int32_t, 3>& colour, int32_t alpha);
  // The highlights' backgrounds and underlines, the text's first pass and each segment's colour.
  void DrawHighlights(const Matrix4& world, bool batched);

  // The highlight at the current text origin.
  void RebuildHighlight();
  TextHighlight::Placement HighlightPlacement() const;
  // A run of the localised text; a highlighted run that starts a found link takes its text and type.
  void AddRun(size_t start, size_t length, const Color& colour, int32_t number);
  // Runs cut where the match data changes: by link number, or by flagged and not (numbered 1).
  void AddRunsFromMatchData(bool byNumber);
  // The first link under the point fires the event; a press selects it.
  void FireLinkEvent(URLEvent& event, const Point& point, bool press, bool& handled);

  StringProperty m_String;
  FilepathProperty m_FontPath;
  StringProperty m_FontName;
  IntProperty m_FontSize;
  BoolProperty m_Bold;
  BoolProperty m_Italic;
  BoolProperty m_Underline;
  BoolProperty m_Strikeout;
  BoolProperty m_Cache;
  BoolProperty m_DisableRender;
  StringProperty m_HLRegex;
  ColorProperty m_HLColor;
  ColorProperty m_HLSelectedColor;
  BoolProperty m_HLBackgroundEnable;
  ColorProperty m_HLBackgroundColor;
  BoolProperty m_URLHighlight;
  IntProperty m_HighlightMask;
  BoolProperty m_InvertTextMask;
  EnumProperty m_HorizontalAlignment;
  EnumProperty m_VerticalAlignment;
  EnumProperty m_Trimming;
  BoolProperty m_Multiline;
  SizeProperty m_Size;
  ColorProperty m_Color;

  URLEvent m_OnURLPress;
  URLEvent m_OnURLRelease;
  std::shared_ptr<FontResource> m_pFont;
  int m_DrawnFontSize = 0;  // the size m_pFont was made at

  boost::shared_ptr<TextureResource> m_pTexture;
  int32_t m_TextureWidth = 0, m_TextureHeight = 0;
  bool m_bRelayout = true, m_bRedraw = true, m_bFontDirty = true;
  int32_t m_Vertices[12] = {};
  int32_t m_TexCoords[8] = {};
  int32_t m_ColorValues[3] = {};

  TextHighlight m_Highlight;
  std::vector<uint8_t> m_HighlightMatchData;
  int32_t m_SelectedLink = 0;
  FoundLinks m_Links;
  bool m_bHighlightWaits = false;  // cut short by what other texts spent of the frame's search steps

  TextPosition m_TextPosition;
  int32_t m_TextX = 0, m_TextY = 0;
  int32_t m_TextWidth = 0, m_TextHeight = 0;
  std::u16string m_LocalizeText;
  Bstrlib::BString m_PreviousString;
  bool m_bLanguage;
};

}  // namespace tessel7
