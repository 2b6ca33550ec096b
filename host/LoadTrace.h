// LoadTrace.h - the engine's trace kept while a scene loads, for the player to say why a scene did
// not load. Of a long trace only the first lines and the last ones are kept, each up to half of
// kKeptBytes (the last lines hold the load's own word on why it stopped); the lines between are
// counted, not kept. So however much a scene or anything running beside its load makes the engine
// say, the trace takes a bounded amount of memory, and none once the load is over.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace player {

class LoadTrace {
 public:
  // At most this many bytes of lines are kept.
  static constexpr size_t kKeptBytes = 64 * 1024;

  // From now on the lines given are kept.
  void Start();
  // Keeps a line (ending in a newline) while started: the first lines that fit whole in half the
  // bound, then the latest that do, counting those that the latest push out.
  void Add(const std::string& line);
  // Stops keeping and hands over what was kept, with the line "... N more lines" where lines were
  // left out. Nothing of it stays held.
  std::string Stop();

 private:
  static constexpr size_t kPartBytes = kKeptBytes / 2;

  std::mutex m_lock;  // lines come from any thread
  bool m_keeping = false;
  std::string m_first;              // the first lines, while they fit
  std::deque<std::string> m_last;   // the latest lines after those
  size_t m_lastBytes = 0;           // the bytes of m_last
  size_t m_leftOut = 0;             // the lines between
};

}  // namespace player
