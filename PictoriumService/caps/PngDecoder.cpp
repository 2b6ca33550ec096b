// PngDecoder.cpp - libpng over bytes in memory. Each member that calls libpng sets libpng's jump
// point itself and holds nothing with a destructor across the calls.
#include "caps/PngDecoder.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "caps/KitProblem.h"
#include "caps/PictureReducer.h"
#include "tessel7/pictures/PngStructure.h"

namespace caps {

struct PngDecoder::State {
  const uint8_t* data = nullptr;  // what libpng reads: the file, or `shown`
  size_t size = 0;
  size_t read = 0;
  std::vector<uint8_t> shown;  // the file without the chunks libpng would inflate, when it has any
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0, height = 0;
  bool interlaced = false;
  bool started = false;
  int pass = 0;            // the pass being read (0 alone when not interlaced)
  png_uint_32 row = 0;     // the next row of that pass
  std::vector<uint8_t> rgb;

  static void Read(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<State*>(png_get_io_ptr(png));
    if (length > s->size - s->read) png_error(png, "the file ends early");
    std::memcpy(out, s->data + s->read, length);
    s->read += length;
  }
  static void Warn(png_structp, png_const_charp) {}
  // Called from libpng's frames: nothing here may throw, so the reason goes into a fixed buffer.
  static void Fail(png_structp png, png_const_charp message) {
    SayKitProblemFixed("a PNG that libpng can't decode (%s)", message);
    png_longjmp(png, 1);
  }

  // The pass's rows and columns, the first of each and their steps (the whole picture when not
  // interlaced).
  png_uint_32 PassRows() const { return interlaced ? PNG_PASS_ROWS(height, pass) : height; }
  png_uint_32 PassColumns() const { return interlaced ? PNG_PASS_COLS(width, pass) : width; }
  // Moves to the next pass that has pixels; false after the last.
  bool NextPass() {
    row = 0;
    while (interlaced && ++pass < 7)
      if (PassRows() > 0 && PassColumns() > 0) return true;
    return false;
  }
};

PngDecoder::PngDecoder(const uint8_t* data, size_t size) : m_state(std::make_unique<State>()) {
  m_state->data = data;
  m_state->size = size;
}

PngDecoder::~PngDecoder() { png_destroy_read_struct(&m_state->png, &m_state->info, nullptr); }

KitResult PngDecoder::ReadHeader(int* width, int* height) {
  State* s = m_state.get();
  if (s->png) return CERR_INVALID_PARAMETER;
  tessel7::PngStructure chunks;
  if (chunks.Walk(s->data, s->size) != tessel7::PngStructure::Status::Ok) {
    SayKitProblem(chunks.Problem());
    return CERR_CORRUPT_DATA;
  }
  const std::vector<tessel7::Stretch> shown = chunks.Shown();
  if (!shown.empty()) {
    s->shown = tessel7::Joined(s->data, shown);
    s->data = s->shown.data();
    s->size = s->shown.size();
  }
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, &State::Fail, &State::Warn);
  if (!s->png) return CERR_MEMORY;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return CERR_MEMORY;
  if (setjmp(png_jmpbuf(s->png))) return CERR_CORRUPT_DATA;
  png_set_read_fn(s->png, s, &State::Read);
  png_read_info(s->png, s->info);
  s->width = png_get_image_width(s->png, s->info);
  s->height = png_get_image_height(s->png, s->info);
  if (s->width == 0 || s->height == 0 || s->width > 0x7FFFFFFF || s->height > 0x7FFFFFFF) return CERR_CORRUPT_DATA;
  *width = static_cast<int>(s->width);
  *height = static_cast<int>(s->height);
  return CERR_OK;
}

KitResult PngDecoder::Start(int, int* width, int* height) {
  State* s = m_state.get();
  if (!s->info || s->started) return CERR_INVALID_PARAMETER;
  if (uint64_t{s->width} * s->height > kMaxKitPixels) return CERR_MEMORY;
  if (setjmp(png_jmpbuf(s->png))) return CERR_CORRUPT_DATA;
  png_set_expand(s->png);
  png_set_strip_16(s->png);
  png_set_strip_alpha(s->png);
  png_set_gray_to_rgb(s->png);
  // Interlace handling stays off: each pass's rows come as they are, and are placed here.
  s->interlaced = png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE;
  png_read_update_info(s->png, s->info);
  if (png_get_channels(s->png, s->info) != 3 || png_get_rowbytes(s->png, s->info) != size_t(s->width) * 3)
    return CERR_UNSUPPORTED_FORMAT;
  s->rgb.resize(size_t(s->width) * 3);
  s->started = true;
  *width = static_cast<int>(s->width);
  *height = static_cast<int>(s->height);
  return CERR_OK;
}

KitResult PngDecoder::Decode(PictureReducer* into, int64_t pixels) {
  State* s = m_state.get();
  if (!s->started) return CERR_INVALID_PARAMETER;
  if (setjmp(png_jmpbuf(s->png))) return CERR_CORRUPT_DATA;
  int64_t budget = pixels;
  while (s->pass < 7) {
    const png_uint_32 columns = s->PassColumns();
    png_read_row(s->png, s->rgb.data(), nullptr);
    if (!s->interlaced) {
      into->AddRow(static_cast<int>(s->row), s->rgb.data());
    } else {
      const int y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(s->row, s->pass));
      into->AddPixels(y, static_cast<int>(PNG_PASS_START_COL(s->pass)), 1 << PNG_PASS_COL_SHIFT(s->pass),
                      s->rgb.data(), static_cast<int>(columns));
    }
    if (++s->row == s->PassRows() && !s->NextPass()) {
      s->pass = 7;
      break;
    }
    budget -= columns;
    if (budget <= 0) return CERR_OK;
  }
  return CRES_TASK_COMPLETE;
}

}  // namespace caps
