// Replay.cpp - reading a replay file and handing out its events frame by frame.
#include "Replay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/text.h"

namespace player {
namespace {

namespace msg = platform::window::msg;

// A whole number in [minimum, maximum], decimal or "0x" hexadecimal.
bool ParseNumber(const std::string& text, long minimum, long maximum, long* value) {
  // strtol itself skips leading white space and takes a plus sign, so both are refused here first.
  // A minus passes, since pointer coordinates may be negative.
  if (text.empty() || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but doesn't clear it on success, so an old value would make a
  // good number look out of range.
  errno = 0;
  // The base is chosen here and not left to strtol, which would read a leading zero as octal:
  // "010" is ten, and "0x1B" is 27.
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const long parsed = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  // The whole word must be used up: "12a" stops at the 'a', and a word without digits leaves `end`
  // at its first character. `value` is written only on success.
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

platform::window::Message Pointer(uint32_t message, long x, long y) {
  platform::window::Message m;
  m.message = message;
  m.wParam = message == msg::kLButtonUp ? 0 : 1;  // the button is held
  // Each coordinate keeps its low 16 bits, so a negative one stays in its own half: x = -1, y = 5
  // gives 0x0005FFFF. The unsigned casts come before the shift so that no negative number is
  // shifted.
  m.lParam = static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
  return m;
}

platform::window::Message KeyMessage(uint32_t message, long code) {
  platform::window::Message m;
  m.message = message;
  m.wParam = static_cast<uintptr_t>(code);
  // Repeat count 1; a release has the previous-state and transition bits.
  m.lParam = message == msg::kKeyUp ? static_cast<intptr_t>(0xC0000001u) : 1;
  return m;
}

// The character a key types when pressed alone, as the X window's keyboard gives it; 0 for none.
char16_t TypedCharacter(long code) {
  // Letter key codes equal the upper-case ASCII letters. Shift is not tracked, so 0x41 types 'a'
  // even after a key-down of another key.
  if (code >= 'A' && code <= 'Z') return static_cast<char16_t>(code - 'A' + 'a');
  if ((code >= '0' && code <= '9') || code == ' ') return static_cast<char16_t>(code);
  switch (code) {
    case 0x08:  // Backspace
    case 0x09:  // Tab
    case 0x0D:  // Return
    case 0x1B:  // Escape
      return static_cast<char16_t>(code);
    default: return 0;
  }
}

// The next word of `rest` (characters between white space), which it takes off `rest`; empty at
// the end.
std::string_view NextWord(std::string_view& rest) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  // With only blanks left the search returns npos, and the min turns that into the remaining
  // length; remove_prefix must not go past the end.
  rest.remove_prefix(std::min(rest.find_first_not_of(kSpace), rest.size()));
  const std::string_view word = rest.substr(0, rest.find_first_of(kSpace));
  rest.remove_prefix(word.size());
  return word;
}

// A line, or a word, as an error message quotes it: at most its first 200 bytes.
std::string Excerpt(std::string_view text) {
  constexpr size_t kMost = 200;
  return text.size() <= kMost ? std::string(text) : std::string(text.substr(0, kMost)) + "...";
}

}  // namespace

bool Replay::Load(const std::string& path, std::string* error) {
  // With an error_code, is_directory answers false for a path it can't examine instead of
  // throwing; opening the file below then reports the trouble.
  std::error_code ignored;
  // On some systems a folder opens as a stream without error and simply yields no lines, which
  // would pass for an empty replay.
  if (std::filesystem::is_directory(path, ignored)) {
    *error = "cannot read the replay file " + path + ": it is a folder";
    return false;
  }
  errno = 0;
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the replay file " + path + ": " + (errno ? std::strerror(errno) : "it can't be opened");
    return false;
  }
  return Read(in, path, error);
}

bool Replay::KindOf(std::string_view word, Kind* kind) {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"tap", Kind::kTap},         {"hold", Kind::kHold},   {"down", Kind::kDown}, {"move", Kind::kMove},
      {"up", Kind::kUp},           {"key", Kind::kKey},     {"keydown", Kind::kKeyDown},
      {"keyup", Kind::kKeyUp},     {"type", Kind::kType},   {"menu", Kind::kMenu},
  };
  for (const auto& [name, value] : kKinds) {
    if (word != name) continue;
    *kind = value;
    return true;
  }
  return false;
}

// Everything is parsed into locals and moved into the members only after the last line, so a bad
// line leaves the events loaded before, and the place reached in them, as they were.
bool Replay::Read(std::istream& in, const std::string& name, std::string* error) {
  std::vector<Event> events;
  std::u16string typed;
  std::string line;
  long lastFrame = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    // Editors may begin a UTF-8 file with its byte-order mark, and end lines with CR LF.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view rest(line);
    const std::string frameText(NextWord(rest));
    if (frameText.empty() || frameText[0] == '#') continue;
    const std::string kind(NextWord(rest));
    const std::string where = name + ":" + std::to_string(number) + ": ";
    long frame = 0;
    if (!ParseNumber(frameText, 0, 100000000, &frame)) {
      *error = where + "the line does not begin with a frame number: " + Excerpt(line);
      return false;
    }
    // Equal frames are allowed and keep their file order. HasDue looks at the next event alone and
    // LastFrame at the last one, so both depend on frames that never go down.
    if (frame < lastFrame) {
      *error = where + "frame " + frameText + " comes before the frame of the line above";
      return false;
    }
    lastFrame = frame;
    Event event{static_cast<int32_t>(frame), Kind::kTap, 0, 0};
    if (!KindOf(kind, &event.kind)) {
      *error = where + "unknown event \"" + Excerpt(kind) +
               "\" (tap, hold, down, move, up, key, keydown, keyup, type or menu)";
      return false;
    }
    if (event.kind == Kind::kType) {
      // The rest of the line after the one blank that ends the word, as typed, blanks included: one
      // kChar per UTF-16 unit.
      if (!rest.empty()) rest.remove_prefix(1);
      // Only one blank was taken off, so "5 type  hi" with two blanks types " hi", while "type"
      // with nothing or a single blank after it ends here.
      if (rest.empty()) {
        *error = where + "type takes the text to type: " + Excerpt(line);
        return false;
      }
      const std::u16string units = platform::Utf8ToUtf16(rest);
      // Keeps the total within INT32_MAX, so that both the offset and the length fit the event's
      // 32-bit fields. Subtracting, rather than adding the sizes, can't overflow.
      if (units.size() > static_cast<size_t>(INT32_MAX) - typed.size()) {
        *error = where + "the file types more than " + std::to_string(INT32_MAX) + " characters";
        return false;
      }
      // The event refers to its text by place in the shared string: "ab" followed by "cde" gives a
      // = 0, b = 2 and then a = 2, b = 3.
      event.a = static_cast<int32_t>(typed.size());
      event.b = static_cast<int32_t>(units.size());
      typed += units;
      events.push_back(event);
      continue;
    }
    std::string_view args[3];
    size_t count = 0;
    // A third word is stored only so that the count no longer matches: no event takes three, so
    // extra words on a line are refused, not ignored.
    for (std::string_view word = NextWord(rest); !word.empty() && count < 3; word = NextWord(rest)) args[count++] = word;
    long a = 0;
    long b = 0;
    if (event.kind == Kind::kMenu) {
      if (count != 1 || !ParseNumber(std::string(args[0]), 0, 65535, &a)) {
        *error = where + "menu takes the item to choose (1 the first, 0 none): " + Excerpt(line);
        return false;
      }
    } else if (event.kind == Kind::kKey || event.kind == Kind::kKeyDown || event.kind == Kind::kKeyUp) {
      if (count != 1 || !ParseNumber(std::string(args[0]), 1, 255, &a)) {
        *error = where + kind + " takes a key code from 1 to 255: " + Excerpt(line);
        return false;
      }
    } else if (count != 2 || !ParseNumber(std::string(args[0]), -32768, 32767, &a) ||
               !ParseNumber(std::string(args[1]), -32768, 32767, &b)) {
      *error = where + kind + " takes the point X Y in window pixels: " + Excerpt(line);
      return false;
    }
    event.a = static_cast<int32_t>(a);
    event.b = static_cast<int32_t>(b);
    events.push_back(event);
  }
  m_events = std::move(events);
  m_typed = std::move(typed);
  m_next = 0;
  m_part = 0;
  return true;
}

// `part` lets an event be split over several calls. A text of 5000 units with room for 4096 gives
// 4096 and returns false; the next call gives the other 904 and returns true.
bool Replay::Append(const Event& event, size_t& part, size_t most, std::vector<platform::window::Message>& out) const {
  if (event.kind == Kind::kType) {
    const auto units = static_cast<size_t>(event.b);
    for (; part < units && out.size() < most; ++part)
      out.push_back({nullptr, msg::kChar, m_typed[static_cast<size_t>(event.a) + part], 1, 0});
    return part == units;
  }
  // Three is the most one event makes: hold gives kHoldNext, down and up, and key gives down,
  // character and up. The list is rebuilt on each call, and `part` skips what was given already.
  platform::window::Message messages[3];
  size_t count = 0;
  const Kind kind = event.kind;
  if (kind == Kind::kMenu) messages[count++] = {nullptr, kMenuChoice, static_cast<uintptr_t>(event.a), 0, 0};
  if (kind == Kind::kHold) messages[count++] = {nullptr, kHoldNext, 0, 0, 0};
  if (kind == Kind::kTap || kind == Kind::kHold || kind == Kind::kDown)
    messages[count++] = Pointer(msg::kLButtonDown, event.a, event.b);
  if (kind == Kind::kMove) messages[count++] = Pointer(msg::kMouseMove, event.a, event.b);
  if (kind == Kind::kTap || kind == Kind::kHold || kind == Kind::kUp)
    messages[count++] = Pointer(msg::kLButtonUp, event.a, event.b);
  if (kind == Kind::kKey || kind == Kind::kKeyDown) {
    messages[count++] = KeyMessage(msg::kKeyDown, event.a);
    if (const char16_t typed = TypedCharacter(event.a)) messages[count++] = {nullptr, msg::kChar, typed, 1, 0};
  }
  if (kind == Kind::kKey || kind == Kind::kKeyUp) messages[count++] = KeyMessage(msg::kKeyUp, event.a);
  for (; part < count && out.size() < most; ++part) out.push_back(messages[part]);
  return part == count;
}

void Replay::StartClock(uint32_t startTick, double frameMilliseconds) {
  m_startTick = startTick;
  m_frameMilliseconds = frameMilliseconds;
}

std::vector<platform::window::Message> Replay::Take(long framesDrawn, size_t most) {
  std::vector<platform::window::Message> due;
  bool pointed = false;  // the batch has a pointer event
  while (HasDue(framesDrawn) && due.size() < most) {
    const Event& event = m_events[m_next];
    const bool keyboard = event.kind == Kind::kKey || event.kind == Kind::kKeyDown || event.kind == Kind::kKeyUp ||
                          event.kind == Kind::kType;
    // The keys stay for the next call, where `pointed` starts false again, so a batch with room
    // always gets at least one message and the replay can't stall here.
    if (pointed && keyboard) break;
    pointed = pointed || (!keyboard && event.kind != Kind::kMenu);
    const size_t first = due.size();
    const bool whole = Append(event, m_part, most, due);
    // The tick wraps at 2^32, as the platform's does.
    const auto sinceStart = static_cast<uint64_t>(std::llround(event.frame * m_frameMilliseconds));
    // Only this event's messages are stamped, all with one time. It is computed from the frame
    // number, so rounding doesn't add up: at 1000 / 30 ms, frames 1, 2 and 3 fall at 33, 67 and
    // 100.
    for (size_t i = first; i < due.size(); ++i) due[i].time = m_startTick + static_cast<uint32_t>(sinceStart);
    // An event cut short means the batch is full, which ends the loop; m_part then keeps the place
    // for the next call.
    if (whole) {
      ++m_next;
      m_part = 0;
    }
  }
  return due;
}

bool Replay::HasDue(long framesDrawn) const {
  // Events whose frame has already passed still count as due, so a full batch delays them but
  // doesn't drop them.
  return m_next < m_events.size() && m_events[m_next].frame <= framesDrawn;
}

}  // namespace player
