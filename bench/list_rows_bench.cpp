// A list of rows as the outside reference draws them (rows 480 x 80, each a coloured bar and a 64 x
// 64 icon from a PNG; 20 rows on a 480 x 1600 screen; scrolled 40 pixels a frame), against the same
// pixels drawn straight with GL the cheapest way, in the same run:
// - BM_ListRowsFrame: the movie's forced frame step as the player takes it, the list scrolled by 40
//   pixels before it: the dispatcher's operations, the update with the scene's script (which colours
//   each row as the generator makes it), the layout pass with the rows realized and virtualized,
//   their drawing (the bars opaque, untextured and unblended in one draw, the icons from the
//   texture atlas blended in another), and the stage's clear and present. The scene is the Lists
//   sample's kind of list: a library generator over 100,000 entries, a tile layout, the row
//   component of the library.
// - BM_ListRowsTwoDrawFloor: the same pixels the cheapest honest way, as a retained scene graph
//   draws them: the clear, the rows the list shows at the same scroll offset written into two arrays
//   (each bar a quad of one colour, each icon a quad of a texture holding the icon's texels, packed
//   and bordered as the engine's atlas holds them), the bars drawn in one draw with blending and
//   texturing off, the icons in one blended, then glFlush and eglSwapBuffers on the same surface.
// Both report "lit", the pixels their frame at a scroll offset of 120 covers, and "colourSum", the
// sum of its pixels' red, green and blue, which must agree.
// Goal: the engine within 1.3x of the floor. Headless, on a hidden window; timed by the wall clock.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <FreeImage.h>
#include <GLES/gl.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessStage.h"
#include "platform/text.h"
#include "QuadArray.h"
#include "StraightQuads.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/pictures/TexelPacking.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 1600;
constexpr int kRowHeight = 80;
constexpr int kBarHeight = 72;
constexpr int kIcon = 64;
constexpr int kIconX = 8, kIconY = 4;
constexpr int kStep = 40;                // pixels a frame
constexpr int kEntries = 100000;
constexpr int kCheckedOffset = 120;      // the frame both count the lit pixels of
constexpr int kWrap = 1000 * kRowHeight; // the offset goes back to 0 here (a multiple of three rows)
// The bars' colours, by entry.
constexpr int kColours[3][3] = {{60, 120, 200}, {230, 150, 40}, {90, 190, 90}};

// The icon: the Lists sample's.
const char* const kIconFile = T7_SAMPLES_DEVICE "/Samples/Lists/img/icon.png";

// Little-endian UTF-16 behind its signature, as scene and script files are.
std::string Utf16File(const std::string& text) {
  const std::u16string wide = u"\xFEFF" + platform::Utf8ToUtf16(text);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
}

const char* const kScene = R"(<?xml version="1.0" encoding="utf-16"?>
<Movie>
  <Property Name="Platform" Value="GLESPlatform"/>
  <Property Name="Dimensions" Value="31457280, 104857600"/>
  <LibraryManager>
    <Library>
      <Character Type="ComponentClipCharacter">
        <Property Name="LibraryID" Value="1"/>
        <Property Name="Name" Value="row"/>
        <Object Type="MovieClip">
          <Children>
            <Object Type="GLESSprite2D">
              <Property Name="Instance Name" Value="Bar"/>
              <Property Name="Duration" Value="10000"/>
              <Property Name="Size" Value="31457280, 4718592"/>
              <Property Name="Color" Value="60, 120, 200, 255"/>
            </Object>
            <Object Type="GLESSprite2D">
              <Property Name="Instance Name" Value="Icon"/>
              <Property Name="Duration" Value="10000"/>
              <Property Name="Position" Value="524288, -262144, 0"/>
              <Property Name="Size" Value="4194304, 4194304"/>
              <Property Name="Texture Path" Value="img\icon.png"/>
            </Object>
          </Children>
        </Object>
      </Character>
    </Library>
  </LibraryManager>
  <Scene>
    <Property Name="Instance Name" Value="rows"/>
    <Property Name="Script" Value="require 'rows'"/>
    <Property Name="Initial Play State" Value="1"/>
    <Children>
      <Object Type="2D Camera">
        <Property Name="Duration" Value="10000"/>
        <Property Name="View Bottom" Value="-104857600"/>
        <Property Name="Viewport" Value="0, 0, 31457280, 104857600"/>
        <Children>
          <Object Type="ListView">
            <CharacterReference LibraryName="rows" Value="1"/>
            <Property Name="Instance Name" Value="List"/>
            <Property Name="Duration" Value="10000"/>
            <Property Name="Viewport" Value="31457280, 104857600, 0"/>
          </Object>
        </Children>
      </Object>
    </Children>
  </Scene>
</Movie>
)";

const char* const kScript = R"(-- rows.lua - 100,000 entries made into rows of the library's "row" component, one under the
-- other, each bar coloured by its entry as the row is made.
local list = List
local colours = { Color(60, 120, 200, 255), Color(230, 150, 40, 255), Color(90, 190, 90, 255) }
local entries = VectorNotifystring()
for i = 0, 99999 do entries:push_back(tostring(i)) end
local generator = LibraryGeneratorstring(entries, this:GetMovie(), list.ComponentLibraryName, list.ComponentLibraryID)
generator.ItemCreated:connect(function(entry, item)
  local bar = item:GetNamespace():FindName("Bar")
  if bar then bar.Color = colours[tonumber(entry) % 3 + 1] end
end)
local layout = TileLayout()
layout:SetItemSize(480, 80, 0)
list:SetGenerator(generator)
list:SetLayout(layout)
)";

// A stage and the scene played on it from a device root of its own.
struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.ListRowsWindow", kWidth, kHeight) {
    tessel7Initialize();
    namespace fs = std::filesystem;
    root.Write("Rows/rows.t7", Utf16File(kScene));
    root.Write("Rows/Quenro/rows.lua", Utf16File(kScript));
    fs::create_directories(fs::path(root.HostFolder()) / "Rows" / "img");
    fs::copy_file(kIconFile, fs::path(root.HostFolder()) / "Rows" / "img" / "icon.png");
    movie.Initialize(window);
    CThreadDispatcher::RegisterDispatcher(ThreadID_UI, movie.GetDispatcher());
    if (!movie.Load(u"\\Rows\\rows.t7", u"en-us", false)) std::abort();
    Frame(0);  // the script runs and sets the list up
    for (tessel7::Node* camera : movie.GetActiveScene()->GetChildren())
      for (tessel7::Node* node : camera->GetChildren())
        if (auto* view = dynamic_cast<tessel7::ListView*>(node)) list = view;
    if (list == nullptr) std::abort();
  }
  ~Fixture() { CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, movie.GetDispatcher()); }

  // The list at the offset, then the frame.
  void Frame(int offset) {
    if (list != nullptr) list->SetVerticalScrollOffset(static_cast<float>(offset));
    movie.UpdateReset();
    movie.UpdateAndRender(&stage, &context);
  }

  t7test::TempDeviceRoot root;
  tessel7::Movie movie;
  tessel7::ListView* list = nullptr;  // owned by the scene
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The pixels of the frame drawn last that are not the clear colour, and the sum of their colours.
void ReportPixels(benchmark::State& state) {
  std::vector<std::array<GLubyte, 4>> pixels(static_cast<size_t>(kWidth) * kHeight);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  double lit = 0, sum = 0;
  for (const auto& p : pixels) {
    lit += (p[0] | p[1] | p[2]) != 0;
    sum += p[0] + p[1] + p[2];
  }
  state.counters["lit"] = lit;
  state.counters["colourSum"] = sum;
}

void BM_ListRowsFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  int offset = 0;
  for (int i = 0; i < 10; ++i) f.Frame(offset += kStep);  // the rows made, the icon loaded
  for (auto _ : state) {
    offset = (offset + kStep) % kWrap;
    f.Frame(offset);
  }
  f.Frame(kCheckedOffset);
  ReportPixels(state);
}
BENCHMARK(BM_ListRowsFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor's texture: the icon's texels, packed as the engine packs a picture with alpha, with a
// border of the opposite edges' texels round them (what the engine's atlas cell holds, so that
// filtering reads there what it reads from the icon's own texture).
constexpr int kTextureSide = 128;
constexpr float kIconS0 = 1.0f / kTextureSide, kIconS1 = (kIcon + 1.0f) / kTextureSide;

GLuint Icon() {
  FIBITMAP* icon = FreeImage_Load(FIF_PNG, kIconFile, PNG_DEFAULT);
  FIBITMAP* packed = icon != nullptr ? tessel7::TexelPacking::PackDithered(icon) : nullptr;
  if (packed == nullptr) std::abort();
  std::vector<GLushort> texels(kTextureSide * kTextureSide);
  for (int j = 0; j < kIcon + 2; ++j) {
    const auto* row = reinterpret_cast<const GLushort*>(FreeImage_GetScanLine(packed, (j + kIcon - 1) % kIcon));
    GLushort* target = &texels[static_cast<size_t>(j) * kTextureSide];
    target[0] = row[kIcon - 1];
    std::copy(row, row + kIcon, target + 1);
    target[kIcon + 1] = row[0];
  }
  FreeImage_Unload(packed);
  FreeImage_Unload(icon);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
               texels.data());
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// The rows the screen shows at the offset: row i is entry i, 80 pixels below row i - 1; its bar into
// one array, its icon into the other.
void WriteRows(QuadArray& bars, QuadArray& icons, int offset) {
  constexpr GLfixed kOpaqueWhite[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0x10000};
  bars.Clear();
  icons.Clear();
  for (int entry = offset / kRowHeight; entry * kRowHeight - offset < kHeight && entry < kEntries; ++entry) {
    const float y = static_cast<float>(entry * kRowHeight - offset);
    const int* rgb = kColours[entry % 3];
    const GLfixed bar[4] = {rgb[0] * 257, rgb[1] * 257, rgb[2] * 257, 0x10000};
    bars.Add(0, y, kWidth, kBarHeight, bar, 0, 0, 0, 0);
    icons.Add(kIconX, y + kIconY, kIcon, kIcon, kOpaqueWhite, kIconS0, kIconS0, kIconS1, kIconS1);
  }
}

void BM_ListRowsTwoDrawFloor(benchmark::State& state) {
  TheFixture();
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  const GLuint texture = Icon();
  const StraightQuads quads(kWidth, kHeight, kWidth, kRowHeight);
  QuadArray bars(kHeight / kRowHeight + 1), icons(kHeight / kRowHeight + 1);
  const auto frame = [&](int offset) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    quads.Begin(texture);
    WriteRows(bars, icons, offset);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    bars.Draw();
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    icons.Draw();
    glFlush();
    eglSwapBuffers(display, surface);
  };
  int offset = 0;
  for (auto _ : state) {
    offset = (offset + kStep) % kWrap;
    frame(offset);
  }
  frame(kCheckedOffset);
  ReportPixels(state);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ListRowsTwoDrawFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
