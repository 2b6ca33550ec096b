// TextFileReader.h - reads a UTF-16 little-endian text file line by line, as the media indexer writes
// its list: byte-order marks and CR are skipped, LF ends a line, and a line ends too after 1,023
// units (the rest of that physical line becomes the next line). Files are opened for reading only,
// with reading and writing left to others.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/files.h"

class TextFileReader {
 public:
  // What a caller's buffer holds: 779 characters and the terminator.
  static constexpr int kLineCapacity = 780;
  static constexpr int kBufferUnits = 4096;
  static constexpr int kRefillBelow = 1024;
  static constexpr int kMaximumLineUnits = 1023;

  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // False when the file is not there or a file is open already.
  bool Open(std::u16string_view devicePath);
  // The next line into `line` (at most 779 characters and the terminator); the number of units it
  // took from the file, CR, LF and byte-order marks not counted (0 at the end of the file, and for an
  // empty line).
  int ReadLine(char16_t (&line)[kLineCapacity]);
  void Close();

 private:
  // Moves the unread units to the front and reads behind them, when the end has not been seen and
  // fewer than kRefillBelow are left.
  void Refill();

  std::unique_ptr<platform::files::File> m_file;
  char16_t* m_buffer = nullptr;  // counted memory, made at the first line
  int m_next = 0;                // the first unread unit
  int m_end = 0;                 // behind the last unit read
  bool m_endOfFile = false;
};
