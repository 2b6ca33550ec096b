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
//   FRAME type TEXT     the text (the rest of the line after the blank that follows "type", UTF-8,
//                       leading blanks included) is typed, one kChar per unit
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
// An event is kept as a few numbers, and a typed text as its units, until it is taken; the messages
// are handed out a batch at a time, so that what the file holds and the messages waiting in a queue
// take memory in proportion to the file, not a message for every character typed at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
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
  // given once (their window left null) with the time of their frame, at most `most` of them. Keys
  // go to the window that has the focus as they are posted, so a batch ends before the keys that
  // follow a pointer event: what the pointer did (a tap that opens an edit box) is taken in first.
  static constexpr size_t kBatch = 4096;
  std::vector<platform::window::Message> Take(long framesDrawn, size_t most = kBatch);
  // Whether messages whose frame has come are still to be taken.
  bool HasDue(long framesDrawn) const;
  // The frame of the last event (-1 without any).
  long LastFrame() const { return m_events.empty() ? -1 : m_events.back().frame; }

 private:
  enum class Kind : uint8_t { kTap, kHold, kDown, kMove, kUp, kKey, kKeyDown, kKeyUp, kType, kMenu };
  struct Event {
    int32_t frame;
    Kind kind;
    int32_t a;  // x, the key code or the item; a typed text's first unit in m_typed
    int32_t b;  // y; a typed text's number of units
  };
  static bool KindOf(std::string_view word, Kind* kind);
  // Appends the messages of an event from its `part`-th on, moving `part` on, while `out` has fewer
  // than `most`; true once the event's last message is appended.
  bool Append(const Event& event, size_t& part, size_t most, std::vector<platform::window::Message>& out) const;

  std::vector<Event> m_events;
  std::u16string m_typed;  // every typed text, one after the other
  size_t m_next = 0;       // the next event to give
  size_t m_part = 0;       // the messages of that event given already
  uint32_t m_startTick = 0;
  double m_frameMilliseconds = 1000.0 / 30;
};

}  // namespace player
