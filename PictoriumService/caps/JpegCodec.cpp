// JpegCodec.cpp - libjpeg-turbo behind an error manager that jumps back to the calling member.
// Each member that calls libjpeg sets the jump point itself and holds nothing with a destructor
// across the calls, so the jump skips no C++ clean-up.
#include "caps/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace caps {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Silent(j_common_ptr, int) {}
void SilentOutput(j_common_ptr) {}

void InstallErrors(ErrorManager* errors) {
  jpeg_std_error(&errors->base);
  errors->base.error_exit = ErrorExit;
  errors->base.emit_message = Silent;
  errors->base.output_message = SilentOutput;
}

int Scaled(int side, int denominator) { return (side + denominator - 1) / denominator; }

}  // namespace

struct JpegDecoder::State {
  ErrorManager errors;
  jpeg_decompress_struct info;
  bool created = false;
  bool started = false;
};

JpegDecoder::JpegDecoder() : m_state(std::make_unique<State>()) {}

JpegDecoder::~JpegDecoder() {
  if (m_state->created) jpeg_destroy_decompress(&m_state->info);
}

bool JpegDecoder::ReadHeader(const uint8_t* data, size_t size) {
  State* s = m_state.get();
  if (s->created || size == 0) return false;
  InstallErrors(&s->errors);
  s->info.err = &s->errors.base;
  if (setjmp(s->errors.jump)) return false;
  jpeg_create_decompress(&s->info);
  s->created = true;
  jpeg_mem_src(&s->info, data, static_cast<unsigned long>(size));
  return jpeg_read_header(&s->info, TRUE) == JPEG_HEADER_OK && s->info.image_width > 0 && s->info.image_height > 0;
}

int JpegDecoder::Width() const { return static_cast<int>(m_state->info.image_width); }
int JpegDecoder::Height() const { return static_cast<int>(m_state->info.image_height); }

bool JpegDecoder::Start(int denominator) {
  State* s = m_state.get();
  if (!s->created || s->started) return false;
  if (setjmp(s->errors.jump)) return false;
  s->info.scale_num = 1;
  s->info.scale_denom = static_cast<unsigned>(denominator);
  s->info.out_color_space = JCS_RGB;
  s->info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&s->info);
  s->started = true;
  return s->info.output_components == 3;
}

int JpegDecoder::OutputWidth() const { return static_cast<int>(m_state->info.output_width); }
int JpegDecoder::OutputHeight() const { return static_cast<int>(m_state->info.output_height); }

int JpegDecoder::ReadRows(uint8_t* rows, int count) {
  State* s = m_state.get();
  if (!s->started) return -1;
  if (setjmp(s->errors.jump)) return -1;
  int done = 0;
  const size_t stride = size_t(s->info.output_width) * 3;
  while (done < count && s->info.output_scanline < s->info.output_height) {
    JSAMPROW row = rows + size_t(done) * stride;
    done += static_cast<int>(jpeg_read_scanlines(&s->info, &row, 1));
  }
  return done;
}

int JpegDecoder::ScaleFor(int width, int height, int needWidth, int needHeight) {
  int denominator = 1;
  while (denominator < 8 && Scaled(width, denominator * 2) >= needWidth &&
         Scaled(height, denominator * 2) >= needHeight) {
    denominator *= 2;
  }
  return denominator;
}

namespace {

// The encoder's whole run, with its own jump point; the output memory is libjpeg's until copied.
bool EncodeInto(const uint8_t* rgb, int width, int height, int quality, unsigned char** bytes,
                unsigned long* size) {
  ErrorManager errors;
  jpeg_compress_struct info;
  InstallErrors(&errors);
  info.err = &errors.base;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, bytes, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(info.next_scanline) * size_t(width) * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out) {
  if (width <= 0 || height <= 0) return false;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeInto(rgb, width, height, quality, &bytes, &size);
  if (ok) out->assign(bytes, bytes + size);
  std::free(bytes);
  return ok;
}

}  // namespace caps
