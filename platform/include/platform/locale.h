// locale.h - the phone's locale setting.
// Stands in for the phone's system locale: one Windows locale identifier (LCID), kept as the DWORD
// value "SystemLCID" of the registry key HKLM "nls". The host turns it into the locale code it
// loads scenes with.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform::locale {

// English (United States), the LCID when none is set.
constexpr uint32_t kDefaultLcid = 1033;

// The system LCID: "SystemLCID" under HKLM "nls", or kDefaultLcid when that value is missing or
// is not a 4-byte DWORD. Read at every call, so a change to the registry shows at once.
PLATFORM_API uint32_t SystemLcid();

}  // namespace platform::locale
