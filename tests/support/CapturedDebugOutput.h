// CapturedDebugOutput.h - collects what the system writes to the debug output while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/debug.h"

namespace t7test {

class CapturedDebugOutput {
 public:
  CapturedDebugOutput();
  ~CapturedDebugOutput();
  CapturedDebugOutput(const CapturedDebugOutput&) = delete;
  CapturedDebugOutput& operator=(const CapturedDebugOutput&) = delete;

  std::vector<std::u16string> Messages() const;
  std::string Text() const;  // every message, as UTF-8, one after the other
  bool Contains(const std::string& utf8) const;
  void Clear();

 private:
  mutable std::mutex m_lock;
  std::vector<std::u16string> m_messages;
  platform::DebugSink m_previous;
};

}  // namespace t7test
