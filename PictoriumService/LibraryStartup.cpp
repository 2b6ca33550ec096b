// LibraryStartup.cpp - what the service library does when it is loaded and unloaded.
// Loading brings the process's logger up (its settings, its log file, its own zones); the logger
// closes its file when the library is unloaded or the process ends.
#include "DebLogger.h"

namespace {

const bool g_loggerStarted = (g_DebLogger = DebLogger::Instance()) != nullptr;

}  // namespace
