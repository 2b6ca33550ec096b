// LoggerState.h - what the battery logger keeps while it runs: its single-instance mutex, its
// windows, the panel controls it updates by handle, the previous refresh's tick and idle time, and
// the log.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace battery {

struct LoggerState {
  std::unique_ptr<platform::NamedMutex> mutex;
  platform::window::Handle mainWindow = nullptr;
  platform::window::Handle panel = nullptr;
  platform::window::Handle logLabel = nullptr;  // control 1017
  platform::window::Handle cpuLoad = nullptr;   // control 1019
  uint32_t previousTick = 0;
  uint32_t previousIdle = 0;
  std::unique_ptr<platform::files::File> logFile;  // open exactly while logging
  bool logging = false;
  long lines = 0;
};

// The one state of the program.
LoggerState& State();

}  // namespace battery
