// LoadTrace.cpp - the first and the last lines of the engine's trace of a scene's load, and a count
// of those between.
#include "LoadTrace.h"

#include <utility>

namespace player {

void LoadTrace::Start() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_keeping = true;
}

void LoadTrace::Add(const std::string& line) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_keeping) return;
  if (m_last.empty() && line.size() <= kPartBytes - m_first.size()) {
    m_first += line;
    return;
  }
  m_last.push_back(line);
  m_lastBytes += line.size();
  while (m_lastBytes > kPartBytes) {
    m_lastBytes -= m_last.front().size();
    m_last.pop_front();
    ++m_leftOut;
  }
}

std::string LoadTrace::Stop() {
  std::lock_guard<std::mutex> hold(m_lock);
  std::string text = std::exchange(m_first, std::string());
  if (m_leftOut > 0)
    text += "... " + std::to_string(m_leftOut) + (m_leftOut == 1 ? " more line\n" : " more lines\n");
  for (const std::string& line : m_last) text += line;
  std::deque<std::string>().swap(m_last);
  m_lastBytes = 0;
  m_leftOut = 0;
  m_keeping = false;
  return text;
}

}  // namespace player
