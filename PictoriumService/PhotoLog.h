// PhotoLog.h - the album's records: the logger's zone 73 "Photo", severity 0, no error code, no
// source place (error records write their place into the text).
#pragma once

#include <cstdarg>
#include <cstdint>

constexpr uint32_t kPhotoZone = 73;

// One record, context and text together, so the logger's lock is never left held.
void PhotoLog(const char16_t* format, ...);

// The same for any zone of the album's, with the arguments as a list.
void ZoneLogV(uint32_t zone, const char16_t* format, va_list args);
