// CapturedDebugOutput.cpp - a debug-output sink for tests.
#include "support/CapturedDebugOutput.h"

#include "platform/text.h"

namespace t7test {

// Installs a sink that appends each message under a lock, and the destructor puts the previous
// sink back, so nested captures must end in reverse order of their creation.
CapturedDebugOutput::CapturedDebugOutput() {
  m_previous = platform::SetDebugSink([this](std::u16string_view text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.emplace_back(text);
  });
}

CapturedDebugOutput::~CapturedDebugOutput() { platform::SetDebugSink(std::move(m_previous)); }

std::vector<std::u16string> CapturedDebugOutput::Messages() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_messages;
}

std::string CapturedDebugOutput::Text() const {
  std::string text;
  // Works on the copy from Messages, so the lock is not held during conversion.
  for (const auto& m : Messages()) text += platform::Utf16ToUtf8(m);
  return text;
}

// Searches the joined text, so a match may span two messages.
bool CapturedDebugOutput::Contains(const std::string& utf8) const { return Text().find(utf8) != std::string::npos; }

void CapturedDebugOutput::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_messages.clear();
}

}  // namespace t7test
