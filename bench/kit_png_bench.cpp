// A 48-megapixel PNG (8000 x 6000, the size of a phone's largest photos) made into a 256 x 192 5-6-5
// thumbnail.
// BM_KitPngThumbnail48MP is the album's path: the imaging kit opens the PNG held in memory (its
// header) and renders it, decoding a row at a time into a picture reduced by whole blocks, so it never
// holds the whole picture. Its floor, BM_LibpngBoxReduceFloor, is the cheapest honest way to make the
// same thumbnail: libpng reads the rows one by one, each pixel's channels are added into the sums of
// the thumbnail pixel whose box holds it (a table gives each column's box), and the means are packed
// as 5-6-5.
// Both report `rssGrowthKiB`, how much the process's peak resident memory grew over the run.
// Goal: the kit within 1.2x of the floor.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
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

// The thumbnail's pixels as 5-6-5, rows top-down: each the mean of the photo's pixels in its box
// (column x and row y of the photo fall in box x * 256 / 8000, y * 192 / 6000). False when libpng
// fails.
bool BoxReduce(const std::vector<uint8_t>& png, std::vector<uint16_t>* thumbnail) {
  struct Input {
    const std::vector<uint8_t>* bytes;
    size_t read;
  } input{&png, 0};
  std::vector<uint8_t> row(size_t(kWidth) * 3);
  std::vector<int> firstColumn(kThumbWidth + 1);  // box x holds the columns firstColumn[x] to firstColumn[x + 1] - 1
  for (int x = 0; x <= kThumbWidth; ++x) firstColumn[x] = (x * kWidth + kThumbWidth - 1) / kThumbWidth;
  std::vector<uint32_t> sums(size_t(kThumbWidth) * 3);
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  // libpng's errors jump back here; what follows holds nothing with a destructor.
  const auto read = [&]() -> bool {
    if (setjmp(png_jmpbuf(reader))) return false;
    png_set_read_fn(reader, &input, [](png_structp p, png_bytep out, png_size_t length) {
      auto* in = static_cast<Input*>(png_get_io_ptr(p));
      if (length > in->bytes->size() - in->read) png_error(p, "the file ends early");
      std::memcpy(out, in->bytes->data() + in->read, length);
      in->read += length;
    });
    png_read_info(reader, info);
    for (int y = 0, boxRow = 0, firstRow = 0; y < kHeight; ++y) {
      png_read_row(reader, row.data(), nullptr);
      for (int x = 0; x < kThumbWidth; ++x) {
        uint32_t r = 0, g = 0, b = 0;
        const uint8_t* end = &row[size_t(firstColumn[x + 1]) * 3];
        for (const uint8_t* pixel = &row[size_t(firstColumn[x]) * 3]; pixel != end; pixel += 3)
          r += pixel[0], g += pixel[1], b += pixel[2];
        sums[3 * x] += r, sums[3 * x + 1] += g, sums[3 * x + 2] += b;
      }
      // The box row ends: its means, packed.
      if (y + 1 == kHeight || (y + 1) * kThumbHeight / kHeight != boxRow) {
        const int rows = y + 1 - firstRow;
        uint16_t* out = &(*thumbnail)[size_t(boxRow) * kThumbWidth];
        for (int x = 0; x < kThumbWidth; ++x) {
          const uint32_t n = uint32_t(rows * (firstColumn[x + 1] - firstColumn[x])), half = n / 2;
          const uint32_t r = (sums[3 * x] + half) / n, g = (sums[3 * x + 1] + half) / n, b = (sums[3 * x + 2] + half) / n;
          out[x] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        }
        std::fill(sums.begin(), sums.end(), 0);
        ++boxRow, firstRow = y + 1;
      }
    }
    return true;
  };
  const bool done = read();
  png_destroy_read_struct(&reader, &info, nullptr);
  return done;
}

void BM_LibpngBoxReduceFloor(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Photo();
  std::vector<uint16_t> thumbnail(size_t(kThumbWidth) * kThumbHeight);
  const long before = RestartPeak();
  for (auto _ : state) {
    if (!BoxReduce(bytes, &thumbnail)) {
      state.SkipWithError("libpng failed");
      break;
    }
    benchmark::DoNotOptimize(thumbnail.data());
  }
  state.counters["rssGrowthKiB"] = double(StatusKib("VmHWM:") - before);
}
BENCHMARK(BM_LibpngBoxReduceFloor)->Unit(benchmark::kMillisecond);

}  // namespace
