// A frame of 1,000 textured sprites through the engine (the clip's update and its drawing under an
// orthographic camera, through the state cache) against its floor in the same run: the same 1,000
// quads, with the same matrices, arrays and texture, drawn straight with GL. Both end with glFinish,
// so the rasteriser's work counts in both. Headless, on a hidden 480 x 800 window. Goal: the engine
// within 1.3x of the floor.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <cstdlib>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "platform/process.h"
#include "platform/window.h"
#include "tessel7/CGLESStateMachine.h"
#include "tessel7/GLESOrthographicCamera.h"
#include "tessel7/GLESSprite2D.h"
#include "tessel7/GLESStage.h"
#include "tessel7/MatrixOps.h"
#include "tessel7/Movie.h"
#include "tessel7/MovieClip.h"
#include "tessel7/RenderContext.h"
#include "tessel7/TextureResource.h"
#include "tessel7/UpdateContext.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr int kSide = 24;

using ostrim::fixed;

// One stage, one texture and the scene of 1,000 sprites for the whole run.
struct Fixture {
  Fixture() {
    platform::window::ClassInfo info;
    info.name = u"bench.SpriteWindow";
    info.procedure = platform::window::DefaultProcedure;
    platform::window::RegisterClass(info);
    window = platform::window::Create(info.name, u"sprites", 0, 0, 0, kWidth, kHeight, nullptr, nullptr);
    platform::process::SetScreenSize(kWidth, kHeight);
    if (!window || !stage.Initialize(window, false)) std::abort();
    context.GetSurfaceRect()->width = kWidth;
    context.GetSurfaceRect()->height = kHeight;

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<GLushort> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<GLushort>(i * 2654435761u >> 16);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    texture.reset(new TextureResource(name));

    camera = new tessel7::GLESOrthographicCamera();
    camera->GetViewBottom().Set(fixed::FromInt(-kHeight));
    camera->GetViewport().Set(RectF(fixed(), fixed(), fixed::FromInt(kWidth), fixed::FromInt(kHeight)));
    clip.Attach(camera);
    for (int i = 0; i < kSprites; ++i) {
      auto* sprite = new tessel7::GLESSprite2D();
      sprite->GetPosition().Set(Vector3(fixed::FromInt(i * 37 % (kWidth - kSide)),
                                        fixed::FromInt(-(i * 53 % (kHeight - kSide))), fixed()));
      sprite->GetSize().Set(Size{fixed::FromInt(kSide), fixed::FromInt(kSide)});
      sprite->SetTexture(texture);
      camera->Attach(sprite);
    }
  }
  platform::window::Handle window = nullptr;
  tessel7::GLESStage stage;
  tessel7::RenderContext context;
  tessel7::MovieClip clip;
  tessel7::GLESOrthographicCamera* camera = nullptr;
  boost::shared_ptr<TextureResource> texture;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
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
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_EngineSpriteFrame)->Unit(benchmark::kMillisecond);

// The floor: each sprite's quad drawn as the engine draws it, with nothing around it.
void BM_StraightGLFloor(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::vector<GLfixed> matrices;
  std::vector<tessel7::GLESSprite2D*> sprites;
  for (tessel7::Node* node : f.camera->GetChildren()) sprites.push_back(static_cast<tessel7::GLESSprite2D*>(node));
  GLfixed projection[16];
  tessel7::ToGLMatrix(f.camera->GetProjectionMatrix(), projection);
  const GLfixed one = 0x10000;
  const GLfixed texCoords[8] = {0, 0, 0, one, one, 0, one, one};
  const GLfixed side = kSide << 16;
  const GLfixed vertices[12] = {0, 0, 0, 0, -side, 0, side, 0, 0, side, -side, 0};
  GLfixed colours[16];
  for (GLfixed& c : colours) c = 0xFFFF;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixx(projection);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, f.texture->GetName());
    for (tessel7::GLESSprite2D* sprite : sprites) {
      GLfixed world[16];
      tessel7::ToGLMatrix(sprite->GetWorldTransform(), world);
      glLoadMatrixx(world);
      glVertexPointer(3, GL_FIXED, 0, vertices);
      glColorPointer(4, GL_FIXED, 0, colours);
      glTexCoordPointer(2, GL_FIXED, 0, texCoords);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_StraightGLFloor)->Unit(benchmark::kMillisecond);

}  // namespace
