// Debug.h - the engine's trace lines and assertion reports.
// Stand-in until the trace event lands: lines go to the system debug output. The full class (with
// the OnTrace event that decides where lines go) replaces this one; the calls stay as they are.
#pragma once

#include "tessel7/Export.h"

class TESSEL7_API Debug {
 public:
  // Formats with the platform's wide-printf rules (at most 4095 units) and traces the line.
  static void Trace(const char16_t* format, ...);
  // Formats 8-bit text as printf does, reads the result as UTF-8 and traces it.
  static void Trace(const char* format, ...);
  // Traces the text as it stands.
  static void RawTrace(const char16_t* text);
  // Traces "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - <expression> in <file> at line <line>"
  // and returns: assertions never stop the program.
  static void AssertFailure(const char16_t* expression, const char16_t* file, int line);
};
