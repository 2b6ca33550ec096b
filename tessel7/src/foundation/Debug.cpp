// Debug.cpp - trace lines and assertion reports (stand-in: straight to the system debug output).
#include "tessel7/Debug.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug.h"
#include "platform/text.h"

void Debug::Trace(const char16_t* format, ...) {
  char16_t buffer[4096];
  va_list args;
  va_start(args, format);
  platform::FormatV(buffer, 4096, format, args);
  va_end(args);
  platform::DebugOutput(buffer);
}

void Debug::Trace(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  platform::DebugOutput(platform::Utf8ToUtf16(buffer));
}

void Debug::RawTrace(const char16_t* text) { platform::DebugOutput(text); }

void Debug::AssertFailure(const char16_t* expression, const char16_t* file, int line) {
  Trace(u"ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - %ls in %ls at line %i", expression, file, line);
}
