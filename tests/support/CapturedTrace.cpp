// CapturedTrace.cpp - a trace handler for tests.
#include "support/CapturedTrace.h"

#include "platform/text.h"
#include "tessel7/foundation/Debug.h"

namespace t7test {

// Collects trace lines under a lock from construction to destruction by connecting a member to the
// global trace event; the destructor must disconnect the same pair, or the event would keep
// calling a dead object.
CapturedTrace::CapturedTrace() { Debug::OnTrace.ConnectMember(this, &CapturedTrace::OnTrace); }

CapturedTrace::~CapturedTrace() { Debug::OnTrace.DisconnectMember(this, &CapturedTrace::OnTrace); }

void CapturedTrace::OnTrace(const char16_t* line) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A null line is kept as an empty entry, since a string cannot be built from null.
  m_lines.emplace_back(line ? line : u"");
}

std::vector<std::u16string> CapturedTrace::Lines() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lines;
}

std::string CapturedTrace::Text() const {
  std::string text;
  for (const auto& line : Lines()) text += platform::Utf16ToUtf8(line);
  return text;
}

// Lines are joined without separators, so a match may span two.
bool CapturedTrace::Contains(const std::string& utf8) const { return Text().find(utf8) != std::string::npos; }

void CapturedTrace::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.clear();
}

}  // namespace t7test
