// locale.h - the phone's locale settings.
// Stands in for the phone's system locale and the user's default locale: Windows locale
// identifiers (LCIDs), kept as DWORD values of the registry key HKLM "nls": "SystemLCID" for the
// system and "DefaultLCID" for the user. The host turns the system locale into the locale code it
// loads scenes with; a test makes a process Japanese by seeding them.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform::locale {

// English (United States), the LCID when none is set.
constexpr uint32_t kDefaultLcid = 1033;

// The system LCID: "SystemLCID" under HKLM "nls", or kDefaultLcid when that value is missing or
// is not a 4-byte DWORD. Read at every call, so a change to the registry shows at once.
PLATFORM_API uint32_t SystemLcid();
// The user's default LCID: "DefaultLCID" under HKLM "nls" (a 4-byte DWORD), else the system LCID.
// Read at every call.
PLATFORM_API uint32_t UserLcid();

// Parts of a locale identifier: its language (low 16 bits), and of a language its primary language
// (low ten bits) and its sublanguage (bits 10 to 15).
constexpr uint16_t LanguageOf(uint32_t lcid) { return static_cast<uint16_t>(lcid & 0xFFFF); }
constexpr uint16_t PrimaryLanguage(uint16_t language) { return language & 0x3FF; }
constexpr uint16_t SubLanguage(uint16_t language) { return language >> 10; }
// Chinese, Japanese or Korean (primary languages 4, 17 and 18): the languages whose text breaks
// between characters and whose fonts are eastern.
constexpr bool IsEastAsian(uint16_t language) {
  const uint16_t primary = PrimaryLanguage(language);
  return primary == 4 || primary == 17 || primary == 18;
}

// The user's and the system's default languages.
inline uint16_t UserLanguage() { return LanguageOf(UserLcid()); }
inline uint16_t SystemLanguage() { return LanguageOf(SystemLcid()); }

}  // namespace platform::locale
