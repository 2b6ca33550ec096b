// Debug.cpp - assertion reports (stand-in: straight to the system debug output).
#include "tessel7/Debug.h"

#include "platform/debug.h"
#include "platform/text.h"

void Debug::AssertFailure(const char16_t* expression, const char16_t* file, int line) {
  platform::DebugOutput(
      platform::FormatString(u"ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - %ls in %ls at line %i", expression, file, line));
}
