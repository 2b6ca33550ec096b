// gdi_internal.h - what the graphics service's sources share: the objects behind the handles, the
// device contexts, the 5-6-5 surface that text and fills are blended into, and fonts.
// Every entry point takes the service's one lock (Lock) before it touches any of this.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"

namespace platform::gdi::detail {

std::unique_lock<std::mutex> Lock();
void SetLastError(long error);

// Pixels of a 16-bit 5-6-5 bitmap, the form drawn into, or of a 32-bit one that only holds pixels
// (never selected into a context). Drawing is clipped to the bitmap by the callers' rectangles.
struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = true;
  uint16_t bitCount = 16;
  size_t stride = 0;  // bytes per row
  std::unique_ptr<uint8_t[]> bits;

  uint16_t* Row(int32_t y) const {
    return reinterpret_cast<uint16_t*>(bits.get() + stride * (topDown ? y : height - 1 - y));
  }
  Rect Bounds() const { return {0, 0, width, height}; }
  void Fill(const Rect& rect, Colour colour);
  // Moves each pixel towards `colour` by a coverage (0..255) per channel: red, green, blue.
  void Blend(int32_t x, int32_t y, Colour colour, uint8_t red, uint8_t green, uint8_t blue);
};

Rect Intersect(const Rect& a, const Rect& b);

// One glyph's coverage, ready to blend: one byte per pixel, or three (red, green, blue) for LCD.
struct Glyph {
  int32_t left = 0;  // from the pen position
  int32_t top = 0;   // from the baseline, upwards
  int32_t width = 0;
  int32_t rows = 0;
  int channels = 1;
  std::vector<uint8_t> coverage;
};

// A face inside a font file: one of the device's (read through the file layer by its device path)
// or one that fontconfig found on the host.
struct FaceFile {
  std::string path;       // the host file, which also tells files apart
  long index = 0;
  std::u16string device;  // the device path of a device font; empty for a host font
  bool operator==(const FaceFile& other) const { return path == other.path && index == other.index; }
};

// A font made from a font record: its face, the faces it falls back on, their glyphs and advances.
class Font {
 public:
  static std::shared_ptr<Font> Create(const FontRecord& record);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const TextMetrics& Metrics() const { return m_metrics; }
  // The advance of each unit of the text (a surrogate pair's on its first unit, 0 on its second).
  void Advances(std::u16string_view text, int32_t* advances);
  // Draws with the cell's top-left at (x, y), pen moves from `advances`, clipped to `clip`.
  void Draw(Surface& surface, int32_t x, int32_t y, const Rect& clip, std::u16string_view text,
            const int32_t* advances, Colour colour);

 private:
  struct Face;
  struct GlyphSource {
    Face* face;
    uint32_t index;
  };
  explicit Font(const FontRecord& record);
  GlyphSource Find(char32_t c);
  int32_t Advance(char32_t c);
  const Glyph& Render(char32_t c);
  static std::unique_ptr<Face> OpenFace(const FaceFile& file);
  // The face of the file among the font's faces, opened and added when it is not yet one of them.
  Face* AddFace(const FaceFile& file);
  // Sizes an opened face to the font and adds it; null when it cannot take the size.
  Face* AddFace(std::unique_ptr<Face> face);

  FontRecord m_record;
  int32_t m_pixelSize = 0;
  int32_t m_loadFlags = 0;
  int m_renderMode = 0;
  TextMetrics m_metrics;
  int32_t m_underlinePosition = 0, m_underlineThickness = 1;
  int32_t m_strikeOutPosition = 0, m_strikeOutThickness = 1;
  std::vector<std::unique_ptr<Face>> m_faces;  // the face first, then its links, then others found
  std::unordered_map<char32_t, GlyphSource> m_sources;
  std::unordered_map<char32_t, int32_t> m_advances;
  std::unordered_map<char32_t, Glyph> m_glyphs;
};

// The objects behind the handles.
struct GdiObject {
  enum class Kind { Font, Bitmap, Brush };
  explicit GdiObject(Kind k) : kind(k) {}
  Kind kind;
  bool stock = false;
  int selections = 0;  // contexts that hold it selected
  std::shared_ptr<Font> font;
  std::shared_ptr<Surface> surface;
  Colour colour = 0;
  bool nullBrush = false;
};

struct DcState {
  std::shared_ptr<GdiObject> font, bitmap, brush;
  Object fontHandle = nullptr, bitmapHandle = nullptr, brushHandle = nullptr;
  Colour textColour = Rgb(0, 0, 0);
  Colour backgroundColour = Rgb(255, 255, 255);
  int backgroundMode = kOpaque;
  bool screen = false;
  window::Handle window = nullptr;  // the window whose context this is (GetWindowDc)
};

// Gives an object its handle; ForgetObject drops it whatever holds it.
Object AddObject(std::shared_ptr<GdiObject> object);
void ForgetObject(Object object);
// The stock object of that number (made on first use).
Object Stock(int which);
// Puts the object into the context's slot of its kind; returns the one it replaced.
Object Select(DcState& dc, Object object);
// A new context with the default selections; `screen` contexts are ended by ReleaseDc, others by
// DeleteDc. RemoveDc takes the lock itself.
Dc NewDc(bool screen);
bool RemoveDc(Dc dc, bool screen);
// Lookups under the lock; null (with kInvalidHandle as the last error) for a handle that is not live.
DcState* FindDc(Dc dc);
GdiObject* FindObject(Object object);

}  // namespace platform::gdi::detail
