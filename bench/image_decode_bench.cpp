// A large JPEG made into a 512-texel texture through Image (decode, bilinear rescale to 512 x 512,
// dithered 5-6-5 packing), against the floor: libjpeg-turbo decoding the same file at the nearest
// scale that still gives at least 512 pixels a side (its DCT scaling, as thumbnails are decoded).
// No GL: the upload itself is the same for both and is left out.
#include <benchmark/benchmark.h>

#include <FreeImage.h>
#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <vector>

#include "tessel7/Image.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

// A photo-like 2048 x 1536 JPEG: smooth gradients with fine detail, quality 90.
const std::vector<uint8_t>& Jpeg() {
  static const std::vector<uint8_t> bytes = [] {
    FIBITMAP* picture = FreeImage_Allocate(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* line = FreeImage_GetScanLine(picture, y);
      for (int x = 0; x < kWidth; ++x) {
        line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / kWidth);
        line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 255 / kHeight);
        line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(((x ^ y) & 31) * 8);
      }
    }
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    FreeImage_SaveToMemory(FIF_JPEG, picture, memory, 90);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    std::vector<uint8_t> out(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(picture);
    return out;
  }();
  return bytes;
}

void BM_ImageTo512Texture(benchmark::State& state) {
  std::vector<uint8_t> bytes = Jpeg();
  for (auto _ : state) {
    tessel7::Image image;
    if (!image.LoadMemory(bytes.data(), static_cast<unsigned long>(bytes.size())) ||
        !image.ConvertToFitTextureFormat()) {
      state.SkipWithError("Image failed");
      break;
    }
    benchmark::DoNotOptimize(image.GetBitmap());
  }
}
BENCHMARK(BM_ImageTo512Texture)->Unit(benchmark::kMillisecond);

void BM_LibjpegScaledDecodeFloor(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Jpeg();
  std::vector<uint8_t> row;
  for (auto _ : state) {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes.data(), bytes.size());
    jpeg_read_header(&decoder, TRUE);
    // The largest of 1/1, 1/2, 1/4, 1/8 that keeps both sides at 512 or more.
    decoder.scale_num = 1;
    decoder.scale_denom = 1;
    while (decoder.scale_denom < 8 && decoder.image_width / (decoder.scale_denom * 2) >= 512 &&
           decoder.image_height / (decoder.scale_denom * 2) >= 512) {
      decoder.scale_denom *= 2;
    }
    jpeg_start_decompress(&decoder);
    row.resize(static_cast<size_t>(decoder.output_width) * decoder.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, rows, 1);
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_LibjpegScaledDecodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
