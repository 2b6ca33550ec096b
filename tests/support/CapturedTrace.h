// CapturedTrace.h - collects the engine's trace lines (Debug::OnTrace) while it lives.
// Connects a handler for the life of a test and keeps every line it receives, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace t7test {

class CapturedTrace {
 public:
  CapturedTrace();
  ~CapturedTrace();
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

  std::vector<std::u16string> Lines() const;
  std::string Text() const;  // every line, as UTF-8, one after the other
  bool Contains(const std::string& utf8) const;
  void Clear();

 private:
  void OnTrace(const char16_t* line);

  mutable std::mutex m_lock;
  std::vector<std::u16string> m_lines;
};

}  // namespace t7test
