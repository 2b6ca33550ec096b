// Debug.h - the engine's trace lines and assertion reports.
// The engine's diagnostics have one exit, the event OnTrace: whoever connects a handler (the host, a
// test) decides where the lines go. With no handler connected nothing is formatted. A failed
// assertion is one trace line; the program goes on. The channel knows no script type: its event
// takes engine handlers only.
// Traces may come from any thread. The handlers run on the tracing thread, one at a time (OnTrace
// holds a lock while it fires and while it is changed), so a handler must not wait for another
// thread that traces. A trace made while the same thread is inside a handler (a handler that traces)
// is dropped. A handler can tell a script's own lines (its "trace" calls) from the
// engine's by CurrentOrigin(), so that a host may show the one and keep the other for a debugger.
#pragma once

#include "tessel7/foundation/basic_event.h"
#include "tessel7/foundation/Export.h"

class TESSEL7_API Debug {
 public:
  // Receives each finished line, UTF-16, valid only during the call.
  static ostrim::basic_event<void (*)(const char16_t*)> OnTrace;

  // Formats with the platform's wide-printf rules and fires. A text longer than 4095 units is
  // delivered truncated, after an assertion report about it.
  static void Trace(const char16_t* format, ...);
  // Formats 8-bit text as printf does (at most 4095 bytes), reads the result as UTF-8 and fires.
  static void Trace(const char* format, ...);
  // Where a line comes from.
  enum class Origin { kEngine, kScript };
  // Fires the text as it stands; `origin` kScript for the line of a script's "trace".
  static void RawTrace(const char16_t* text, Origin origin = Origin::kEngine);
  // The origin of the line the handlers receive, asked from within a handler (on the tracing
  // thread); kEngine elsewhere.
  static Origin CurrentOrigin();
  // Traces "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - <expression> in <file> at line <line>"
  // and returns.
  static void AssertFailure(const char16_t* expression, const char16_t* file, int line);
};
