// Text nodes through the engine, each against a floor measured in the same run.
// A frame of 50 text nodes, black and white by turns (one pass each), their textures made before
// timing: the clip's update and its drawing under an orthographic camera, against the same 50
// textures drawn as sprites of another clip, each placed and blended as its text's pass is (goal:
// within 1.1x). Both end with glFinish and report "lit", the pixels of their last frame that are
// not the grey background, which must agree.
// A text node's texture made with a cold cache (a text not seen before: layout, drawing and upload)
// and with a warm one ("Cache" set and the bitmap found in the text cache: the upload only), both
// reported without a goal. Headless, on a hidden 480 x 800 window.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "HeadlessStage.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

constexpr int kTexts = 50;
constexpr int kWidth = 480;
constexpr int kHeight = 800;

using ostrim::fixed;

Vector3 Corner(int i) { return Vector3(fixed::FromInt(i % 2 * 240), fixed::FromInt(-(i / 2) * 32), fixed()); }
bool IsBlack(int i) { return i % 2 == 0; }

tessel7::GLESOrthographicCamera* ScreenCamera(tessel7::MovieClip& clip) {
  auto* camera = new tessel7::GLESOrthographicCamera();
  camera->GetViewBottom().Set(fixed::FromInt(-kHeight));
  camera->GetViewport().Set(RectF(fixed(), fixed(), fixed::FromInt(kWidth), fixed::FromInt(kHeight)));
  clip.Attach(camera);
  return camera;
}

struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.TextWindow", kWidth, kHeight) {

    tessel7::GLESOrthographicCamera* camera = ScreenCamera(texts);
    for (int i = 0; i < kTexts; ++i) {
      auto* text = new tessel7::GLESText();
      text->GetPosition().Set(Corner(i));
      text->GetSize().Set(Size{fixed::FromInt(230), fixed::FromInt(30)});
      text->SetString((u"Text node number " + std::u16string(1, u'A' + i % 26)).c_str());
      text->SetFontSize(18);
      text->SetColor(IsBlack(i) ? Color{0, 0, 0, 255} : Color{255, 255, 255, 255});
      camera->Attach(text);
      nodes.push_back(text);
    }
    Frame(texts);  // the textures are made here

    // The floor's sprites show the same textures (the texts' cells of the atlas), held by the text
    // nodes too.
    tessel7::GLESOrthographicCamera* spriteCamera = ScreenCamera(sprites);
    for (int i = 0; i < kTexts; ++i) {
      const tessel7::GLESText& text = *nodes[i];
      auto* sprite = new tessel7::GLESSprite2D();
      const Vector3 corner = Corner(i);
      sprite->GetPosition().Set(Vector3(corner.x + fixed::FromInt(text.GetTextX()),
                                        corner.y - fixed::FromInt(text.GetTextY()), fixed()));
      sprite->GetSize().Set(Size{fixed::FromInt(text.GetTextWidth()), fixed::FromInt(text.GetTextHeight())});
      sprite->GetUV().Set(RectF(fixed(), fixed(), fixed::FromInt(text.GetTextWidth()) / fixed::FromInt(text.GetTextureWidth()),
                                fixed::FromInt(text.GetTextHeight()) / fixed::FromInt(text.GetTextureHeight())));
      sprite->GetSourceBlendFactor().Set(IsBlack(i) ? GL_ZERO : GL_SRC_ALPHA);
      sprite->GetDestBlendFactor().Set(IsBlack(i) ? GL_ONE_MINUS_SRC_COLOR : GL_ONE);
      sprite->SetTexture(text.GetTexture());
      spriteCamera->Attach(sprite);
    }
  }

  void Frame(tessel7::MovieClip& clip) {
    update.BeginPass();
    clip.Update(update);
    CGLESStateMachine& cache = CGLESStateMachine::Instance();
    cache.Reset();
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.SetRendering(true);
    clip.Render(&context);
    cache.SetRendering(false);
    glFinish();
  }

  tessel7::UpdateContext update;
  tessel7::MovieClip texts;
  tessel7::MovieClip sprites;
  std::vector<tessel7::GLESText*> nodes;  // owned by their clip
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void ReportFrames(benchmark::State& state) {
  std::vector<std::array<GLubyte, 4>> pixels(kWidth * kHeight);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int lit = 0;
  for (const auto& p : pixels) lit += p[0] < 120 || p[0] > 136;
  state.counters["lit"] = lit;
  state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_EngineTextFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) f.Frame(f.texts);
  ReportFrames(state);
}
BENCHMARK(BM_EngineTextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextTexturesAsSpritesFloor(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) f.Frame(f.sprites);
  ReportFrames(state);
}
BENCHMARK(BM_TextTexturesAsSpritesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// One loaded text node on its own clip, made ready to redraw before each timed UpdateText.
struct OneText {
  OneText() {
    Fixture& f = TheFixture();
    tessel7::GLESOrthographicCamera* camera = ScreenCamera(clip);
    text = new tessel7::GLESText();
    text->GetSize().Set(Size{fixed::FromInt(400), fixed::FromInt(60)});
    text->SetMultiLine(true);
    text->SetFontSize(18);
    camera->Attach(text);
    f.update.BeginPass();
    clip.Update(f.update);  // loads the node
  }
  tessel7::MovieClip clip;
  tessel7::GLESText* text = nullptr;
};

// "texture": 1 when the node has its texture; "drawn": text drawing calls per texture made.
void Report(benchmark::State& state, const OneText& one, uint64_t drawnBefore) {
  state.counters["texture"] = one.text->GetTextureName() != 0;
  state.counters["drawn"] = static_cast<double>(platform::gdi::TextDrawCount() - drawnBefore) /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_TextTextureColdCache(benchmark::State& state) {
  OneText one;
  int64_t n = 0;
  const uint64_t drawn = platform::gdi::TextDrawCount();
  for (auto _ : state) {
    one.text->SetString((u"A text never laid out before, number " + platform::Utf8ToUtf16(std::to_string(++n))).c_str());
    one.text->UpdateText();
    glFinish();
  }
  Report(state, one, drawn);
}
BENCHMARK(BM_TextTextureColdCache)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TextTextureWarmCache(benchmark::State& state) {
  OneText one;
  one.text->SetCache(true);
  const Bstrlib::BString text(u"A text laid out and drawn once, number 1");
  one.text->SetString(text);
  one.text->UpdateText();
  const uint64_t drawn = platform::gdi::TextDrawCount();
  for (auto _ : state) {
    one.text->SetString(u"");  // the same text again still redraws: from the cache
    one.text->SetString(text);
    one.text->UpdateText();
    glFinish();
  }
  Report(state, one, drawn);
}
BENCHMARK(BM_TextTextureWarmCache)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
