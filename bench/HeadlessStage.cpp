// HeadlessStage.cpp - the drawing benchmarks' window, stage and render context.
#include "HeadlessStage.h"

#include <cstdlib>

#include "platform/process.h"

// Makes the window first, then the stage that draws on it, and gives the screen and the render
// context the same size as the window.
HeadlessStage::HeadlessStage(const char16_t* windowClass, int width, int height) {
  platform::window::ClassInfo info;
  info.name = windowClass;
  info.procedure = platform::window::DefaultProcedure;
  platform::window::RegisterClass(info);
  window = platform::window::Create(info.name, u"", 0, 0, 0, width, height, nullptr, nullptr);
  platform::process::SetScreenSize(width, height);
  // The window is tested first, so a null handle never reaches Initialize.
  if (!window || !stage.Initialize(window, false)) std::abort();
  context.GetSurfaceRect()->width = width;
  context.GetSurfaceRect()->height = height;
}
