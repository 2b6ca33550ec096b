// BilinearResampler.cpp - the weight tables of the bilinear filter and the two passes.
#include "tessel7/pictures/BilinearResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tessel7/pictures/FreeImageLibrary.h"

namespace tessel7 {

namespace {

constexpr int kWeightBits = 14;  // weights are fractions of 1 << 14
constexpr int kRowShift = 6;     // rows summed down keep 8 bits of fraction
constexpr int kFinalShift = 2 * kWeightBits - kRowShift;

// The weights of one axis: for each destination pixel, its first source pixel and the weights of
// the pixels from there on (`window` slots each, unused ones 0).
struct Weights {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int32_t> weights;
  int window = 0;

  Weights(int sourceSize, int destinationSize) {
    const double scale = static_cast<double>(destinationSize) / sourceSize;
    const double width = scale < 1.0 ? 1.0 / scale : 1.0;  // the filter's reach in source pixels
    const double filterScale = scale < 1.0 ? scale : 1.0;
    window = 2 * static_cast<int>(std::ceil(width)) + 1;
    first.resize(destinationSize);
    count.resize(destinationSize);
    weights.assign(static_cast<size_t>(destinationSize) * window, 0);
    std::vector<double> exact(window);
    for (int d = 0; d < destinationSize; ++d) {
      const double centre = (d + 0.5) / scale;
      const int left = std::max(0, static_cast<int>(centre - width + 0.5));
      const int right = std::min(static_cast<int>(centre + width + 0.5), sourceSize);
      double total = 0.0;
      int n = 0;
      for (int s = left; s < right && n < window; ++s, ++n) {
        exact[n] = std::max(0.0, 1.0 - std::fabs(filterScale * (s + 0.5 - centre)));
        total += exact[n];
      }
      int32_t* out = &weights[static_cast<size_t>(d) * window];
      if (total <= 0.0) {  // nothing under the filter: take the nearest pixel
        out[0] = 1 << kWeightBits;
        first[d] = std::min(left, sourceSize - 1);
        count[d] = 1;
        continue;
      }
      int32_t sum = 0;
      int largest = 0;
      for (int k = 0; k < n; ++k) {
        out[k] = static_cast<int32_t>(std::lround(exact[k] / total * (1 << kWeightBits)));
        sum += out[k];
        if (out[k] > out[largest]) largest = k;
      }
      out[largest] += (1 << kWeightBits) - sum;  // the weights sum to exactly one
      first[d] = left;
      count[d] = n;
    }
  }
};

// Down: one source row's bytes, weighted, into the sums. Blocks of a fixed 16 bytes let the
// compiler turn each block into vector operations.
constexpr size_t kBlock = 16;

void AddWeighted(const uint8_t* __restrict__ in, uint32_t weight, size_t count, uint32_t* __restrict__ sums) {
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t j = 0; j < kBlock; ++j) sums[i + j] += weight * in[i + j];
  }
  for (; i < count; ++i) sums[i] += weight * in[i];
}

void Narrow(const uint32_t* __restrict__ sums, size_t count, uint16_t* __restrict__ row) {
  constexpr uint32_t kHalf = 1u << (kRowShift - 1);
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (size_t j = 0; j < kBlock; ++j) row[i + j] = static_cast<uint16_t>((sums[i + j] + kHalf) >> kRowShift);
  }
  for (; i < count; ++i) row[i] = static_cast<uint16_t>((sums[i] + kHalf) >> kRowShift);
}

// Across: each destination pixel from the row's pixels under the filter, every channel at once.
template <int Channels>
void FilterAcross(const uint16_t* row, const Weights& across, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += Channels) {
    const int32_t* w = &across.weights[static_cast<size_t>(x) * across.window];
    const uint16_t* in = row + static_cast<size_t>(across.first[x]) * Channels;
    uint32_t sum[Channels];
    for (int c = 0; c < Channels; ++c) sum[c] = 1u << (kFinalShift - 1);
    for (int k = 0; k < across.count[x]; ++k, in += Channels) {
      for (int c = 0; c < Channels; ++c) sum[c] += static_cast<uint32_t>(w[k]) * in[c];
    }
    for (int c = 0; c < Channels; ++c) out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, sum[c] >> kFinalShift));
  }
}

}  // namespace

bool BilinearResampler::Takes(FIBITMAP* source) {
  const FreeImageLibrary& library = FreeImageLibrary::Get();
  if (source == nullptr || library.GetImageType(source) != FIT_BITMAP || !library.HasPixels(source)) return false;
  const unsigned bpp = library.GetBPP(source);
  return bpp == 24 || bpp == 32;
}

FIBITMAP* BilinearResampler::Rescale(FIBITMAP* source, int width, int height) {
  if (!Takes(source) || width <= 0 || height <= 0) return nullptr;
  const FreeImageLibrary& library = FreeImageLibrary::Get();
  const int bpp = static_cast<int>(library.GetBPP(source));
  FIBITMAP* result = library.Allocate(width, height, bpp, library.GetRedMask(source), library.GetGreenMask(source),
                                      library.GetBlueMask(source));
  if (result == nullptr) return nullptr;
  const auto rows = [&library](FIBITMAP* bitmap) {
    return PixelRows{library.GetBits(bitmap), static_cast<ptrdiff_t>(library.GetPitch(bitmap)),
                     static_cast<int>(library.GetWidth(bitmap)), static_cast<int>(library.GetHeight(bitmap)),
                     static_cast<int>(library.GetBPP(bitmap)) / 8};
  };
  Resample(rows(source), rows(result));
  return result;
}

void BilinearResampler::Resample(const PixelRows& source, const PixelRows& target) {
  const int channels = source.bytesPerPixel;
  const Weights across(source.width, target.width);
  const Weights down(source.height, target.height);
  const size_t rowBytes = static_cast<size_t>(source.width) * channels;
  std::vector<uint32_t> sums(rowBytes);
  std::vector<uint16_t> row(rowBytes);  // one destination row at source width, 8 bits of fraction
  for (int y = 0; y < target.height; ++y) {
    // Down: the source rows under the filter, summed byte by byte.
    std::fill(sums.begin(), sums.end(), 0u);
    const int32_t* rowWeights = &down.weights[static_cast<size_t>(y) * down.window];
    for (int k = 0; k < down.count[y]; ++k) {
      AddWeighted(source.Row(down.first[y] + k), static_cast<uint32_t>(rowWeights[k]), rowBytes, sums.data());
    }
    Narrow(sums.data(), rowBytes, row.data());

    uint8_t* out = target.Row(y);
    if (channels == 3) {
      FilterAcross<3>(row.data(), across, target.width, out);
    } else {
      FilterAcross<4>(row.data(), across, target.width, out);
    }
  }
}

}  // namespace tessel7
