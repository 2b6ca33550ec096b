// KitRenderTask.cpp - decoding (libjpeg-turbo for JPEG, FreeImage for the rest, raw pixels as they
// are) into RGB rows, then one resampling pass that turns, crops and scales into the target.
#include "caps/KitRenderTask.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>

#include "caps/JpegCodec.h"
#include "caps/KitPictureFile.h"

namespace caps {
namespace {

constexpr int kMaxSamplesPerAxis = 16;

bool Turned(int degrees) { return degrees == 90 || degrees == 270; }

// Raw pixels as RGB rows.
void RawToRgb(const KitSource& source, uint8_t* rgb) {
  const bool fourBytes = source.bytesPerPixel == 4;
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* row = source.bytes.data() + size_t(y) * size_t(source.stride);
    uint8_t* out = rgb + size_t(y) * size_t(source.width) * 3;
    for (int x = 0; x < source.width; ++x, out += 3) {
      if (source.colour == kColourRgb565) {
        const uint16_t p = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        out[0] = static_cast<uint8_t>(((p >> 11) & 0x1F) * 255 / 31);
        out[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) * 255 / 63);
        out[2] = static_cast<uint8_t>((p & 0x1F) * 255 / 31);
      } else {
        const uint8_t* p = row + x * (fourBytes ? 4 : 3);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
      }
    }
  }
}

}  // namespace

bool ValidTarget(const KitPicture& target) {
  if (!target.buffer.data || target.width <= 0 || target.height <= 0) return false;
  const int bytesPerPixel = target.format == kColourRgb565Target ? 2 : target.format == kColourRgbRows ? 3 : 0;
  if (bytesPerPixel == 0) return false;
  const uint64_t row = uint64_t(target.width) * bytesPerPixel;
  if (target.stride < 0 || uint64_t(target.stride) < row) return false;
  return uint64_t(target.stride) * uint64_t(target.height - 1) + row <= target.buffer.size;
}

struct KitRenderTask::Decoding {
  JpegDecoder jpeg;
  std::vector<uint8_t> rgb;  // the decoded picture, top-down
  int width = 0;
  int height = 0;
  int rowsDone = 0;
};

KitRenderTask::KitRenderTask(std::shared_ptr<const KitSource> source, const KitRenderPlan& plan,
                             const KitPicture& target)
    : m_source(std::move(source)), m_plan(plan), m_target(target) {}

KitRenderTask::~KitRenderTask() = default;

KitResult KitRenderTask::Step() {
  if (m_ended != CERR_OK) return m_ended;
  KitResult result = CERR_OK;
  if (!m_decoding) {
    result = Begin();
  } else if (m_decoding->rowsDone < m_decoding->height) {
    Decoding& d = *m_decoding;
    const int rows = d.jpeg.ReadRows(d.rgb.data() + size_t(d.rowsDone) * size_t(d.width) * 3,
                                     std::min(kRowsPerStep, d.height - d.rowsDone));
    if (rows <= 0) {
      result = CERR_CORRUPT_DATA;
    } else {
      d.rowsDone += rows;
    }
  }
  if (result == CERR_OK && m_decoding->rowsDone == m_decoding->height) result = Finish();
  if (result != CERR_OK) {
    m_ended = result;
    m_decoding.reset();
  }
  return result;
}

KitResult KitRenderTask::Begin() {
  const KitSource& source = *m_source;
  const int turnedWidth = Turned(m_plan.degrees) ? source.height : source.width;
  const int turnedHeight = Turned(m_plan.degrees) ? source.width : source.height;
  if (!m_plan.cropped) {
    m_plan.cropX = m_plan.cropY = 0;
    m_plan.cropWidth = turnedWidth;
    m_plan.cropHeight = turnedHeight;
  }
  const int right = std::min(m_plan.cropX + m_plan.cropWidth, turnedWidth);
  const int bottom = std::min(m_plan.cropY + m_plan.cropHeight, turnedHeight);
  if (m_plan.cropX < 0 || m_plan.cropY < 0 || right <= m_plan.cropX || bottom <= m_plan.cropY) {
    return CERR_INVALID_PARAMETER;
  }
  m_plan.cropWidth = right - m_plan.cropX;
  m_plan.cropHeight = bottom - m_plan.cropY;
  if (!ValidTarget(m_target)) return CERR_INVALID_PARAMETER;

  m_decoding = std::make_unique<Decoding>();
  Decoding& d = *m_decoding;
  if (source.format != kFormatJpeg) return DecodeWhole();
  if (!d.jpeg.ReadHeader(source.bytes.data(), source.bytes.size())) return CERR_CORRUPT_DATA;
  // The crop's extent and the target's along the picture's own axes.
  const int cropAcross = Turned(m_plan.degrees) ? m_plan.cropHeight : m_plan.cropWidth;
  const int cropDown = Turned(m_plan.degrees) ? m_plan.cropWidth : m_plan.cropHeight;
  const int needAcross = Turned(m_plan.degrees) ? m_target.height : m_target.width;
  const int needDown = Turned(m_plan.degrees) ? m_target.width : m_target.height;
  const int scale = JpegDecoder::ScaleFor(cropAcross, cropDown, needAcross, needDown);
  if (!d.jpeg.Start(scale)) return CERR_CORRUPT_DATA;
  d.width = d.jpeg.OutputWidth();
  d.height = d.jpeg.OutputHeight();
  if (uint64_t(d.width) * uint64_t(d.height) * 3 > kMaxKitBytes) return CERR_MEMORY;
  d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
  return CERR_OK;
}

KitResult KitRenderTask::DecodeWhole() {
  const KitSource& source = *m_source;
  Decoding& d = *m_decoding;
  d.width = source.width;
  d.height = source.height;
  if (uint64_t(d.width) * uint64_t(d.height) * 3 > kMaxKitBytes) return CERR_MEMORY;
  d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
  d.rowsDone = d.height;
  if (source.format == kFormatUnknown) {
    RawToRgb(source, d.rgb.data());
    return CERR_OK;
  }
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(source.bytes.data()),
                                          static_cast<DWORD>(source.bytes.size()));
  FIBITMAP* loaded = memory ? FreeImage_LoadFromMemory(FreeImageFormat(source.format), memory, 0) : nullptr;
  FreeImage_CloseMemory(memory);
  FIBITMAP* rgb = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
  FreeImage_Unload(loaded);
  KitResult result = CERR_CORRUPT_DATA;
  if (rgb && int(FreeImage_GetWidth(rgb)) == d.width && int(FreeImage_GetHeight(rgb)) == d.height) {
    for (int y = 0; y < d.height; ++y) {  // FreeImage keeps its rows bottom-up
      const BYTE* line = FreeImage_GetScanLine(rgb, d.height - 1 - y);
      uint8_t* out = d.rgb.data() + size_t(y) * size_t(d.width) * 3;
      for (int x = 0; x < d.width; ++x, out += 3) {
        out[0] = line[3 * x + FI_RGBA_RED];
        out[1] = line[3 * x + FI_RGBA_GREEN];
        out[2] = line[3 * x + FI_RGBA_BLUE];
      }
    }
    result = CERR_OK;
  }
  FreeImage_Unload(rgb);
  return result;
}

namespace {

// One bilinear tap along an axis of the decoded picture: two neighbouring pixels and the weight of
// the second.
struct Tap {
  int first, second;
  float weight;
};

// The taps of `count` target pixels, `samples` each, along one axis: the target pixel t covers
// [start + t * step, start + (t + 1) * step) of the turned picture, which lies along an axis of the
// picture's own `extent` (read from its far end when `flipped`), decoded at `toDecoded` pixels a
// pixel into `decodedSize` pixels.
std::vector<Tap> AxisTaps(int count, int samples, float start, float step, bool flipped, float extent,
                          float toDecoded, int decodedSize) {
  std::vector<Tap> taps(size_t(count) * size_t(samples));
  for (int t = 0; t < count; ++t) {
    for (int i = 0; i < samples; ++i) {
      float p = start + (float(t) + (float(i) + 0.5f) / float(samples)) * step;
      if (flipped) p = extent - p;
      const float s = std::clamp(p * toDecoded - 0.5f, 0.0f, float(decodedSize - 1));
      const int first = int(s);
      taps[size_t(t) * size_t(samples) + size_t(i)] = {first, std::min(first + 1, decodedSize - 1), s - float(first)};
    }
  }
  return taps;
}

}  // namespace

// Each target pixel averages a grid of bilinear samples over the part of the decoded picture it
// covers (one sample when it covers no more than a decoded pixel). A turn of 90 or 270 degrees
// makes the target's columns run down the picture and its rows across it.
KitResult KitRenderTask::Finish() {
  const KitSource& source = *m_source;
  const Decoding& d = *m_decoding;
  const int degrees = m_plan.degrees;
  const bool turned = Turned(degrees);
  const float toDecodedX = float(d.width) / float(source.width);
  const float toDecodedY = float(d.height) / float(source.height);
  const float du = float(m_plan.cropWidth) / float(m_target.width);
  const float dv = float(m_plan.cropHeight) / float(m_target.height);
  // The target's columns (u) and rows (v) along the picture's own axes.
  const float uToDecoded = turned ? toDecodedY : toDecodedX;
  const float vToDecoded = turned ? toDecodedX : toDecodedY;
  const int samplesU = std::clamp(int(std::ceil(du * uToDecoded - 1e-3f)), 1, kMaxSamplesPerAxis);
  const int samplesV = std::clamp(int(std::ceil(dv * vToDecoded - 1e-3f)), 1, kMaxSamplesPerAxis);
  const std::vector<Tap> columns =
      AxisTaps(m_target.width, samplesU, float(m_plan.cropX), du, degrees == 90 || degrees == 180,
               float(turned ? source.height : source.width), uToDecoded, turned ? d.height : d.width);
  const std::vector<Tap> rows =
      AxisTaps(m_target.height, samplesV, float(m_plan.cropY), dv, degrees == 180 || degrees == 270,
               float(turned ? source.width : source.height), vToDecoded, turned ? d.width : d.height);
  const float weight = 1.0f / float(samplesU * samplesV);
  const size_t line = size_t(d.width) * 3;

  for (int ty = 0; ty < m_target.height; ++ty) {
    uint8_t* out = m_target.buffer.data + size_t(ty) * size_t(m_target.stride);
    for (int tx = 0; tx < m_target.width; ++tx) {
      float sum[3] = {0, 0, 0};
      for (int j = 0; j < samplesV; ++j) {
        const Tap& row = rows[size_t(ty) * size_t(samplesV) + size_t(j)];
        for (int i = 0; i < samplesU; ++i) {
          const Tap& column = columns[size_t(tx) * size_t(samplesU) + size_t(i)];
          const Tap& across = turned ? row : column;
          const Tap& down = turned ? column : row;
          const uint8_t* top = d.rgb.data() + size_t(down.first) * line;
          const uint8_t* below = d.rgb.data() + size_t(down.second) * line;
          for (int c = 0; c < 3; ++c) {
            const float a = float(top[3 * across.first + c]);
            const float b = float(top[3 * across.second + c]);
            const float e = float(below[3 * across.first + c]);
            const float f = float(below[3 * across.second + c]);
            const float upper = a + (b - a) * across.weight;
            const float lower = e + (f - e) * across.weight;
            sum[c] += upper + (lower - upper) * down.weight;
          }
        }
      }
      uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(std::clamp(sum[c] * weight + 0.5f, 0.0f, 255.0f));
      if (m_target.format == kColourRgb565Target) {
        const uint16_t p = static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
        out[2 * tx] = static_cast<uint8_t>(p & 0xFF);
        out[2 * tx + 1] = static_cast<uint8_t>(p >> 8);
      } else {
        std::copy(rgb, rgb + 3, out + 3 * tx);
      }
    }
  }
  return CRES_TASK_COMPLETE;
}

}  // namespace caps
