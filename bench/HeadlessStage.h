// HeadlessStage.h - what the drawing benchmarks stand on: a hidden window that fills a screen of the
// given size, a GL ES stage on it (current on the benchmark thread) and a render context of that
// size. A benchmark's fixture derives from it, so the stage is made before and freed after whatever
// the fixture draws.
#pragma once

#include "platform/window.h"
#include "tessel7/render/GLESStage.h"
#include "tessel7/scene/RenderContext.h"

struct HeadlessStage {
  // Aborts when the window or the stage can't be made: no benchmark could run.
  HeadlessStage(const char16_t* windowClass, int width, int height);
  platform::window::Handle window = nullptr;
  tessel7::GLESStage stage;
  tessel7::RenderContext context;
};
