// GLESStage.h - the stage that draws with OpenGL ES 1.1 through EGL on the host's window.
// Initialize opens EGL on the window (display, a 5-6-5 config with a 16-bit depth buffer, the
// window surface, a context made current on the calling thread) and sets the GL defaults; every
// frame BeginScene clears the buffers and EndScene presents them, drawing a one-line profiling
// overlay (frame rate and memory figures, with the built-in font) first when profiling is on and
// Initialize was called with it. EGL set-up and tear-down are serialised between engine instances,
// in this process and others, by the named mutex "##ooOrvantaMovieMutexoo##". Failures are traced
// with the EGL error and make Initialize return false; what was made before stays until the
// destructor. A stage without its GL context draws and presents nothing. UI thread only.
// A copy takes the settings, the profiling figures and the message, but none of the EGL objects, the
// font or the screen snapshot, which stay with the original: only a stage whose Initialize got
// past the mutex tears anything down.
#pragma once

#include <cstdint>
#include <memory>

#include "tessel7/scene/Stage.h"

namespace tessel7 {

class TESSEL7_API GLESStage : public Stage {
 public:
  GLESStage();
  GLESStage(const GLESStage& other);
  GLESStage& operator=(const GLESStage& other);
  ~GLESStage() override;

  bool Initialize(platform::window::Handle window, bool profiling) override;
  // Forgets the GL ES state cache, switches the scissor test off and clears colour and depth. A
  // null render context is refused.
  bool BeginScene(RenderContext* context) override;
  bool EndScene() override;
  // Makes the window surface anew at the window's present client size, keeping the context and
  // everything it holds, and the window sprites' screen snapshot at the screen's present size. A
  // headless surface keeps the size it was made with, so the host calls this once it has resized
  // the window after the screen turned. False (traced, the old surface kept) on failure or before
  // Initialize made a context.
  bool RecreateSurface();
  void SetAdditionMessage(Bstrlib::BString message) override;

  // How long Initialize, and each of the destructor's ten tries, waits for the named mutex:
  // 10,000 ms unless changed.
  static void SetMutexWait(uint32_t milliseconds);

 private:
  struct OverlayFont;

  bool OpenEGL(platform::window::Handle window, bool profiling);
  void CloseEGL();
  void BuildOverlayFont();
  void DrawOverlayLine(const char16_t* line);
  void DeleteOverlayFont();

  bool m_bMultisampling;
  void* m_Display;
  void* m_Surface;
  void* m_Context;
  std::unique_ptr<OverlayFont> m_pFont;
  Bstrlib::BString m_AdditionMessage;
  bool m_bSetUp;  // Initialize ran under the mutex: the destructor has EGL and the snapshot to close
};

}  // namespace tessel7
