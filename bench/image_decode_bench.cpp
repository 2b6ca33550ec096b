// A large JPEG made into the texels of a 512 x 512 texture.
// BM_ImageTo512Texture is the engine's path for a texture file: the texture cache's Image load
// (FreeImage decoding the JPEG at a reduced scale through its size hint), the bilinear reduction to
// texture size and the dithered 5-6-5 packing. Its floor, BM_LibjpegScaledDecodeFloor, does the same
// job by hand: libjpeg-turbo decoding the file at the smallest scale that keeps the texture size
// (its DCT scaling, with the decoder settings FreeImage uses), a box reduction by area to texture
// size as the rows arrive, and the engine's dithered packing of each row.
// Goal: the engine within 1.5x of the floor. No GL: the upload is the same for both and left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "PhotoJpeg.h"
#include "tessel7/pictures/TexelPacking.h"
#include "tessel7/render/Image.h"

namespace {

void BM_ImageTo512Texture(benchmark::State& state) {
  std::vector<uint8_t> bytes = PhotoJpeg();
  for (auto _ : state) {
    tessel7::Image image;
    image.TextureOnly(true);
    if (!image.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size())) ||
        !image.ConvertToFitTextureFormat()) {
      state.SkipWithError("Image failed");
      break;
    }
    benchmark::DoNotOptimize(image.GetBitmap());
  }
}
BENCHMARK(BM_ImageTo512Texture)->Unit(benchmark::kMillisecond);

// One axis of a reduction by area: source pixel s covers [s * d, (s + 1) * d) and destination
// pixel t covers [t * n, (t + 1) * n) on a common scale (n source, d destination pixels, n >= d), so
// each source pixel falls into one destination pixel or two neighbours, in integer shares.
struct BoxAxis {
  std::vector<int> first;
  std::vector<uint32_t> firstShare, secondShare;
  BoxAxis(int n, int d) : first(n), firstShare(n), secondShare(n) {
    for (int s = 0; s < n; ++s) {
      const int64_t begin = int64_t{s} * d;
      const int64_t end = begin + d;
      first[s] = static_cast<int>(begin / n);
      const int64_t split = std::min(end, int64_t{first[s] + 1} * n);
      firstShare[s] = static_cast<uint32_t>(split - begin);
      secondShare[s] = static_cast<uint32_t>(end - split);
    }
  }
};

void BM_LibjpegScaledDecodeFloor(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoJpeg();
  std::vector<uint8_t> line, pixels;
  std::vector<uint32_t> across;
  std::vector<uint64_t> rows[2];
  std::vector<uint16_t> texels;
  for (auto _ : state) {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes.data(), bytes.size());
    jpeg_read_header(&decoder, TRUE);
    const int tw = tessel7::Image::TextureSide(static_cast<int>(decoder.image_width));
    const int th = tessel7::Image::TextureSide(static_cast<int>(decoder.image_height));
    ScaleToCover(&decoder, unsigned(tw), unsigned(th));
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = FALSE;
    decoder.out_color_space = JCS_EXT_BGR;  // the byte order the packing takes
    jpeg_start_decompress(&decoder);
    const int sw = static_cast<int>(decoder.output_width);
    const int sh = static_cast<int>(decoder.output_height);
    const BoxAxis columns(sw, tw), lines(sh, th);
    line.resize(size_t(sw) * 3);
    pixels.resize(size_t(tw) * 3);
    across.assign(size_t(tw + 1) * 3, 0);
    rows[0].assign(size_t(tw + 1) * 3, 0);
    rows[1].assign(size_t(tw + 1) * 3, 0);
    texels.resize(size_t(tw) * th);
    const uint64_t area = uint64_t{uint32_t(sw)} * uint32_t(sh);
    int done = 0;  // destination rows packed
    JSAMPROW target[1] = {line.data()};
    for (int y = 0; y < sh; ++y) {
      jpeg_read_scanlines(&decoder, target, 1);
      std::fill(across.begin(), across.end(), 0u);
      for (int x = 0; x < sw; ++x) {
        uint32_t* sum = &across[size_t(columns.first[x]) * 3];
        for (int c = 0; c < 3; ++c) {
          sum[c] += columns.firstShare[x] * line[3 * x + c];
          sum[3 + c] += columns.secondShare[x] * line[3 * x + c];
        }
      }
      for (size_t i = 0; i < across.size(); ++i) {
        rows[0][i] += uint64_t{lines.firstShare[y]} * across[i];
        rows[1][i] += uint64_t{lines.secondShare[y]} * across[i];
      }
      if (lines.secondShare[y] == 0 && int64_t{y + 1} * th < int64_t{done + 1} * sh) continue;
      for (int i = 0; i < tw * 3; ++i) pixels[i] = static_cast<uint8_t>((rows[0][i] + area / 2) / area);
      tessel7::TexelPacking::PackRow565(pixels.data(), tw, th - 1 - done, &texels[size_t(done) * tw]);
      ++done;
      std::swap(rows[0], rows[1]);
      std::fill(rows[1].begin(), rows[1].end(), 0u);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    if (done != th) {
      state.SkipWithError("floor lost rows");
      break;
    }
    benchmark::DoNotOptimize(texels.data());
  }
}
BENCHMARK(BM_LibjpegScaledDecodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
