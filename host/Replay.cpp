// Replay.cpp - reading a replay file and handing out its events frame by frame.
#include "Replay.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace player {
namespace {

namespace msg = platform::window::msg;

// A whole number in [minimum, maximum], decimal or "0x" hexadecimal.
bool ParseNumber(const std::string& text, long minimum, long maximum, long* value) {
  if (text.empty() || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const long parsed = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

platform::window::Message Pointer(uint32_t message, long x, long y) {
  platform::window::Message m;
  m.message = message;
  m.wParam = message == msg::kLButtonUp ? 0 : 1;  // the button is held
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

}  // namespace

bool Replay::Load(const std::string& path, std::string* error) {
  std::error_code ignored;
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

bool Replay::Read(std::istream& in, const std::string& name, std::string* error) {
  std::vector<Event> events;
  std::string line;
  long lastFrame = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    // Editors may begin a UTF-8 file with its byte-order mark, and end lines with CR LF.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string frameText;
    if (!(words >> frameText) || frameText[0] == '#') continue;
    std::string kind;
    std::vector<std::string> args;
    words >> kind;
    for (std::string word; words >> word;) args.push_back(word);
    const std::string where = name + ":" + std::to_string(number) + ": ";
    long frame = 0;
    if (!ParseNumber(frameText, 0, 100000000, &frame)) {
      *error = where + "the line does not begin with a frame number: " + line;
      return false;
    }
    if (frame < lastFrame) {
      *error = where + "frame " + frameText + " comes before the frame of the line above";
      return false;
    }
    lastFrame = frame;
    const bool pointer = kind == "tap" || kind == "hold" || kind == "down" || kind == "move" || kind == "up";
    const bool key = kind == "key" || kind == "keydown" || kind == "keyup";
    if (kind == "type") {
      // The rest of the line after the word, as typed: one kChar per UTF-16 unit.
      const size_t at = line.find("type");
      std::string typed = line.substr(at + 4);
      typed.erase(0, typed.find_first_not_of(" \t"));
      if (typed.empty()) {
        *error = where + "type takes the text to type: " + line;
        return false;
      }
      for (char16_t unit : platform::Utf8ToUtf16(typed)) events.push_back({frame, {nullptr, msg::kChar, unit, 1, 0}});
      continue;
    }
    if (kind == "menu") {
      long item = 0;
      if (args.size() != 1 || !ParseNumber(args[0], 0, 65535, &item)) {
        *error = where + "menu takes the item to choose (1 the first, 0 none): " + line;
        return false;
      }
      events.push_back({frame, {nullptr, kMenuChoice, static_cast<uintptr_t>(item), 0, 0}});
      continue;
    }
    long a = 0;
    long b = 0;
    if (pointer) {
      if (args.size() != 2 || !ParseNumber(args[0], -32768, 32767, &a) || !ParseNumber(args[1], -32768, 32767, &b)) {
        *error = where + kind + " takes the point X Y in window pixels: " + line;
        return false;
      }
    } else if (key) {
      if (args.size() != 1 || !ParseNumber(args[0], 1, 255, &a)) {
        *error = where + kind + " takes a key code from 1 to 255: " + line;
        return false;
      }
    } else {
      *error = where + "unknown event \"" + kind + "\" (tap, hold, down, move, up, key, keydown, keyup, type or menu)";
      return false;
    }
    if (kind == "hold") events.push_back({frame, {nullptr, kHoldNext, 0, 0, 0}});
    if (kind == "tap" || kind == "hold" || kind == "down") events.push_back({frame, Pointer(msg::kLButtonDown, a, b)});
    if (kind == "move") events.push_back({frame, Pointer(msg::kMouseMove, a, b)});
    if (kind == "tap" || kind == "hold" || kind == "up") events.push_back({frame, Pointer(msg::kLButtonUp, a, b)});
    if (kind == "key" || kind == "keydown") {
      events.push_back({frame, KeyMessage(msg::kKeyDown, a)});
      if (const char16_t typed = TypedCharacter(a)) events.push_back({frame, {nullptr, msg::kChar, typed, 1, 0}});
    }
    if (kind == "key" || kind == "keyup") events.push_back({frame, KeyMessage(msg::kKeyUp, a)});
  }
  m_events = std::move(events);
  m_next = 0;
  return true;
}

void Replay::StartClock(uint32_t startTick, double frameMilliseconds) {
  m_startTick = startTick;
  m_frameMilliseconds = frameMilliseconds;
}

std::vector<platform::window::Message> Replay::Take(long framesDrawn) {
  std::vector<platform::window::Message> due;
  for (; m_next < m_events.size() && m_events[m_next].frame <= framesDrawn; ++m_next) {
    platform::window::Message message = m_events[m_next].message;
    // The tick wraps at 2^32, as the platform's does.
    const auto sinceStart = static_cast<uint64_t>(std::llround(m_events[m_next].frame * m_frameMilliseconds));
    message.time = m_startTick + static_cast<uint32_t>(sinceStart);
    due.push_back(message);
  }
  return due;
}

}  // namespace player
