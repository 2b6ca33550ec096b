// KitRenderTask.cpp - decoding a band of rows a step (each format's row decoder, raw pixels as they
// are) into the reduced picture, then one resampling pass that turns, crops and scales it into the
// target.
#include "caps/KitRenderTask.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "caps/JpegCodec.h"
#include "caps/KitProblem.h"
#include "caps/KitRowDecoder.h"
#include "caps/PictureReducer.h"

namespace caps {
namespace {

constexpr int kMaxSamplesPerAxis = 16;
// The pixels a step decodes, about.
constexpr int64_t kPixelsPerStep = int64_t{1} << 14;

bool Turned(int degrees) { return degrees == 90 || degrees == 270; }

// Raw pixels, a row at a time.
class RawDecoder : public KitRowDecoder {
 public:
  explicit RawDecoder(const KitSource& source) : m_source(source) {}
  KitResult ReadHeader(int* width, int* height) override {
    *width = m_source.width;
    *height = m_source.height;
    return CERR_OK;
  }
  KitResult Start(int, int* width, int* height) override {
    m_rgb.resize(size_t(m_source.width) * 3);
    return ReadHeader(width, height);
  }
  KitResult Decode(PictureReducer* into, int64_t pixels) override {
    const KitSource& source = m_source;
    const bool fourBytes = source.bytesPerPixel == 4;
    for (int64_t budget = pixels; m_row < source.height && budget > 0; ++m_row, budget -= source.width) {
      const uint8_t* row = source.bytes.data() + size_t(m_row) * size_t(source.stride);
      uint8_t* out = m_rgb.data();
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
      into->AddRow(m_row, m_rgb.data());
    }
    return m_row < source.height ? CERR_OK : CRES_TASK_COMPLETE;
  }

 private:
  const KitSource& m_source;
  int m_row = 0;
  KitVector<uint8_t> m_rgb;
};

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
  std::unique_ptr<KitRowDecoder> decoder;
  PictureReducer reducer;
  bool decoded = false;
  KitVector<uint8_t> rgb;  // the decoded picture, reduced, top-down
  int width = 0;
  int height = 0;
  // The decoded picture's pixels a pixel of the source, across and down: each of its pixels covers
  // a whole block of the source.
  float toDecodedX = 1;
  float toDecodedY = 1;
};

KitRenderTask::KitRenderTask(std::shared_ptr<const KitSource> source, const KitRenderPlan& plan,
                             const KitPicture& target)
    : m_source(std::move(source)), m_plan(plan), m_target(target) {}

KitRenderTask::~KitRenderTask() = default;

KitResult KitRenderTask::Step() {
  if (m_ended != CERR_OK) return m_ended;
  KitResult result = CERR_OK;
  try {
    if (!m_decoding) {
      result = Begin();
    } else if (!m_decoding->decoded) {
      Decoding& d = *m_decoding;
      result = d.decoder->Decode(&d.reducer, kPixelsPerStep);
      if (result == CRES_TASK_COMPLETE) {
        d.reducer.TakePicture(&d.rgb);
        d.width = d.reducer.Width();
        d.height = d.reducer.Height();
        d.decoded = true;
        d.decoder.reset();
        result = Finish();
      }
    }
  } catch (const std::bad_alloc&) {
    result = CERR_MEMORY;
  }
  if (result != CERR_OK) {
    m_ended = result;
    m_decoding.reset();
    if (result != CRES_TASK_COMPLETE && !KitProblemSaid()) {
      SayKitProblem(std::string("a ") + KitFormatName(m_source->format) + " of " + std::to_string(m_source->width) +
                    " x " + std::to_string(m_source->height) + ": " + KitResultText(result));
    }
  }
  return result;
}

// Reads the header again and checks it against the kit's pixel bound before the decoder allocates
// anything for the picture; then starts it at the smallest scale, and into the smallest reduction,
// that still serve what the target needs of the crop.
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
  d.decoder = source.format == kFormatUnknown ? std::make_unique<RawDecoder>(source)
                                              : KitRowDecoder::For(source.format, source.bytes.data(), source.bytes.size());
  if (!d.decoder) return CERR_UNSUPPORTED_FORMAT;
  int width = 0, height = 0;
  KitResult result = d.decoder->ReadHeader(&width, &height);
  if (result != CERR_OK) return result;
  if (width != source.width || height != source.height) return CERR_CORRUPT_DATA;
  if (uint64_t(width) * uint64_t(height) > kMaxKitPixels) return CERR_MEMORY;
  // The crop's extent and the target's along the picture's own axes.
  const int cropAcross = Turned(m_plan.degrees) ? m_plan.cropHeight : m_plan.cropWidth;
  const int cropDown = Turned(m_plan.degrees) ? m_plan.cropWidth : m_plan.cropHeight;
  const int needAcross = Turned(m_plan.degrees) ? m_target.height : m_target.width;
  const int needDown = Turned(m_plan.degrees) ? m_target.width : m_target.height;
  const int scale = source.format == kFormatJpeg ? JpegDecoder::ScaleFor(cropAcross, cropDown, needAcross, needDown) : 1;
  result = d.decoder->Start(scale, &width, &height);
  if (result != CERR_OK) return result;
  // The reduction leaves at least twice what the target needs, so that the resampling into the
  // target still finds edges where they are.
  const int factorX = PictureReducer::FactorFor(int(int64_t{cropAcross} * width / source.width), 2 * needAcross);
  const int factorY = PictureReducer::FactorFor(int(int64_t{cropDown} * height / source.height), 2 * needDown);
  result = d.reducer.Start(width, height, factorX, factorY);
  d.toDecodedX = 1.0f / float(scale * d.reducer.FactorX());
  d.toDecodedY = 1.0f / float(scale * d.reducer.FactorY());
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
  const float toDecodedX = d.toDecodedX;
  const float toDecodedY = d.toDecodedY;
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
      // One sum per channel, each kept apart so that the three stay in registers.
      float sum0 = 0, sum1 = 0, sum2 = 0;
      for (int j = 0; j < samplesV; ++j) {
        const Tap& row = rows[size_t(ty) * size_t(samplesV) + size_t(j)];
        for (int i = 0; i < samplesU; ++i) {
          const Tap& column = columns[size_t(tx) * size_t(samplesU) + size_t(i)];
          const Tap& across = turned ? row : column;
          const Tap& down = turned ? column : row;
          const uint8_t* top = d.rgb.data() + size_t(down.first) * line;
          const uint8_t* below = d.rgb.data() + size_t(down.second) * line;
          const auto sample = [&](int c) {
            const float a = float(top[3 * across.first + c]);
            const float b = float(top[3 * across.second + c]);
            const float e = float(below[3 * across.first + c]);
            const float f = float(below[3 * across.second + c]);
            const float upper = a + (b - a) * across.weight;
            const float lower = e + (f - e) * across.weight;
            return upper + (lower - upper) * down.weight;
          };
          sum0 += sample(0);
          sum1 += sample(1);
          sum2 += sample(2);
        }
      }
      const auto level = [weight](float sum) { return static_cast<uint8_t>(std::clamp(sum * weight + 0.5f, 0.0f, 255.0f)); };
      const uint8_t rgb[3] = {level(sum0), level(sum1), level(sum2)};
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
