// A frame of 1,000 textured sprites through the engine (the clip's update and its drawing under an
// orthographic camera, through the state cache and the frame's quad batch) against its floors in
// the same run:
// - BM_StraightGLFloor: the same 1,000 quads drawn straight with GL the cheapest way: their
//   positions written into one array each frame (colours and texture coordinates as they stay), and
//   one draw of all of them under the orthographic projection the floor works out for itself.
// - BM_StraightGLPerQuadFloor: the same quads each drawn on its own (one matrix load and one strip
//   each, as the engine drew them before it batched), reported without a goal.
// All end with glFinish, so the rasteriser's work counts in each, and each reports "lit", the pixels
// its last frame covered, which must agree. Each floor runs the same alone as after the engine.
// Timed by the wall clock (Mesa rasterises on threads of its own). Headless, on a hidden 480 x 800
// window. Goal: the engine within 1.5x of the one-draw floor.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <array>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "HeadlessStage.h"
#include "QuadArray.h"
#include "StraightQuads.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr int kSide = 24;

using ostrim::fixed;

// Sprite i's top-left corner in pixels from the top-left of the screen; the scene's y grows upward,
// so it sits at (x, -y).
struct Corner {
  int x;
  int y;
};
Corner Place(int i) { return {i * 37 % (kWidth - kSide), i * 53 % (kHeight - kSide)}; }

// One stage, one texture and the scene of 1,000 sprites for the whole run. The scene is only
// built here: its matrices come from the engine's update, which only the engine frame runs.
struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.SpriteWindow", kWidth, kHeight) {

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<GLushort> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<GLushort>(i * 2654435761u >> 16);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture.reset(new TextureResource(name));

    auto* camera = new tessel7::GLESOrthographicCamera();
    camera->GetViewBottom().Set(fixed::FromInt(-kHeight));
    camera->GetViewport().Set(RectF(fixed(), fixed(), fixed::FromInt(kWidth), fixed::FromInt(kHeight)));
    clip.Attach(camera);
    for (int i = 0; i < kSprites; ++i) {
      const Corner corner = Place(i);
      auto* sprite = new tessel7::GLESSprite2D();
      sprite->GetPosition().Set(Vector3(fixed::FromInt(corner.x), fixed::FromInt(-corner.y), fixed()));
      sprite->GetSize().Set(Size{fixed::FromInt(kSide), fixed::FromInt(kSide)});
      sprite->SetTexture(texture);
      camera->Attach(sprite);
    }
  }
  tessel7::MovieClip clip;
  boost::shared_ptr<TextureResource> texture;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// The sprites drawn, and "lit": the pixels of the last frame that are not the clear colour.
void ReportFrames(benchmark::State& state) {
  std::vector<std::array<GLubyte, 4>> pixels(kWidth * kHeight);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int lit = 0;
  for (const auto& p : pixels) lit += (p[0] | p[1] | p[2]) != 0;
  state.counters["lit"] = lit;
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_EngineSpriteFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  tessel7::UpdateContext update;
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  for (auto _ : state) {
    update.BeginPass();
    f.clip.Update(update);
    cache.Reset();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.SetRendering(true);
    f.clip.Render(&f.context);
    cache.SetRendering(false);
    glFinish();
  }
  ReportFrames(state);
}
BENCHMARK(BM_EngineSpriteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: every quad written into one array and drawn in one draw, white at full opacity,
// blended, with the whole texture.
void BM_StraightGLFloor(benchmark::State& state) {
  Fixture& f = TheFixture();
  const StraightQuads quads(kWidth, kHeight, kSide, kSide);
  QuadArray array(kSprites);
  constexpr GLfixed kWhite[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0x10000};
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    quads.Begin(f.texture->GetName());
    array.Clear();
    for (int i = 0; i < kSprites; ++i) {
      const Corner corner = Place(i);
      array.Add(static_cast<float>(corner.x), static_cast<float>(corner.y), kSide, kSide, kWhite, 0, 0, 1, 1);
    }
    array.Draw();
    glFinish();
  }
  ReportFrames(state);
}
BENCHMARK(BM_StraightGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The per-quad floor: each sprite's quad drawn as the engine drew it before it batched (one matrix
// load and one strip each, white at full opacity, blended).
void BM_StraightGLPerQuadFloor(benchmark::State& state) {
  Fixture& f = TheFixture();
  const StraightQuads quads(kWidth, kHeight, kSide, kSide);
  std::vector<StraightQuads::Matrix> matrices(kSprites);
  for (int i = 0; i < kSprites; ++i) matrices[i] = StraightQuads::At(Place(i).x, Place(i).y);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    quads.Begin(f.texture->GetName());
    for (const auto& matrix : matrices) quads.Draw(matrix);
    glFinish();
  }
  ReportFrames(state);
}
BENCHMARK(BM_StraightGLPerQuadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
