// PhotoLog.cpp - the album's records through the logger.
#include "PhotoLog.h"

#include <cstdarg>

#include "DebLogger.h"

void ZoneLogV(uint32_t zone, const char16_t* format, va_list args) {
  // The text is printed only when SetLogContext accepts the record; otherwise the arguments are
  // left unread.
  if (SetLogContext(zone, 0, 0, nullptr, 0)) LogPrintV(format, args);
}

void PhotoLog(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  ZoneLogV(kPhotoZone, format, args);
  va_end(args);
}
