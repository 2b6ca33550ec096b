// text.h - UTF-16 text, conversions, case mapping and the wide formatter.
// The system's text is UTF-16 (`char16_t`, never `wchar_t`, which is 32 bits here). 8-bit text is
// UTF-8; the "ANSI code page" is Windows-1252. Case mapping does not depend on the process locale.
// The formatter follows the Windows wide-printf rules: in a wide format `%s` and `%ls` take UTF-16,
// `%hs` and `%S` take 8-bit (UTF-8) text, `%c` a UTF-16 unit and `%hc`/`%C` an 8-bit character.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform {

// UTF-8 <-> UTF-16. Invalid input (bad bytes, overlong forms, lone surrogates) becomes U+FFFD.
PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);
PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);

// Windows-1252 <-> UTF-16. Units with no 1252 byte become '?'.
PLATFORM_API std::u16string AnsiToUtf16(std::string_view text);
PLATFORM_API std::string Utf16ToAnsi(std::u16string_view text);

// Simple one-to-one case mapping of a UTF-16 unit (Latin, Greek, Cyrillic, Armenian, full-width
// Latin); units outside those scripts are returned unchanged.
PLATFORM_API char16_t ToLower(char16_t c);
PLATFORM_API char16_t ToUpper(char16_t c);
PLATFORM_API std::u16string ToLower(std::u16string_view text);
PLATFORM_API std::u16string ToUpper(std::u16string_view text);
// Compares without regard to case: <0, 0 or >0 as the lower-cased texts order.
PLATFORM_API int CompareNoCase(std::u16string_view a, std::u16string_view b);
PLATFORM_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// Length of a null-terminated UTF-16 string (0 for null).
PLATFORM_API size_t Length(const char16_t* text);

// Formats into buffer[0..count). On success returns the number of units written, without the
// terminating null. When the text does not fit, writes as much as fits (count - 1 units), terminates
// it and returns -1. A null `%s` argument prints "(null)". count == 0 writes nothing and returns -1
// unless the result is empty.
PLATFORM_API int FormatV(char16_t* buffer, size_t count, const char16_t* format, va_list args);
PLATFORM_API int Format(char16_t* buffer, size_t count, const char16_t* format, ...);
// Formats into a string that grows to fit.
PLATFORM_API std::u16string FormatStringV(const char16_t* format, va_list args);
PLATFORM_API std::u16string FormatString(const char16_t* format, ...);

}  // namespace platform
