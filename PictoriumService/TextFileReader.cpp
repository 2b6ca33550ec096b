// TextFileReader.cpp - the line reader of the media list.
#include "TextFileReader.h"

#include <algorithm>
#include <cstring>

#include "CountedAlloc.h"

// Serves lines from a buffer of 4,096 units: ReadLine lets Refill top it up, then scans to the LF,
// the length limit or the end of the data. Open resets the positions but keeps the buffer, so
// after Close one reader can take another file.
TextFileReader::~TextFileReader() {
  Close();
  CountedFree(m_buffer);
}

bool TextFileReader::Open(std::u16string_view devicePath) {
  if (m_file) return false;
  m_file = platform::files::File::Open(devicePath, platform::files::kRead, platform::files::kOpenExisting);
  m_next = m_end = 0;
  m_endOfFile = false;
  return m_file != nullptr;
}

void TextFileReader::Close() { m_file.reset(); }

void TextFileReader::Refill() {
  if (m_endOfFile || m_end - m_next >= kRefillBelow) return;
  std::memmove(m_buffer, m_buffer + m_next, (m_end - m_next) * sizeof(char16_t));
  m_end -= m_next;
  m_next = 0;
  uint32_t done = 0;
  // With 996 of 4,096 units unread, they move to the front and leave room for 3,100 units, or
  // 6,200 bytes.
  const uint32_t room = (kBufferUnits - m_end) * sizeof(char16_t);
  if (!m_file || !m_file->Read(m_buffer + m_end, room, &done) || done == 0) {
    m_endOfFile = true;
    return;
  }
  // An odd byte at the very end is no whole unit and is dropped.
  m_end += static_cast<int>(done / sizeof(char16_t));
}

int TextFileReader::ReadLine(char16_t (&line)[kLineCapacity]) {
  line[0] = u'\0';
  if (!m_buffer) {
    m_buffer = static_cast<char16_t*>(CountedAlloc(kBufferUnits * sizeof(char16_t)));
    if (!m_buffer) return 0;
  }
  Refill();
  int taken = 0;
  while (m_next < m_end && taken < kMaximumLineUnits) {
    const char16_t unit = m_buffer[m_next++];
    if (unit == u'\xFEFF' || unit == u'\r') continue;
    if (unit == u'\n') break;
    // Units past the 779th are counted but not stored: a line of 900 returns 900 and leaves 779
    // characters.
    if (taken < kLineCapacity - 1) line[taken] = unit;
    ++taken;
  }
  line[std::min(taken, kLineCapacity - 1)] = u'\0';
  return taken;
}
