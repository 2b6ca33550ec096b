// TexelPacking.cpp - the ordered-dither tables and the packing of 24- and 32-bit bitmaps into the
// 16-bit texels the engine uploads.
#include "tessel7/pictures/TexelPacking.h"

#include <algorithm>

#include "tessel7/pictures/FreeImageLibrary.h"

namespace tessel7 {

namespace {

// Three 16 x 16 ordered-dither tables, each a permutation of 0..255; alpha uses the blue table.
const uint8_t kDitherBlue[16][16] = {
    {192,  11, 183, 125,  26, 145,  44, 244,   8, 168, 139,  38, 174,  27, 141,  43},
    {190,  63, 223,  95, 199,  71, 231, 103, 193,  65, 225,  97, 201,  73, 233, 105},
    { 47, 172,  14, 142,  55, 181,  22, 151,  49, 175,  16, 144,  57, 184,  24, 153},
    {239, 111, 207,  79, 248, 119, 215,  87, 241, 113, 209,  81, 250, 121, 217,  89},
    {  9, 136,  41, 167,   2, 130,  34, 161,  12, 138,  45, 170,   4, 132,  36, 163},
    {203,  75, 235, 107, 195,  67, 227,  99, 205,  77, 237, 109, 197,  69, 229, 101},
    { 59, 186,  28, 155,  51, 177,  18, 147,  61, 188,  30, 157,  53, 179,  20, 149},
    {252, 123, 219,  91, 243, 115, 211,  83, 254, 126, 221,  93, 246, 117, 213,  85},
    {  1, 129,  33, 160,   7, 135,  40, 166,   0, 128,  32, 159,   6, 134,  39, 165},
    {194,  66, 226,  98, 202,  74, 234, 106, 191,  64, 224,  96, 200,  72, 232, 104},
    { 50, 176,  17, 146,  58, 185,  25, 154,  48, 173,  15, 143,  56, 182,  23, 152},
    {242, 114, 210,  82, 251, 122, 218,  90, 240, 112, 208,  80, 249, 120, 216,  88},
    { 13, 140,  46, 171,   5, 133,  37, 164,  10, 137,  42, 169,   3, 131,  35, 162},
    {206,  78, 238, 110, 198,  70, 230, 102, 204,  76, 236, 108, 196,  68, 228, 100},
    { 62, 189,  31, 158,  54, 180,  21, 150,  60, 187,  29, 156,  52, 178,  19, 148},
    {255, 127, 222,  94, 247, 118, 214,  86, 253, 124, 220,  92, 245, 116, 212,  84},
};
const uint8_t kDitherGreen[16][16] = {
    {184,  63, 169,  99, 204,  70, 111, 179,  62, 231, 101, 206, 132,  85, 237, 109},
    {133,  36, 165,  14, 143,  46, 176,   6, 135,  38, 167,  12, 141,  44, 174,   4},
    { 71, 230, 102, 212,  81, 242, 114, 202,  73, 233, 104, 210,  79, 240, 112, 200},
    {183,  20, 149,  64, 194,  30, 159,  54, 186,  22, 151,  60, 192,  28, 157,  52},
    {118, 216,  86, 254, 126, 224,  94, 248, 120, 218,  88, 252, 124, 222,  92, 246},
    {140,  43, 173,   1, 129,  33, 162,   9, 138,  41, 171,   3, 131,  35, 164,  11},
    { 78, 239, 110, 197,  67, 227,  97, 207,  76, 236, 107, 199,  69, 229, 100, 209},
    {191,  27, 156,  49, 180,  17, 146,  57, 189,  25, 154,  51, 182,  19, 148,  59},
    {123, 221,  91, 244, 116, 214,  83, 250, 122, 220,  90, 245, 117, 215,  84, 251},
    {136,  39, 168,  13, 142,  45, 175,   5, 134,  37, 166,  15, 144,  47, 177,   7},
    { 74, 234, 105, 211,  80, 241, 113, 201,  72, 232, 103, 213,  82, 243, 115, 203},
    {187,  23, 152,  61, 193,  29, 158,  53, 185,  21, 150,  65, 195,  31, 160,  55},
    {121, 219,  89, 253, 125, 223,  93, 247, 119, 217,  87, 255, 127, 225,  95, 249},
    {137,  40, 170,   2, 130,  34, 163,  10, 139,  42, 172,   0, 128,  32, 161,   8},
    { 75, 235, 106, 198,  68, 228,  98, 208,  77, 238, 108, 196,  66, 226,  96, 205},
    {188,  24, 153,  50, 181,  18, 147,  58, 190,  26, 155,  48, 178,  16, 145,  56},
};
// The tables differ so that the channels do not round up at the same places: at row 0, column 0
// blue has 192 and red 23, so an equal input of 130 gives blue 17 but red 16.
const uint8_t kDitherRed[16][16] = {
    { 23, 233, 121, 159,  89, 149,  46,  82, 157, 122,  24, 150,  52, 226,  61, 143},
    {167,   9, 138,  43, 175,   3, 132,  37, 169,  11, 140,  45, 177,   1, 130,  35},
    {100, 207,  78, 237, 108, 201,  72, 230, 102, 209,  80, 239, 110, 199,  70, 228},
    {147,  62, 191,  27, 158,  55, 185,  19, 151,  64, 193,  29, 161,  53, 183,  17},
    { 87, 251, 124, 221,  94, 247, 118, 217,  90, 253, 126, 223,  96, 245, 116, 215},
    {179,   5, 134,  39, 171,  15, 145,  50, 181,   7, 136,  41, 173,  13, 142,  48},
    {112, 203,  74, 232, 104, 213,  85, 243, 114, 205,  76, 235, 106, 211,  83, 241},
    {163,  57, 187,  21, 153,  68, 197,  33, 165,  59, 189,  25, 155,  66, 195,  31},
    { 97, 248, 119, 218,  91, 255, 128, 225,  98, 249, 120, 219,  92, 254, 127, 224},
    {168,  10, 139,  44, 176,   0, 129,  34, 166,   8, 137,  42, 174,   2, 131,  36},
    {101, 208,  79, 238, 109, 198,  69, 227,  99, 206,  77, 236, 107, 200,  71, 229},
    {148,  63, 192,  28, 160,  51, 182,  16, 146,  60, 190,  26, 156,  54, 184,  18},
    { 88, 252, 125, 222,  95, 244, 115, 214,  86, 250, 123, 220,  93, 246, 117, 216},
    {180,   6, 135,  40, 172,  12, 141,  47, 178,   4, 133,  38, 170,  14, 144,  49},
    {113, 204,  75, 234, 105, 210,  81, 240, 111, 202,  73, 231, 103, 212,  84, 242},
    {164,  58, 188,  22, 154,  65, 194,  30, 162,  56, 186,  20, 152,  67, 196,  32},
};

// One texel each, kept inline for the row loops.
inline uint16_t To565(uint8_t blue, uint8_t green, uint8_t red, int row, int column) {
  // The low four bits of row and column pick the threshold, so the pattern repeats every 16 pixels
  // both ways.
  int tb = kDitherBlue[row & 15][column & 15];
  int tg = kDitherGreen[row & 15][column & 15];
  int tr = kDitherRed[row & 15][column & 15];
  // The threshold is scaled to the bits about to be dropped: 0 to 7 for the three of blue and red,
  // 0 to 3 for the two of green. A blue of 132 becomes 17 where its threshold is 128 or more and
  // 16 elsewhere, while 128 is 16 everywhere. The clamp matters near white: 255 + 7 = 262 shifts
  // down to 32, which no longer fits five bits and would spill into green.
  int b = std::min(31, (blue + tb / 32) >> 3);
  int g = std::min(63, (green + tg / 64) >> 2);
  int r = std::min(31, (red + tr / 32) >> 3);
  // Red takes the top five bits, green the middle six and blue the low five, so full red alone is
  // 0xF800.
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// As To565, but each channel drops four bits, so the thresholds are scaled to 0 to 15 and the
// results held at 15.
inline uint16_t To4444(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha, int row, int column) {
  int tb = kDitherBlue[row & 15][column & 15];
  int tg = kDitherGreen[row & 15][column & 15];
  int tr = kDitherRed[row & 15][column & 15];
  int r = std::min(15, (red + tr / 16) >> 4);
  int g = std::min(15, (green + tg / 16) >> 4);
  int b = std::min(15, (blue + tb / 16) >> 4);
  // Dithering leaves both ends of alpha alone: 0 plus at most 15 still shifts down to 0, and 255
  // is held at 15, so fully clear and fully opaque pixels stay so.
  int a = std::min(15, (alpha + tb / 16) >> 4);
  // From the top bits down the order is red, green, blue, alpha, four bits each.
  return static_cast<uint16_t>(r << 12 | g << 8 | b << 4 | a);
}

}  // namespace

// The column is used as given, whereas PackRow565 counts it from the right edge. To get the same
// texel as that method, pass width - 1 - x for the pixel at x.
uint16_t TexelPacking::Pack565(uint8_t blue, uint8_t green, uint8_t red, int row, int column) {
  return To565(blue, green, red, row, column);
}

// The dither column runs against x: in a row of 4 pixels, the first uses column 3 and the last
// column 0. The row only selects thresholds; pixels must already point at the row's first byte.
void TexelPacking::PackRow565(const uint8_t* pixels, int width, int row, uint16_t* texels) {
  for (int x = 0; x < width; ++x, pixels += 3) {
    texels[x] = To565(pixels[FI_RGBA_BLUE], pixels[FI_RGBA_GREEN], pixels[FI_RGBA_RED], row, width - 1 - x);
  }
}

// The 32-bit counterpart of PackRow565, with the same mirrored dither column; it steps 4 bytes a
// pixel and keeps alpha.
void TexelPacking::PackRow4444(const uint8_t* pixels, int width, int row, uint16_t* texels) {
  for (int x = 0; x < width; ++x, pixels += 4) {
    texels[x] = To4444(pixels[FI_RGBA_BLUE], pixels[FI_RGBA_GREEN], pixels[FI_RGBA_RED], pixels[FI_RGBA_ALPHA], row,
                       width - 1 - x);
  }
}

// Packs into a newly allocated bitmap and leaves the source as it was, neither changed nor
// unloaded. The result is null for a depth other than 24 or 32 bits, or when the allocation fails.
FIBITMAP* TexelPacking::PackDithered(FIBITMAP* source) {
  const FreeImageLibrary& library = FreeImageLibrary::Get();
  const unsigned bpp = library.GetBPP(source);
  if (bpp != 24 && bpp != 32) return nullptr;
  const int width = static_cast<int>(library.GetWidth(source));
  const int height = static_cast<int>(library.GetHeight(source));
  // The bitmap has 16 bits a pixel and zero masks in both cases, so nothing in it tells 565 texels
  // from 4444 ones; that follows from the source's depth, 24 bits giving 565 and 32 giving 4444.
  FIBITMAP* packed = library.AllocateT(FIT_BITMAP, width, height, 16, 0, 0, 0);
  if (packed == nullptr) return nullptr;
  // The library pads rows to 4 bytes, so the step between them is the pitch and not the width
  // times the pixel size: 5 pixels of 24 bits take 15 bytes in a pitch of 16.
  const PixelRows rows{library.GetBits(source), static_cast<ptrdiff_t>(library.GetPitch(source)), width, height,
                       static_cast<int>(bpp / 8)};
  // The stride is counted in texels, hence the halved pitch: 5 texels take 10 bytes, padded to 12,
  // which makes a stride of 6.
  PackDithered(rows, reinterpret_cast<uint16_t*>(library.GetBits(packed)), library.GetPitch(packed) / 2);
  return packed;
}

// Works on plain rows, so it needs no library bitmap; PngPicture::Rows gives the same type. The
// stride must be at least the width, or each row would overwrite the end of the one before. Texels
// between the width and the stride are not written.
void TexelPacking::PackDithered(const PixelRows& source, uint16_t* texels, size_t stride) {
  for (int i = 0; i < source.height; ++i, texels += stride) {
    // With a height of 3, output row 0 takes source row 2. The same s chooses the dither row, so
    // the pattern is tied to the source's rows and not to the output's.
    const int s = source.height - 1 - i;  // the picture's top row lands first
    // Three bytes a pixel means 565; any other size is read as four bytes with alpha, so callers
    // must pass only 3 or 4.
    if (source.bytesPerPixel == 3) {
      PackRow565(source.Row(s), source.width, s, texels);
    } else {
      PackRow4444(source.Row(s), source.width, s, texels);
    }
  }
}

}  // namespace tessel7
