// Stage.h - the render target of a movie.
// The movie's frame loop begins every drawn frame with BeginScene and ends it with EndScene, which
// presents it. A stage can count frames and read the memory figures for a profiling overlay: while
// profiling is on, every EndScene is one profiling step, and the frame rate and memory figures are
// taken again whenever more than a second has gone by since they were last taken. GLESStage is the
// implementation that draws with GL ES; the host calls Initialize on the UI thread before the first
// frame.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/window.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/ElapsedTimer.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class RenderContext;

class TESSEL7_API Stage {
 public:
  // The frame-rate and memory record of profiling (memory figures in bytes).
  struct ProfileRecord {
    ElapsedTimer stopwatch;
    float seconds = 0;  // accumulated since the figures were last taken
    unsigned frames = 0;
    float framesPerSecond = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
    uint64_t availablePhysical = 0;
  };

  Stage();  // no window, 240 x 320, profiling off
  Stage(const Stage& other);
  Stage& operator=(const Stage& other);
  virtual ~Stage();

  // Keeps the window and the profiling switch; with profiling on, starts a new profile record.
  virtual bool Initialize(platform::window::Handle window, bool profiling);
  virtual bool BeginScene(RenderContext* context) = 0;
  // One profiling step when profiling is on.
  virtual bool EndScene();
  // Text shown after the figures on the profiling overlay.
  virtual void SetAdditionMessage(Bstrlib::BString message) = 0;

  bool IsProfiling() const { return m_bProfiling; }
  // Switches profiling; switching it on without a record makes one whose stopwatch is not started.
  void ToggleProfiling(bool on);
  // The profiling figures; null before profiling was first switched on.
  const ProfileRecord* GetProfileRecord() const { return m_pProfile.get(); }

 protected:
  platform::window::Handle m_hWnd;
  int32_t m_Width;
  int32_t m_Height;
  std::unique_ptr<ProfileRecord> m_pProfile;
  bool m_bProfiling;

 private:
  void ProfileStep();
};

}  // namespace tessel7
