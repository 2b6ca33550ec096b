// Debug.h - the engine's assertion reports.
// Stand-in until the trace event lands: reports go to the system debug output. The full class
// (Trace, RawTrace and the OnTrace event that decides where lines go) replaces this one.
#pragma once

#include "tessel7/Export.h"

class TESSEL7_API Debug {
 public:
  // Traces "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - <expression> in <file> at line <line>"
  // and returns: assertions never stop the program.
  static void AssertFailure(const char16_t* expression, const char16_t* file, int line);
};
