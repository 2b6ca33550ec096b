// JpegCodec.cpp - libjpeg-turbo behind an error manager that jumps back to the calling member.
// Each member that calls libjpeg sets the jump point itself and holds nothing with a destructor
// across the calls, so the jump skips no C++ clean-up.
#include "caps/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>

#include "caps/KitProblem.h"
#include "caps/PictureReducer.h"
#include "tessel7/pictures/JpegScanBounds.h"

namespace caps {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool said = false;  // why was said before the jump (a bound on the scans)
};

// Says why, unless it was said: libjpeg's own message, or the kit's bound on its memory. Called from
// libjpeg's frames, so nothing here may throw: the reason goes into a fixed buffer.
void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (!errors->said) {
    const int code = errors->base.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) {
      SayKitProblemFixed("a JPEG whose decoder would hold more than %u MB",
                         static_cast<unsigned>(kMaxDecoderBytes >> 20));
    } else {
      char message[JMSG_LENGTH_MAX];
      errors->base.format_message(info, message);
      SayKitProblemFixed("a JPEG that libjpeg can't decode (%s)", message);
    }
  }
  std::longjmp(errors->jump, 1);
}
void Silent(j_common_ptr, int) {}
void SilentOutput(j_common_ptr) {}

void InstallErrors(ErrorManager* errors) {
  jpeg_std_error(&errors->base);
  errors->said = false;
  errors->base.error_exit = ErrorExit;
  errors->base.emit_message = Silent;
  errors->base.output_message = SilentOutput;
}

int Scaled(int side, int denominator) { return (side + denominator - 1) / denominator; }

// libjpeg's progress monitor, with the scans it has seen start and the blocks they go over.
struct ScanProgress {
  jpeg_progress_mgr base;
  int scan = 0;
  uint64_t blocks = 0;
};

}  // namespace

struct JpegDecoder::State {
  ErrorManager errors;
  ScanProgress progress;
  jpeg_decompress_struct info;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool created = false;
  bool started = false;
  bool cmyk = false;      // libjpeg gives CMYK (from a CMYK or YCCK picture)
  bool inverted = false;  // ... as Adobe writes it: 255 is no ink
  std::vector<uint8_t> samples;  // a row as libjpeg gives it
  std::vector<uint8_t> rgb;      // the row as RGB
};

namespace {

// Ends a picture whose scans are more than any encoder writes, or go over more blocks than the
// largest photo's scan does: each scan goes over the blocks of its components again, however little
// data it holds. libjpeg calls this as each scan starts, before it decodes any of it.
void LimitScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (!info->is_decompressor) return;
  auto* progress = reinterpret_cast<ScanProgress*>(info->progress);
  if (info->input_scan_number != progress->scan) {
    progress->scan = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i)
      progress->blocks += uint64_t{info->cur_comp_info[i]->width_in_blocks} * info->cur_comp_info[i]->height_in_blocks;
  }
  namespace bounds = tessel7::jpeg_scan_bounds;
  const bool manyScans = info->input_scan_number > static_cast<int>(bounds::kMaxScans);
  if (manyScans || progress->blocks > bounds::kMaxBlocks) {
    // Called from libjpeg's frames, and error_exit jumps out: the problem is said in a fixed buffer.
    if (manyScans)
      SayKitProblemFixed("a JPEG of more than %u scans", static_cast<unsigned>(bounds::kMaxScans));
    else
      SayKitProblemFixed("a JPEG of %u x %u whose scans go over more than %s",
                         static_cast<unsigned>(info->image_width), static_cast<unsigned>(info->image_height),
                         bounds::kMaxBlocksText);
    reinterpret_cast<ErrorManager*>(common->err)->said = true;
    common->err->msg_code = JERR_NOTIMPL;
    common->err->error_exit(common);
  }
}

}  // namespace

JpegDecoder::JpegDecoder(const uint8_t* data, size_t size) : m_state(std::make_unique<State>()) {
  m_state->data = data;
  m_state->size = size;
}

JpegDecoder::~JpegDecoder() {
  if (m_state->created) jpeg_destroy_decompress(&m_state->info);
}

KitResult JpegDecoder::ReadHeader(int* width, int* height) {
  State* s = m_state.get();
  if (s->created || s->size == 0) return CERR_INVALID_PARAMETER;
  InstallErrors(&s->errors);
  s->info.err = &s->errors.base;
  if (setjmp(s->errors.jump)) return CERR_CORRUPT_DATA;
  jpeg_create_decompress(&s->info);
  s->created = true;
  s->info.mem->max_memory_to_use = static_cast<long>(kMaxDecoderBytes);
  s->progress.base.progress_monitor = LimitScans;
  s->info.progress = &s->progress.base;
  jpeg_mem_src(&s->info, s->data, static_cast<unsigned long>(s->size));
  if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK || s->info.image_width == 0 || s->info.image_height == 0)
    return CERR_CORRUPT_DATA;
  *width = static_cast<int>(s->info.image_width);
  *height = static_cast<int>(s->info.image_height);
  return CERR_OK;
}

KitResult JpegDecoder::Start(int scale, int* width, int* height) {
  State* s = m_state.get();
  if (!s->created || s->started) return CERR_INVALID_PARAMETER;
  if (uint64_t{s->info.image_width} * s->info.image_height > kMaxKitPixels) return CERR_MEMORY;
  s->cmyk = s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK;
  s->inverted = s->cmyk && s->info.saw_Adobe_marker;
  if (setjmp(s->errors.jump)) {
    const int code = s->errors.base.msg_code;
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? CERR_MEMORY : CERR_CORRUPT_DATA;
  }
  s->info.scale_num = 1;
  s->info.scale_denom = static_cast<unsigned>(scale);
  s->info.out_color_space = s->cmyk ? JCS_CMYK : JCS_RGB;
  s->info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&s->info);
  s->started = true;
  if (s->info.output_components != (s->cmyk ? 4 : 3)) return CERR_UNSUPPORTED_FORMAT;
  s->samples.resize(size_t(s->info.output_width) * size_t(s->info.output_components));
  s->rgb.resize(size_t(s->info.output_width) * 3);
  *width = static_cast<int>(s->info.output_width);
  *height = static_cast<int>(s->info.output_height);
  return CERR_OK;
}

KitResult JpegDecoder::Decode(PictureReducer* into, int64_t pixels) {
  State* s = m_state.get();
  if (!s->started) return CERR_INVALID_PARAMETER;
  if (setjmp(s->errors.jump)) return CERR_CORRUPT_DATA;
  const int64_t rows = std::max<int64_t>(1, pixels / std::max<JDIMENSION>(s->info.output_width, 1));
  for (int64_t done = 0; done < rows && s->info.output_scanline < s->info.output_height; ++done) {
    JSAMPROW row = s->samples.data();
    const int y = static_cast<int>(s->info.output_scanline);
    if (jpeg_read_scanlines(&s->info, &row, 1) != 1) return CERR_CORRUPT_DATA;
    if (!s->cmyk) {
      into->AddRow(y, s->samples.data());
      continue;
    }
    // Each channel is what the paper keeps of the light: (1 - ink) x (1 - black).
    const uint8_t* ink = s->samples.data();
    for (size_t x = 0; x < s->info.output_width; ++x, ink += 4) {
      const int k = s->inverted ? ink[3] : 255 - ink[3];
      for (int c = 0; c < 3; ++c) {
        const int paper = s->inverted ? ink[c] : 255 - ink[c];
        s->rgb[x * 3 + c] = static_cast<uint8_t>((paper * k + 127) / 255);
      }
    }
    into->AddRow(y, s->rgb.data());
  }
  return s->info.output_scanline < s->info.output_height ? CERR_OK : CRES_TASK_COMPLETE;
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
