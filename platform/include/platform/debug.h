// debug.h - the system debug output.
// Stands in for the phone's debug-output channel: the few messages the system writes "straight to the
// debug output" come here as UTF-16 and leave as UTF-8 lines on stderr. Tests swap in a sink to
// capture them. Thread-safe; the sink is called under a lock, one call per message.
#pragma once

#include <functional>
#include <string_view>

#include "platform/export.h"

namespace platform {

// Writes one message as it stands (no newline is added).
PLATFORM_API void DebugOutput(std::u16string_view text);
PLATFORM_API void DebugOutput(const char16_t* text);

// Receives every message instead of stderr while installed. Returns the sink it replaced
// (empty when stderr was in use); install an empty function to go back to stderr.
using DebugSink = std::function<void(std::u16string_view)>;
PLATFORM_API DebugSink SetDebugSink(DebugSink sink);

}  // namespace platform
