// Frames of the GL ES stage and of the movie against their floors, in the same run, headless on a
// hidden 480 x 800 window that fills the screen:
// - BM_StageFrame (BeginScene and EndScene: forget the state cache, clear, flush, present) and
//   BM_MovieDrawnFrame (the forced frame step of an empty movie) against BM_BareClearSwapFloor, the
//   bare glClear, glFlush and eglSwapBuffers on the same EGL surface; BM_MovieDrawnFrameAlternated
//   runs the movie's frame and the bare one in turn (Alternation), each up to GL's finish. Goal: the
//   movie's empty frame within 1.1x, its "engineOverFloor".
// - BM_MovieIdleStep (the step just after a drawn frame, when nothing is due: it yields for a
//   millisecond instead of spinning) against BM_IdleSleepFloor, a bare loop of the same
//   one-millisecond platform sleep. Goal: within 1.1x.
// All are timed by the wall clock: sleeping, presenting and Mesa's threads cost the caller little
// CPU time.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

#include "Alternation.h"
#include "HeadlessStage.h"
#include "platform/clock.h"
#include "tessel7/scene/Movie.h"

namespace {

// One stage for the whole run, current on the benchmark thread.
struct Fixture : HeadlessStage {
  Fixture() : HeadlessStage(u"bench.StageWindow", 480, 800) {}
  tessel7::Movie movie;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_StageFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    f.stage.BeginScene(&f.context);
    f.stage.EndScene();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MovieDrawnFrame(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    f.movie.UpdateReset();
    f.movie.UpdateAndRender(&f.stage, &f.context);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieDrawnFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MovieIdleStep(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    // The step just after a drawn frame: nothing is due.
    state.PauseTiming();
    f.movie.UpdateReset();
    f.movie.UpdateAndRender(&f.stage, &f.context);
    state.ResumeTiming();
    f.movie.UpdateAndRender(&f.stage, &f.context);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieIdleStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor of the idle step: the sleep it must take, alone.
void BM_IdleSleepFloor(benchmark::State& state) {
  for (auto _ : state) platform::Sleep(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleSleepFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: what a frame costs EGL and GL alone, nothing of the platform's adapter around the swap.
void BM_BareClearSwapFloor(benchmark::State& state) {
  TheFixture();
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    eglSwapBuffers(display, surface);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareClearSwapFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The movie's empty frame and the bare frame in turn on the same surface, each timed by the wall
// clock up to GL's finish, so neither leaves the other its rasterising.
void BM_MovieDrawnFrameAlternated(benchmark::State& state) {
  Fixture& f = TheFixture();
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  Alternation(CLOCK_MONOTONIC)
      .Run(
          state,
          [&f](Alternation& timer) {
            timer.Start();
            f.movie.UpdateReset();
            f.movie.UpdateAndRender(&f.stage, &f.context);
            glFinish();
            timer.Stop();
          },
          [display, surface](Alternation& timer) {
            timer.Start();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFlush();
            eglSwapBuffers(display, surface);
            glFinish();
            timer.Stop();
          });
}
BENCHMARK(BM_MovieDrawnFrameAlternated)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
