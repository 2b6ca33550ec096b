// PhotoLog.cpp - the album's records through the logger.
#include "PhotoLog.h"

#include <cstdarg>

#include "DebLogger.h"

void PhotoLog(const char16_t* format, ...) {
  if (!SetLogContext(kPhotoZone, 0, 0, nullptr, 0)) return;
  va_list args;
  va_start(args, format);
  LogPrintV(format, args);
  va_end(args);
}
