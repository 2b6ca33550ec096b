// A large JPEG made into a 256 x 256 5-6-5 thumbnail by the album's imaging kit.
// BM_KitRenderTo256 is the album's path: the kit opens the JPEG held in memory (its header) and
// renders it into a 256 x 256 target, decoding at the smallest DCT scale that still covers the
// target. Its floor, BM_LibjpegTo256Floor, does the same job with libjpeg-turbo directly: the same
// scaled decode, a box reduction to 256 x 256 as the rows arrive, and 5-6-5 packing.
// Goal: the kit within 1.5x of the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "PhotoJpeg.h"
#include "caps/KitSession.h"

namespace {

constexpr int kSide = 256;

void BM_KitRenderTo256(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoJpeg();
  std::vector<uint8_t> pixels(kSide * kSide * 2);
  const caps::KitPicture target{{static_cast<uint32_t>(pixels.size()), pixels.data()}, kSide, kSide, kSide * 2,
                                caps::kColourRgb565Target};
  for (auto _ : state) {
    std::unique_ptr<caps::KitSession> session;
    if (caps::KitSession::OpenMemory(bytes.data(), bytes.size(), caps::kFormatJpeg, nullptr, &session) != caps::CERR_OK ||
        session->Render(target) != caps::CERR_OK) {
      state.SkipWithError("the kit failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_KitRenderTo256)->Unit(benchmark::kMillisecond);

void BM_LibjpegTo256Floor(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoJpeg();
  std::vector<uint8_t> line;
  std::vector<uint32_t> sums;
  std::vector<uint16_t> pixels(kSide * kSide);
  for (auto _ : state) {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes.data(), bytes.size());
    jpeg_read_header(&decoder, TRUE);
    ScaleToCover(&decoder, kSide, kSide);
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    const int sw = static_cast<int>(decoder.output_width);
    const int sh = static_cast<int>(decoder.output_height);
    line.resize(size_t(sw) * 3);
    sums.assign(size_t(kSide) * 4, 0);  // r, g, b and the count of each column of the current row
    int row = 0;
    JSAMPROW target[1] = {line.data()};
    for (int y = 0; y < sh; ++y) {
      jpeg_read_scanlines(&decoder, target, 1);
      for (int x = 0; x < sw; ++x) {
        uint32_t* sum = &sums[size_t(x * kSide / sw) * 4];
        sum[0] += line[3 * x];
        sum[1] += line[3 * x + 1];
        sum[2] += line[3 * x + 2];
        ++sum[3];
      }
      if ((y + 1) * kSide / sh == row && y + 1 < sh) continue;
      for (int x = 0; x < kSide; ++x) {
        const uint32_t* sum = &sums[size_t(x) * 4];
        const uint32_t n = std::max(sum[3], 1u);
        pixels[size_t(row) * kSide + x] =
            static_cast<uint16_t>(((sum[0] / n >> 3) << 11) | ((sum[1] / n >> 2) << 5) | (sum[2] / n >> 3));
      }
      std::fill(sums.begin(), sums.end(), 0u);
      ++row;
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegTo256Floor)->Unit(benchmark::kMillisecond);

}  // namespace
