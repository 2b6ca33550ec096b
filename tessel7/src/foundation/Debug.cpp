// Debug.cpp - trace lines and assertion reports, fired through OnTrace.
#include "tessel7/foundation/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/text.h"
#include "tessel7/foundation/BString.h"

namespace {

// Formats trace lines and hands them to the handlers registered on OnTrace. Both Trace overloads
// format into a stack buffer, RawTrace passes its text on as given, and all three end in Fire,
// which marks the thread as busy while the handlers run. Assertion reports are ordinary trace
// lines, so they vanish when no handler is registered.
constexpr size_t kTraceUnits = 4096;

std::recursive_mutex g_traceLock;  // before OnTrace, which holds it

// Set while this thread runs the trace handlers, with the origin of the line they receive.
thread_local bool t_inHandler = false;
thread_local Debug::Origin t_origin = Debug::Origin::kEngine;

void Fire(const char16_t* text, Debug::Origin origin = Debug::Origin::kEngine) {
  // A handler that traces would otherwise call itself without end, so lines from inside a handler
  // are dropped on that thread.
  if (t_inHandler) return;
  t_inHandler = true;
  t_origin = origin;
  // The destructor resets both values even if a handler throws; a flag left set would silence this
  // thread.
  struct Reset {
    ~Reset() {
      t_inHandler = false;
      t_origin = Debug::Origin::kEngine;
    }
  } reset;
  Debug::OnTrace.Fire(text);
}

}  // namespace

ostrim::basic_event<void (*)(const char16_t*)> Debug::OnTrace(&g_traceLock);

void Debug::Trace(const char16_t* format, ...) {
  if (OnTrace.empty() || t_inHandler) return;
  char16_t buffer[kTraceUnits];
  va_list args;
  va_start(args, format);
  const int written = platform::FormatV(buffer, kTraceUnits, format, args);
  va_end(args);
  if (written < 0) AssertFailure(u"false", u".\\src\\Debug.cpp", 19);
  Fire(buffer);
}

void Debug::Trace(const char* format, ...) {
  if (OnTrace.empty() || t_inHandler) return;
  char buffer[kTraceUnits];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs: 4095 bytes fit beside the terminator, 4096
  // are cut. The report fires before the cut line.
  if (written < 0 || static_cast<size_t>(written) >= sizeof buffer) {
    if (written < 0) buffer[0] = '\0';
    AssertFailure(u"false", u".\\src\\Debug.cpp", 39);
  }
  const Bstrlib::BString text = Bstrlib::BString::__UTF8ToBString(buffer);
  Fire(text.CStr());
}

void Debug::RawTrace(const char16_t* text, Origin origin) {
  if (!text || OnTrace.empty()) return;
  Fire(text, origin);
}

Debug::Origin Debug::CurrentOrigin() { return t_origin; }

void Debug::AssertFailure(const char16_t* expression, const char16_t* file, int line) {
  Trace(u"ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - %ls in %ls at line %i", expression, file, line);
}
