// A drawn frame of the Lists sample's scene while both its lists scroll, against the same rows
// drawn straight with GL on the same surface, in the same run:
// - BM_ListsSampleFrame: the movie's forced frame step as the player takes it (the dispatcher's
//   operations, the update with the scene's script, the layout passes, the drawing of both lists
//   behind their masks, and the stage's clear and present); each list, whenever it comes to rest,
//   is given a glide of 4 pixels a millisecond the other way.
// - BM_ListsRowsStraightGLFloor: the clear, the same number of 440 x 72 textured quads (one matrix
//   load and one strip each, as BM_StraightGLFloor draws them) in the two windows of the lists, and
//   a bare glFlush and eglSwapBuffers on the same EGL surface.
// The engine reports "realized", the most items of both lists at once (those the lists show, and
// those they keep until their cleanup), the floor "rows", its quads.
// Goal: the engine within 1.3x of the floor. Headless, on a hidden 480 x 800 window; timed by the
// wall clock.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "HeadlessStage.h"
#include "StraightQuads.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/Lifecycle.h"
#include "tessel7/ListView.h"
#include "tessel7/Movie.h"
#include "tessel7/MovieClip.h"
#include "tessel7/SequentialListView.h"
#include "tessel7/ThreadDispatcher.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr float kGlide = 4;  // pixels per millisecond
// The rows the floor draws: what the two lists of the sample realize while they scroll.
constexpr int kRows = 20;

// The lists of the scene, found in its tree once the script has set them up.
template <class View>
void Collect(tessel7::Node* node, std::vector<View*>* views) {
  if (auto* view = dynamic_cast<View*>(node)) views->push_back(view);
  for (tessel7::Node* child : node->GetChildren()) Collect(child, views);
}

// A list of the scene and the way its next glide goes.
struct Scrolled {
  tessel7::Node* view;
  bool (*resting)(tessel7::Node*);
  void (*glide)(tessel7::Node*, float);
  float direction = -kGlide;  // turned before each glide: the first goes down the list
};

template <class View>
Scrolled ScrolledView(View* view) {
  return {view, [](tessel7::Node* node) { return !static_cast<View*>(node)->IsScrolling(); },
          [](tessel7::Node* node, float velocity) { static_cast<View*>(node)->ApplyMomentum(Vector3F(0, velocity, 0)); }};
}

// A stage and the sample's scene played on it from a device root of its own.
struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.ListsWindow", kWidth, kHeight) {
    tessel7Initialize();
    namespace fs = std::filesystem;
    const fs::path sample = fs::path(root.HostFolder()) / "Samples" / "Lists";
    fs::create_directories(sample);
    fs::copy(T7_SAMPLES_DEVICE "/Samples/Lists", sample, fs::copy_options::recursive);
    movie.Initialize(window);
    CThreadDispatcher::RegisterDispatcher(ThreadID_UI, movie.GetDispatcher());
    if (!movie.Load(u"\\Samples\\Lists\\lists.t7", u"en-us", false)) std::abort();
    Frame();  // the script runs and sets the lists up
    std::vector<tessel7::ListView*> lists;
    std::vector<tessel7::SequentialListView*> groups;
    for (tessel7::Node* node : movie.GetActiveScene()->GetChildren()) {
      Collect(node, &lists);
      Collect(node, &groups);
    }
    if (lists.empty() || groups.empty()) std::abort();
    for (tessel7::ListView* view : lists) views.push_back(ScrolledView(view));
    for (tessel7::SequentialListView* view : groups) views.push_back(ScrolledView(view));
  }
  ~Fixture() { CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, movie.GetDispatcher()); }

  // Each list that rests glides the other way, then the frame.
  void Frame() {
    for (Scrolled& scrolled : views) {
      if (!scrolled.resting(scrolled.view)) continue;
      scrolled.direction = -scrolled.direction;
      scrolled.glide(scrolled.view, scrolled.direction);
    }
    movie.UpdateReset();
    movie.UpdateAndRender(&stage, &context);
  }

  size_t Realized() const {
    size_t realized = 0;
    for (const Scrolled& scrolled : views) realized += scrolled.view->GetChildren().size();
    return realized;
  }

  t7test::TempDeviceRoot root;
  tessel7::Movie movie;
  std::vector<Scrolled> views;  // the lists, owned by the scene
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_ListsSampleFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (int i = 0; i < 100; ++i) f.Frame();  // the lists realize their rows and start gliding
  size_t realized = 0;
  for (auto _ : state) {
    f.Frame();
    realized = std::max(realized, f.Realized());
  }
  state.counters["realized"] = static_cast<double>(realized);
}
BENCHMARK(BM_ListsSampleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the rows as textured quads in the two windows of the lists, then a bare swap.
void BM_ListsRowsStraightGLFloor(benchmark::State& state) {
  TheFixture();
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<GLushort> texels(64 * 64, 0x3B39);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texels.data());
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  // Half the rows in each window (20, 40 and 20, 420, each 440 x 340), 80 pixels apart.
  const StraightQuads quads(kWidth, kHeight, 440, 72);
  std::vector<StraightQuads::Matrix> matrices(kRows);
  for (int i = 0; i < kRows; ++i) matrices[i] = StraightQuads::At(20, (i < kRows / 2 ? 40 : 420) + i % (kRows / 2) * 80 - 30);
  for (auto _ : state) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    quads.Begin(texture);
    glEnable(GL_SCISSOR_TEST);
    for (int window = 0; window < 2; ++window) {
      glScissor(20, kHeight - (window == 0 ? 40 : 420) - 340, 440, 340);
      for (int i = window * kRows / 2; i < (window + 1) * kRows / 2; ++i) quads.Draw(matrices[i]);
    }
    glDisable(GL_SCISSOR_TEST);
    glFlush();
    eglSwapBuffers(display, surface);
  }
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_ListsRowsStraightGLFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
