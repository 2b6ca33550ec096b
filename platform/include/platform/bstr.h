// bstr.h - the system's counted UTF-16 strings (BSTR), the text type that crosses service
// boundaries. A BSTR points at its first character; the 32-bit byte length sits just before it
// and a null character just after the text, so a BSTR also reads as a plain UTF-16 string.
// A null BSTR stands for the empty text.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform {

using Bstr = char16_t*;

// A new BSTR holding a copy of the null-terminated text; null for a null text or when memory is
// short.
PLATFORM_API Bstr SysAllocString(const char16_t* text);
// A new BSTR of `length` characters copied from `text` (left zeroed when text is null); null when
// memory is short.
PLATFORM_API Bstr SysAllocStringLen(const char16_t* text, uint32_t length);
// The number of characters (0 for null).
PLATFORM_API uint32_t SysStringLen(Bstr text);
// Frees a BSTR; null is ignored.
PLATFORM_API void SysFreeString(Bstr text);

}  // namespace platform
