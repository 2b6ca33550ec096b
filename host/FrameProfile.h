// FrameProfile.h - what the frames of a run cost, for the player's --profile: each drawn frame's GL
// draws and the time of the movie's steps that made it (updates, scripts and drawing, from the
// first step after the frame before to the step that drew it). The last frame's are shown after
// the stage's own line on the overlay (frame rate and memory) and all of them summed up at the end
// of the run:
//   tessel7-player: profile: 60 frames, 4 draws a frame (6 at most), 2.1 ms a frame (9.8 ms at most)
// Times are the machine's own and vary from run to run; draws do not.
#pragma once

#include <cstdint>
#include <string>

namespace player {

class FrameProfile {
 public:
  // Around each step of the movie; `drawn` when the step drew a frame.
  void StepStarts();
  void StepEnded(bool drawn);

  long Frames() const { return m_frames; }
  // The last frame drawn: "draws 4, 2.1 ms".
  std::string LastFrame() const;
  // The closing line's text after "tessel7-player: ", or "" when no frame was drawn.
  std::string Summary() const;

 private:
  uint64_t m_drawsBefore = 0;   // the draw count when the frame's first step began
  int64_t m_stepStarted = 0;    // the performance counter when the current step began
  int64_t m_frameCounts = 0;    // counter ticks of the frame's steps so far
  bool m_frameStarted = false;  // a step of the frame being made has run
  long m_frames = 0;
  uint64_t m_lastDraws = 0, m_mostDraws = 0, m_allDraws = 0;
  double m_lastMs = 0, m_mostMs = 0, m_allMs = 0;
};

}  // namespace player
