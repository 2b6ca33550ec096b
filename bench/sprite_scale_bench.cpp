// How the engine scales with the number of sprites: the same scene of small textured sprites at
// 10,000 and at 50,000 sprites, loaded from its XML file and drawn. The pairs set each count
// against the smaller one, so a ratio of 5 is exact proportion:
// - BM_SpriteScaleLoad/N: a movie's load of the scene from a device root (the file read, parsed and
//   its sprites made); the movie draws a frame (finished by GL) and is destroyed outside the timing.
//   It reports "bytesPerSprite": the heap memory the loaded scene holds once it has drawn a frame
//   (its sprites loaded into the clip, its pictures decoded, the drawing's arrays grown) over the
//   sprites, and "loaded", the same before that frame. Heap memory is what the allocator counts in
//   use, in its arenas and in blocks of their own, so that where a large block lies does not change
//   it, and what the scene arenas hold for their objects.
// - BM_SpriteScaleTeardown/N: the destruction of a movie of the scene that has drawn a frame (every
//   sprite detached from the clip whose display list holds it, then freed); the load and the frame
//   are outside the timing, the frame finished by GL before the timing starts (else Mesa's
//   rasteriser threads, still drawing it, take the processors from the teardown). It reports what
//   keeps its real time above its CPU time: "readyWaitMs", the time the thread waited, ready to
//   run, for a processor the machine's other work held, and "waits", the times it gave up its
//   processor to wait for something itself (a lock, I/O, GL), each per teardown.
// - BM_SpriteScaleFrame/N: the movie's forced, drawn frame step with all N sprites on the screen
//   (the update of every sprite, their drawing through the state cache, the stage's clear and
//   present). Each sprite is 4 x 4 pixels, textured with one of eight 16 x 16 PNG pictures in turn,
//   so that neighbours in the tree change texture as icons and bars of a list do.
// - BM_SpriteScaleStraightGL/N: the same N quads (place, size, colour) drawn straight with GL the
//   cheapest way, in draws of 16,384 quads from one array textured with one 16 x 16 picture, between
//   the stage's clear and present: how the rasteriser itself scales from 10,000 to 50,000 quads on
//   the machine, beside the engine's frame (reported without a goal).
// Each count has its scene file, written once per process. Headless, on a hidden 480 x 800 window;
// the frames are timed by the wall clock. Goals: 50,000 sprites within 5.5 times 10,000 (load,
// teardown and frame), compared on the calling thread's CPU time (Mesa rasterises on threads of its
// own, and the wall clock measures the machine's load as much as the engine), and a sprite of the
// larger scene within 256 bytes of one of the smaller.
#include <benchmark/benchmark.h>

#include <FreeImage.h>
#include <GLES/gl.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessStage.h"
#include "platform/text.h"
#include "QuadArray.h"
#include "StraightQuads.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/SceneArena.h"

namespace {

// The bytes the allocator has handed out and not had back, and those the scene arenas hold for
// their objects (a load's assets are made there).
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd + tessel7::SceneArena::BytesInUse());
}

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr int kSide = 4;
constexpr int kPictures = 8;

// The scene file's text: a 2D camera over the screen and the sprites under it, spread over the
// screen, each with a name, a place, a size, a colour and one of the pictures.
std::string SceneText(int sprites) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Movie>\n"
      "  <Property Name=\"Platform\" Value=\"GLESPlatform\"/>\n"
      "  <Property Name=\"Dimensions\" Value=\"31457280, 52428800\"/>\n"
      "  <LibraryManager>\n    <Library/>\n  </LibraryManager>\n"
      "  <Scene>\n    <Property Name=\"Instance Name\" Value=\"sprites\"/>\n    <Children>\n"
      "      <Object Type=\"2D Camera\">\n"
      "        <Property Name=\"Duration\" Value=\"10000\"/>\n"
      "        <Property Name=\"View Bottom\" Value=\"-52428800\"/>\n"
      "        <Property Name=\"Viewport\" Value=\"0, 0, 31457280, 52428800\"/>\n"
      "        <Children>\n";
  for (int i = 0; i < sprites; ++i) {
    const std::string n = std::to_string(i);
    const int x = i * 37 % (kWidth - kSide), y = i * 53 % (kHeight - kSide);
    text += "          <Object Type=\"GLESSprite2D\">\n"
            "            <Property Name=\"Instance Name\" Value=\"Sprite" + n + "\"/>\n"
            "            <Property Name=\"Duration\" Value=\"10000\"/>\n"
            "            <Property Name=\"Position\" Value=\"" + std::to_string(x << 16) + ", " +
            std::to_string(-(y << 16)) + ", 0\"/>\n"
            "            <Property Name=\"Size\" Value=\"" + std::to_string(kSide << 16) + ", " +
            std::to_string(kSide << 16) + "\"/>\n"
            "            <Property Name=\"Color\" Value=\"" + std::to_string(i % 256) + ", 120, 200, 255\"/>\n"
            "            <Property Name=\"Texture Path\" Value=\"img\\tile" + std::to_string(i % kPictures) + ".png\"/>\n"
            "          </Object>\n";
  }
  return text + "        </Children>\n      </Object>\n    </Children>\n  </Scene>\n</Movie>\n";
}

// Little-endian UTF-16 behind its signature.
std::string Utf16File(const std::string& text) {
  const std::u16string wide = u"\xFEFF" + platform::Utf8ToUtf16(text);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
}

// Picture k: a 16 x 16 PNG of stripes in a colour of its own.
std::string Picture(int k) {
  FIBITMAP* bitmap = FreeImage_Allocate(16, 16, 24);
  for (unsigned y = 0; y < 16; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    for (unsigned x = 0; x < 16; ++x) {
      line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(k * 31);
      line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>((x + y) % 4 * 60);
      line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(255 - k * 31);
    }
  }
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

// The stage, and a device root holding the pictures and a scene file for each count.
struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.SpriteScaleWindow", kWidth, kHeight) {
    tessel7Initialize();
    for (int k = 0; k < kPictures; ++k) root.Write("img/tile" + std::to_string(k) + ".png", Picture(k));
  }
  // The device path of the scene of `sprites` sprites, written on first use.
  std::u16string Scene(int sprites) {
    const std::string name = "sprites" + std::to_string(sprites) + ".t7";
    if (written.emplace(sprites, true).second) root.Write(name, Utf16File(SceneText(sprites)));
    return u"\\" + platform::Utf8ToUtf16(name);
  }
  // A movie of the scene, loaded, on the stage's window.
  std::unique_ptr<tessel7::Movie> Load(int sprites) {
    auto movie = std::make_unique<tessel7::Movie>();
    movie->Initialize(window);
    if (!movie->Load(Scene(sprites).c_str(), u"en-us", false)) std::abort();
    return movie;
  }
  // One forced, drawn frame step.
  void Frame(tessel7::Movie& movie) {
    movie.UpdateReset();
    movie.UpdateAndRender(&stage, &context);
  }

  t7test::TempDeviceRoot root;
  std::map<int, bool> written;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_SpriteScaleLoad(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int sprites = static_cast<int>(state.range(0));
  f.Load(sprites);  // the process's first load of the file, and the heap grown to the scene's size
  double held = 0, loadedHeld = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = HeapInUse();
    auto movie = std::make_unique<tessel7::Movie>();
    movie->Initialize(f.window);
    state.ResumeTiming();
    const bool loaded = movie->Load(f.Scene(sprites).c_str(), u"en-us", false);
    state.PauseTiming();
    if (!loaded) {
      state.SkipWithError("the scene did not load");
      break;
    }
    loadedHeld += HeapInUse() - before;
    f.Frame(*movie);
    glFinish();  // not left drawing while the next load is timed
    held += HeapInUse() - before;
    movie.reset();
    state.ResumeTiming();
  }
  state.counters["loaded"] = loadedHeld / static_cast<double>(state.iterations()) / sprites;
  state.counters["bytesPerSprite"] = held / static_cast<double>(state.iterations()) / sprites;
  state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteScaleLoad)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// What the calling thread has spent off the processor so far: the time it waited, ready, for one
// (the kernel's scheduler statistics), and the times it gave one up to wait for something.
struct OffProcessor {
  double readyWaitMs = 0;
  double voluntarySwitches = 0;
};

OffProcessor ThreadOffProcessor() {
  OffProcessor off;
  unsigned long long running = 0, waiting = 0;
  if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
    if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2) off.readyWaitMs = static_cast<double>(waiting) / 1e6;
    std::fclose(file);
  }
  struct rusage usage {};
  if (getrusage(RUSAGE_THREAD, &usage) == 0) off.voluntarySwitches = static_cast<double>(usage.ru_nvcsw);
  return off;
}

void BM_SpriteScaleTeardown(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int sprites = static_cast<int>(state.range(0));
  OffProcessor off;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tessel7::Movie> movie = f.Load(sprites);
    f.Frame(*movie);  // the clip's display list filled
    glFinish();
    const OffProcessor before = ThreadOffProcessor();
    state.ResumeTiming();
    movie.reset();
    state.PauseTiming();
    const OffProcessor after = ThreadOffProcessor();
    off.readyWaitMs += after.readyWaitMs - before.readyWaitMs;
    off.voluntarySwitches += after.voluntarySwitches - before.voluntarySwitches;
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["readyWaitMs"] = off.readyWaitMs / iterations;
  state.counters["waits"] = off.voluntarySwitches / iterations;
  state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteScaleTeardown)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SpriteScaleFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int sprites = static_cast<int>(state.range(0));
  std::unique_ptr<tessel7::Movie> movie = f.Load(sprites);
  f.Frame(*movie);  // the pictures loaded
  for (auto _ : state) f.Frame(*movie);
  state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteScaleFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpriteScaleStraightGL(benchmark::State& state) {
  Fixture& f = TheFixture();
  const int sprites = static_cast<int>(state.range(0));
  const StraightQuads quads(kWidth, kHeight, kSide, kSide);
  // One picture of stripes, as the scene's are.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<uint32_t> texels(16 * 16);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | ((i % 16 + i / 16) % 4 * 60) << 8 | 0xC0;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  constexpr int kChunk = 16384;
  QuadArray array(kChunk);
  for (auto _ : state) {
    f.stage.BeginScene(&f.context);
    quads.Begin(texture);
    array.Clear();
    for (int i = 0; i < sprites; ++i) {
      // The scene's place and colour (each 8-bit channel as 16.16, 255 being 1).
      const GLfixed colour[4] = {(i % 256) * 257, 120 * 257, 200 * 257, 0x10000};
      array.Add(static_cast<float>(i * 37 % (kWidth - kSide)), static_cast<float>(i * 53 % (kHeight - kSide)), kSide,
                kSide, colour, 0, 0, 1, 1);
      if ((i + 1) % kChunk == 0 || i + 1 == sprites) {
        array.Draw();
        array.Clear();
      }
    }
    f.stage.EndScene();
  }
  glDeleteTextures(1, &texture);
  state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_SpriteScaleStraightGL)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
