// gdi.h - bitmaps, device contexts, fonts and text drawing.
// Stands in for the phone's graphics device interface, only as far as the system draws text with
// it: a screen context and memory contexts, 16-bit 5-6-5 device-independent bitmaps, solid and
// stock brushes, rectangle fills, text and background colours with the transparent mode, and fonts
// made from a font record over FreeType. A face is looked for among the font files of the device's
// "\windows\" folder by the family name inside them, else substituted through fontconfig (the
// system face, an empty name, is DejaVu Sans). Characters a face lacks come from the faces its
// font-link value lists (HKLM "Software\Microsoft\FontLink\SystemLink", a value named by the face
// holding "path,face" entries separated by ';' or nulls), then from whatever fontconfig offers.
// Advances are whole pixels without kerning, one per UTF-16 unit (a surrogate pair's on its first
// unit, 0 on its second); there is no shaping and no bidirectional reordering. Bold and italic are
// simulated when the face has no such style; quality 3 draws mono coverage, 5 per-channel (LCD)
// coverage, any other value grey. Handles are never reused, so a stale one is simply refused.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::gdi {

using Dc = struct DcRecord*;          // a device context
using Object = struct ObjectRecord*;  // a font, bitmap or brush

using Rect = window::Rect;
struct Size {
  int32_t cx = 0, cy = 0;
};

// Colours as 0x00BBGGRR.
using Colour = uint32_t;
constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return red | (green << 8) | (static_cast<uint32_t>(blue) << 16);
}

// Error codes (Win32 numbers), from LastError() after a failed call on this thread.
enum Error : long {
  kSuccess = 0,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidParameter = 87,
};
PLATFORM_API long LastError();

// Device contexts. The screen context has no surface of its own: it is the one memory contexts are
// made compatible with. A memory context draws into the bitmap selected into it; before one is
// selected it draws nothing.
PLATFORM_API Dc GetDc();  // the screen
PLATFORM_API bool ReleaseDc(Dc dc);
PLATFORM_API Dc CreateCompatibleDc(Dc dc);  // null: compatible with the screen
PLATFORM_API bool DeleteDc(Dc dc);

// A bitmap description as the phone gives it: rows top-down when height is negative; 16 bits per
// pixel with the bit-field masks 0xF800, 0x07E0, 0x001F is the one form drawn here. 32 bits per
// pixel without compression (kRgb: blue, green, red and an unused byte) holds pictures made
// elsewhere (video thumbnails); such a bitmap is never selected into a context.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
struct BitmapInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 16;
  uint32_t compression = kBitFields;
  uint32_t redMask = 0xF800, greenMask = 0x07E0, blueMask = 0x001F;
};
// Makes a bitmap and gives its pixels (rows of width * bytes per pixel rounded up to 4, zeroed) in
// *bits.
PLATFORM_API Object CreateDibSection(Dc dc, const BitmapInfo& info, void** bits);

// What a bitmap is: its size, its rows of widthBytes bytes from `bits` (the top row first when
// topDown, else the bottom row), 16 or 32 bits per pixel.
struct Bitmap {
  int32_t type = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t widthBytes = 0;
  uint16_t planes = 1;
  uint16_t bitsPixel = 0;
  bool topDown = true;
  void* bits = nullptr;
};
// False for a handle that is not a bitmap (LastError kInvalidHandle or kInvalidParameter).
PLATFORM_API bool GetBitmap(Object bitmap, Bitmap* description);

// Brushes.
PLATFORM_API Object CreateSolidBrush(Colour colour);
enum StockObject : int {
  kWhiteBrush = 0,
  kLightGreyBrush = 1,
  kGreyBrush = 2,
  kDarkGreyBrush = 3,
  kBlackBrush = 4,
  kNullBrush = 5,
  kSystemFont = 13,
};
PLATFORM_API Object GetStockObject(int which);  // null for an unknown number

// Selects a font, bitmap or brush into a context and returns the one of its kind selected before
// (null on failure; a 32-bit bitmap is refused). Deleting an object is refused while a context
// holds it; stock objects are never deleted (DeleteObject says yes and keeps them).
PLATFORM_API Object SelectObject(Dc dc, Object object);
PLATFORM_API bool DeleteObject(Object object);

// Fills with a brush (the null brush fills nothing), clipped to the selected bitmap.
PLATFORM_API bool FillRect(Dc dc, const Rect& rect, Object brush);

constexpr int kTransparent = 1;
constexpr int kOpaque = 2;
constexpr Colour kInvalidColour = 0xFFFFFFFF;
PLATFORM_API Colour SetTextColour(Dc dc, Colour colour);  // the previous one, kInvalidColour on failure
PLATFORM_API Colour SetBackgroundColour(Dc dc, Colour colour);
PLATFORM_API int SetBackgroundMode(Dc dc, int mode);  // the previous mode, 0 on failure

// Fonts. A face name of 31 units at most; height is minus the character height in pixels (a
// positive height is the cell height, 0 a default of 16); weight 700 or more is bold.
constexpr int kMaxFaceName = 32;
struct FontRecord {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 1;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char16_t faceName[kMaxFaceName] = {};
};
enum Quality : uint8_t { kDefaultQuality = 0, kNonAntialiased = 3, kAntialiased = 4, kClearType = 5 };
// Null (kInvalidParameter) for a face name without a terminator in its 32 units.
PLATFORM_API Object CreateFontIndirect(const FontRecord& record);

struct TextMetrics {
  int32_t height = 0;   // ascent + descent: the line height
  int32_t ascent = 0;   // from the cell's top to the baseline
  int32_t descent = 0;
  int32_t averageCharWidth = 0;
  int32_t maxCharWidth = 0;
};
PLATFORM_API bool GetTextMetrics(Dc dc, TextMetrics* metrics);

// Measures with the selected font: *size gets the extent of the whole text (height: the line
// height); extents[i] (when given; as many entries as the text has units) the cumulative advance up
// to and with unit i; *fit (when given) the number of units whose cumulative advance stays within
// maxExtent.
PLATFORM_API bool GetTextExtentExPoint(Dc dc, std::u16string_view text, int32_t maxExtent, int32_t* fit,
                                       int32_t* extents, Size* size);

// Draws the text with the cell's top-left at (x, y). Each unit advances by advances[i] when given
// (as many entries as the text has units), else by its own advance. kClipped clips to *rect;
// kOpaqueRect fills *rect with the background colour first. In the opaque mode the text's cell is
// filled with the background colour; in the transparent mode only the glyphs are drawn, blended by
// their coverage into the selected bitmap.
enum TextOutOptions : uint32_t { kOpaqueRect = 2, kClipped = 4 };
PLATFORM_API bool ExtTextOut(Dc dc, int32_t x, int32_t y, uint32_t options, const Rect* rect,
                             std::u16string_view text, const int32_t* advances);
// How many times text was drawn (ExtTextOut and DrawText calls that drew), in the whole process:
// lets a test see whether a text was drawn anew or came from a cache.
PLATFORM_API uint64_t TextDrawCount();

// One line of text in a rectangle: aligned left, centred or right, and (with kSingleLine) top,
// centred or bottom; clipped to it unless kNoClip. Line breaks are not followed. Unless kNoPrefix,
// "&&" draws "&" and any other '&' is dropped. kCalcRect only sets the rectangle's right and bottom
// to the text's size. Returns the text's height, 0 on failure.
enum DrawTextFormat : uint32_t {
  kLeft = 0x0,
  kTop = 0x0,
  kCentre = 0x1,
  kRight = 0x2,
  kVerticalCentre = 0x4,
  kBottom = 0x8,
  kSingleLine = 0x20,
  kNoClip = 0x100,
  kCalcRect = 0x400,
  kNoPrefix = 0x800,
};
PLATFORM_API int32_t DrawText(Dc dc, std::u16string_view text, Rect* rect, uint32_t format);


// --- Windows' own contexts and the block copies that native windows inside the scene use.
// Every window has a surface of its client size (kept while the window lives, made anew when the
// size changes): its context draws there, and what is drawn there is what the screen framebuffer
// shows of the window (egl.h). Every copy is clipped to its source and to its destination, so
// nothing is read or written outside either.

// A context drawing into the window's surface; ReleaseDc ends it. Null when it is not a window.
PLATFORM_API Dc GetWindowDc(window::Handle window);

// The paint cycle of a window procedure: BeginPaint takes the paint request, sends
// kEraseBackground with the window's context when the request asked for erasing (`erase` stays
// true when that was not answered), and gives the context; EndPaint releases it.
struct PaintInfo {
  Dc dc = nullptr;
  bool erase = false;
  Rect paint;  // the client rectangle
};
PLATFORM_API Dc BeginPaint(window::Handle window, PaintInfo* info);
PLATFORM_API bool EndPaint(window::Handle window, const PaintInfo& info);

// A 5-6-5 bitmap of that size for selecting into memory contexts (zeroed).
PLATFORM_API Object CreateCompatibleBitmap(Dc dc, int32_t width, int32_t height);

// What a context holds selected: kBrushObject, kFontObject or kBitmapObject.
enum ObjectKind : int { kBrushObject = 2, kFontObject = 6, kBitmapObject = 7 };
PLATFORM_API Object GetCurrentObject(Dc dc, int kind);

constexpr uint32_t kSourceCopy = 0x00CC0020;
constexpr uint32_t kDibRgbColours = 0;
// Copies w x h pixels from the source context at (sx, sy) to (x, y); kSourceCopy is the only
// operation. A window's context (GetWindowDc, BeginPaint) reads what the screen shows of the
// window: its own surface with the child windows shown within it over it (see DrawChildWindows).
PLATFORM_API bool BitBlt(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, Dc source, int32_t sx,
                         int32_t sy, uint32_t operation);
// Copies the DIB pixels' rectangle (sx, sy, sw, sh; the origin at the top-left row as shown) into
// the context's rectangle (x, y, w, h), scaled by the nearest pixel. The DIB is described as for
// CreateDibSection; rows are 4-byte aligned. Returns the number of rows of the target written to,
// 0 on failure.
PLATFORM_API int32_t StretchDibBits(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                                    int32_t sy, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
                                    const BitmapInfo& info, uint32_t usage, uint32_t operation);
// The same without scaling.
PLATFORM_API int32_t SetDibBitsToDevice(Dc target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                                        int32_t sy, const void* bits, const BitmapInfo& info, uint32_t usage);

// The window's surface as 5-6-5 rows top-down; false when the window has none yet (nothing drew
// into it).
PLATFORM_API bool ReadWindowPixels(window::Handle window, std::vector<uint16_t>* pixels, int32_t* width,
                                   int32_t* height);
// Draws the child windows shown within the window (those shown, whose parents up to it are shown;
// bottom first, each before its own children), as far as they have drawn into their surfaces, over
// a 5-6-5 image of width x height pixels, rows `rowLength` pixels apart, whose top-left pixel lies
// at `origin` on the screen: what the screen shows of them there, as no window clips its children.
PLATFORM_API void DrawChildWindows(window::Handle window, uint16_t* pixels, int32_t width, int32_t height,
                                   size_t rowLength, window::Point origin);

}  // namespace platform::gdi
