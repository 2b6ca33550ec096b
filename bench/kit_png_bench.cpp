// A 48-megapixel PNG (8000 x 6000, the size of a phone's largest photos) made into a 256 x 192 5-6-5
// thumbnail.
// BM_KitPngThumbnail48MP is the album's path: the imaging kit opens the PNG held in memory (its
// header) and renders it, decoding a row at a time into a picture reduced by whole blocks, so it never
// holds the whole picture. Its floor, BM_FreeImagePngRescaleFloor, is the library's own way: FreeImage
// decodes the whole PNG, rescales it to 256 x 192 with its box filter and converts it to 5-6-5.
// Both report `rssGrowthKiB`, how much the process's peak resident memory grew over the run.
// Goal: the kit no slower than the library's decode and rescale.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "caps/KitSession.h"

namespace {

constexpr int kWidth = 8000, kHeight = 6000;
constexpr int kThumbWidth = 256, kThumbHeight = 192;

// The photo: four quarters of colour with a gradient across, made a row at a time with libpng.
const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> png = [] {
    std::vector<uint8_t> out;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(
        writer, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
          auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(writer, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x] = uint8_t(y < kHeight / 2 ? 200 : 40);
        row[3 * x + 1] = uint8_t(x * 255 / kWidth);
        row[3 * x + 2] = uint8_t(x < kWidth / 2 ? 60 : 220);
      }
      png_write_row(writer, row.data());
    }
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    return out;
  }();
  return png;
}

// A figure of /proc/self/status in KiB: "VmHWM:" the peak resident memory, "VmRSS:" the resident now.
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return 0;
}

// Starts the peak anew at the resident memory of now (what the system lets a process do since
// Linux 4.0), so that each benchmark's growth is its own whatever ran before it; the resident
// memory of now.
long RestartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKib("VmRSS:");
}

void BM_KitPngThumbnail48MP(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Photo();
  std::vector<uint8_t> pixels(kThumbWidth * kThumbHeight * 2);
  const caps::KitPicture target{{static_cast<uint32_t>(pixels.size()), pixels.data()}, kThumbWidth, kThumbHeight,
                                kThumbWidth * 2, caps::kColourRgb565Target};
  const long before = RestartPeak();
  for (auto _ : state) {
    std::unique_ptr<caps::KitSession> session;
    if (caps::KitSession::OpenMemory(bytes.data(), bytes.size(), caps::kFormatPng, nullptr, &session) != caps::CERR_OK ||
        session->Render(target) != caps::CERR_OK) {
      state.SkipWithError("the kit failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["rssGrowthKiB"] = double(StatusKib("VmHWM:") - before);
}
BENCHMARK(BM_KitPngThumbnail48MP)->Unit(benchmark::kMillisecond);

void BM_FreeImagePngRescaleFloor(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Photo();
  const long before = RestartPeak();
  for (auto _ : state) {
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
    FIBITMAP* scaled = decoded ? FreeImage_Rescale(decoded, kThumbWidth, kThumbHeight, FILTER_BOX) : nullptr;
    FIBITMAP* packed = scaled ? FreeImage_ConvertTo16Bits565(scaled) : nullptr;
    if (!packed) state.SkipWithError("FreeImage failed");
    benchmark::DoNotOptimize(packed);
    FreeImage_Unload(packed);
    FreeImage_Unload(scaled);
    FreeImage_Unload(decoded);
    FreeImage_CloseMemory(memory);
    if (!packed) break;
  }
  state.counters["rssGrowthKiB"] = double(StatusKib("VmHWM:") - before);
}
BENCHMARK(BM_FreeImagePngRescaleFloor)->Unit(benchmark::kMillisecond);

}  // namespace
