// Replay.h - a file of timed input events that the player gives its own window, so that a headless
// run can be tapped and typed at as a person would.
// The file is text, one event a line; blank lines and lines whose first non-blank character is '#'
// are skipped:
//   FRAME tap X Y       the pointer goes down and up at (X, Y)
//   FRAME hold X Y      the same, held long enough to be a tap-and-hold
//   FRAME down X Y      the pointer goes down
//   FRAME move X Y      the pointer moves (held down)
//   FRAME up X Y        the pointer comes up
//   FRAME key CODE      a key is pressed and released
//   FRAME keydown CODE  a key goes down
//   FRAME keyup CODE    a key comes up
//   FRAME type TEXT     the text (the rest of the line, UTF-8) is typed, one kChar per unit
//   FRAME menu N        the next popup menu shown is answered with its item N (0: nothing chosen)
// FRAME is the number of frames drawn before the event is given (0: before the first frame), and
// does not go down from one line to the next. Each event's message carries the time of its frame
// on the replay's own clock, which the run starts: frame N comes N frame lengths after the start,
// however long the machine takes to draw the frames, so a replayed drag is as fast on any machine.
// X and Y are window pixels (-32768 to 32767); CODE is a virtual-key code (1 to 255), decimal or
// hexadecimal with "0x". The events become the window
// messages the X window would have sent: kLButtonDown / kMouseMove / kLButtonUp with lParam
// x | y << 16, kKeyDown / kKeyUp with the code in wParam; a hold is a tap after kHoldNext, which
// the player keeps for its tap-and-hold recognition; a menu choice becomes kMenuChoice with the
// item in wParam, which the player keeps for its popup-menu chooser.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "platform/window.h"

namespace player {

constexpr uint32_t kMenuChoice = platform::window::msg::kUser + 0x100;
constexpr uint32_t kHoldNext = platform::window::msg::kUser + 0x101;

class Replay {
 public:
  // Reads the events; false, with the file and line in `error`, for a file that can't be read or a
  // line that is not an event.
  bool Load(const std::string& path, std::string* error);
  bool Read(std::istream& in, const std::string& name, std::string* error);

  // Sets the replay's clock: frame 0 at `startTick`, one frame every `frameMilliseconds` (0 and
  // 1000 / 30 until set).
  void StartClock(uint32_t startTick, double frameMilliseconds);
  // The messages whose frame has come once `framesDrawn` frames are drawn, in file order, each
  // given once (their window left null), with the time of their frame.
  std::vector<platform::window::Message> Take(long framesDrawn);
  // The frame of the last event (-1 without any).
  long LastFrame() const { return m_events.empty() ? -1 : m_events.back().frame; }

 private:
  struct Event {
    long frame;
    platform::window::Message message;
  };

  std::vector<Event> m_events;
  size_t m_next = 0;
  uint32_t m_startTick = 0;
  double m_frameMilliseconds = 1000.0 / 30;
};

}  // namespace player
