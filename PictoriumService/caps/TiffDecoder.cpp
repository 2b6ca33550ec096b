// TiffDecoder.cpp - libtiff over bytes in memory.
#include "caps/TiffDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "caps/PictureReducer.h"

namespace caps {
namespace {

// The file's bytes as libtiff reads them.
struct Source {
  const uint8_t* data;
  size_t size;
  // Never beyond size: ReadBytes and Seek both keep it so, and the subtraction in ReadBytes relies
  // on it.
  size_t at = 0;
};

tmsize_t ReadBytes(thandle_t handle, void* out, tmsize_t length) {
  auto* source = static_cast<Source*>(handle);
  // A negative length counts as 0, and a read across the end is cut short; libtiff sees the
  // smaller count and treats it as a failed read.
  const size_t count = std::min<size_t>(size_t(std::max<tmsize_t>(length, 0)), source->size - source->at);
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t WriteBytes(thandle_t, void*, tmsize_t) { return 0; }
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  const uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
  // The first test catches a sum that would wrap round 64 bits before the second one uses it.
  // Seeking exactly to the end is allowed; a refused seek leaves the position as it was.
  if (offset > UINT64_MAX - base || base + offset > source->size) return static_cast<toff_t>(-1);
  source->at = static_cast<size_t>(base + offset);
  return source->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<Source*>(handle)->size; }
// Returning 0 declines memory mapping, so libtiff gets its bytes through ReadBytes.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}
// Returning 1 marks the message as handled, which keeps libtiff from passing it on to its global
// handlers, which would print it.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

struct TiffDecoder::State {
  Source source;
  TIFF* tiff = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t row = 0;          // the next row
  bool scanlines = false;    // else the RGBA reader
  uint16_t photometric = 0, samples = 1;
  // These point into memory that libtiff owns, valid while the file is open, and are not freed
  // here.
  uint16_t* map[3] = {};     // the palette
  int mapShift = 0;          // 8 for a palette of 16-bit values
  std::vector<uint8_t> line; // a scanline as it is stored
  std::vector<uint8_t> rgb;
  TIFFRGBAImage image{};
  bool imageBegun = false;
  uint32_t band = 0;         // rows the RGBA reader gives at once
  std::vector<uint32_t> raster;

  // Whether libtiff can give this picture's pixels a scanline at a time, in a form turned to RGB
  // here.
  bool ScanlinesFit() {
    // Besides answering, this fills samples, photometric, map and mapShift, which LineToRgb
    // depends on, so it has to run before any line is converted.
    uint16_t bits = 0, planar = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // This tag has no default, so a file without it goes to the RGBA reader.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    if (TIFFIsTiled(tiff) || bits != 8 || planar != PLANARCONFIG_CONTIG) return false;
    switch (photometric) {
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE:
        return samples >= 1;
      case PHOTOMETRIC_RGB:
        return samples >= 3;
      case PHOTOMETRIC_PALETTE:
        if (samples != 1 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &map[0], &map[1], &map[2])) return false;
        mapShift = 0;
        // A single value above 255 shows that the palette uses the 16-bit range, and then 65535 >>
        // 8 gives 255. A palette with no such value is taken as 8-bit and used unshifted.
        for (int i = 0; i < 256 && mapShift == 0; ++i)
          if (map[0][i] > 255 || map[1][i] > 255 || map[2][i] > 255) mapShift = 8;
        return true;
      default:
        return false;
    }
  }

  void LineToRgb() {
    const uint8_t* in = line.data();
    uint8_t* out = rgb.data();
    // Stepping by samples passes over extra channels: with 4 samples per RGB pixel, the fourth is
    // never read.
    for (uint32_t x = 0; x < width; ++x, in += samples, out += 3) {
      switch (photometric) {
        case PHOTOMETRIC_RGB:
          std::memcpy(out, in, 3);
          break;
        case PHOTOMETRIC_PALETTE:
          for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(map[c][in[0]] >> mapShift);
          break;
        default:
          out[0] = out[1] = out[2] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - in[0]) : in[0];
      }
    }
  }
};

TiffDecoder::TiffDecoder(const uint8_t* data, size_t size) : m_state(std::make_unique<State>()) {
  m_state->source = {data, size};
}

TiffDecoder::~TiffDecoder() {
  // The RGBA reader's state refers to the open file, so it is ended before the file is closed.
  if (m_state->imageBegun) TIFFRGBAImageEnd(&m_state->image);
  if (m_state->tiff) TIFFClose(m_state->tiff);
}

KitResult TiffDecoder::ReadHeader(int* width, int* height) {
  State* s = m_state.get();
  // A second call would overwrite the open handle and leak it. A handle left by a failure below is
  // closed by the destructor.
  if (s->tiff) return CERR_INVALID_PARAMETER;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return CERR_MEMORY;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecoderBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // In the mode, "r" opens for reading and "m" turns memory mapping off. libtiff keeps the pointer
  // to source, which stays put because State lives on the heap.
  s->tiff = TIFFClientOpenExt("picture", "rm", &s->source, ReadBytes, WriteBytes, Seek, Close, Size, NoMap, NoUnmap,
                              options);
  TIFFOpenOptionsFree(options);
  if (!s->tiff || !TIFFGetField(s->tiff, TIFFTAG_IMAGEWIDTH, &s->width) ||
      !TIFFGetField(s->tiff, TIFFTAG_IMAGELENGTH, &s->height) || s->width == 0 || s->height == 0 ||
      s->width > 0x7FFFFFFF || s->height > 0x7FFFFFFF) {
    return CERR_CORRUPT_DATA;
  }
  *width = static_cast<int>(s->width);
  *height = static_cast<int>(s->height);
  return CERR_OK;
}

KitResult TiffDecoder::Start(int, int* width, int* height) {
  State* s = m_state.get();
  if (!s->tiff || s->imageBegun || !s->rgb.empty()) return CERR_INVALID_PARAMETER;
  if (uint64_t{s->width} * s->height > kMaxKitPixels) return CERR_MEMORY;
  // A non-empty rgb also marks the decoder as started: Decode requires it, and another Start is
  // refused because of it.
  s->rgb.resize(size_t(s->width) * 3);
  s->scanlines = s->ScanlinesFit();
  if (s->scanlines) {
    const uint64_t line = uint64_t(TIFFScanlineSize64(s->tiff));
    // LineToRgb reads width * samples bytes from the line, so a shorter scanline is refused: 100
    // pixels of 4 samples need at least 400 bytes.
    if (line < uint64_t{s->width} * s->samples || line > kMaxDecoderBytes) return CERR_UNSUPPORTED_FORMAT;
    s->line.resize(line);
  } else {
    char message[1024];
    uint32_t band = 0;
    uint64_t piece = 0;
    if (TIFFIsTiled(s->tiff)) {
      TIFFGetField(s->tiff, TIFFTAG_TILELENGTH, &band);
      piece = uint64_t(TIFFTileSize64(s->tiff));
    } else {
      TIFFGetFieldDefaulted(s->tiff, TIFFTAG_ROWSPERSTRIP, &band);
      piece = uint64_t(TIFFStripSize64(s->tiff));
    }
    // Without the tag, libtiff's default for rows per strip is the largest 32-bit number, which is
    // cut here to the height, making the picture one band. At least 1 is kept because Decode
    // advances by this count.
    band = std::min(std::max(band, 1u), s->height);
    // Bounds both the strip or tile libtiff decodes and the raster at 4 bytes a pixel; the 64-bit
    // product can't wrap before the comparison.
    if (piece == 0 || piece > kMaxDecoderBytes || uint64_t{s->width} * band * 4 > kMaxDecoderBytes) return CERR_MEMORY;
    if (!TIFFRGBAImageOK(s->tiff, message) || !TIFFRGBAImageBegin(&s->image, s->tiff, 0, message))
      return CERR_UNSUPPORTED_FORMAT;
    s->imageBegun = true;
    // Set after TIFFRGBAImageBegin, which resets it to bottom-left; the reducer needs rows counted
    // from the top.
    s->image.req_orientation = ORIENTATION_TOPLEFT;
    s->band = band;
    s->raster.resize(size_t(s->width) * band);
  }
  *width = static_cast<int>(s->width);
  *height = static_cast<int>(s->height);
  return CERR_OK;
}

KitResult TiffDecoder::Decode(PictureReducer* into, int64_t pixels) {
  State* s = m_state.get();
  if (s->rgb.empty()) return CERR_INVALID_PARAMETER;
  // The budget is looked at only between rows or bands, so a call may overshoot it: at a width of
  // 1000, a budget of 2500 reads three scanlines. The row is kept in State, and the next call goes
  // on from there.
  for (int64_t budget = pixels; s->row < s->height && budget > 0;) {
    if (s->scanlines) {
      if (TIFFReadScanline(s->tiff, s->line.data(), s->row, 0) < 0) return CERR_CORRUPT_DATA;
      s->LineToRgb();
      into->AddRow(static_cast<int>(s->row), s->rgb.data());
      ++s->row;
      budget -= s->width;
      continue;
    }
    // The last band may be shorter: a height of 1000 in bands of 256 ends with 232 rows.
    const uint32_t rows = std::min(s->band, s->height - s->row);
    // The reader starts at this row of the picture. Since bands are as high as a strip or tile,
    // each one begins on a strip or tile boundary and none is decoded twice.
    s->image.row_offset = static_cast<int>(s->row);
    if (!TIFFRGBAImageGet(&s->image, s->raster.data(), s->width, rows)) return CERR_CORRUPT_DATA;
    for (uint32_t y = 0; y < rows; ++y) {
      const uint32_t* in = s->raster.data() + size_t(y) * s->width;
      for (uint32_t x = 0; x < s->width; ++x) {
        // Each raster pixel is one packed 32-bit value, taken apart by libtiff's macros; its alpha
        // is dropped.
        s->rgb[x * 3] = static_cast<uint8_t>(TIFFGetR(in[x]));
        s->rgb[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
        s->rgb[x * 3 + 2] = static_cast<uint8_t>(TIFFGetB(in[x]));
      }
      into->AddRow(static_cast<int>(s->row + y), s->rgb.data());
    }
    s->row += rows;
    budget -= int64_t{rows} * s->width;
  }
  // The call that delivers the last row reports completion itself, with no extra call needed.
  return s->row < s->height ? CERR_OK : CRES_TASK_COMPLETE;
}

}  // namespace caps
