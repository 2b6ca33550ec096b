// process.h - the process: exit, starting programs, screen metrics.
// Stands in for the phone's process services. Programs named as "x.exe" are looked for as the
// project's program "x" beside the running one, then on the host's PATH. The screen metrics are the
// display's size, which the host shell sets (the player's window fills the screen).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::process {

// Ends the process at once with the code; the host sees it modulo 256 (1337 is reported as 57).
[[noreturn]] PLATFORM_API void Exit(int code);

struct Started {
  int processId = 0;
};
// Starts a program with a command line (split at spaces, double quotes grouping). False when the
// program is not found or can't start. The child is not waited for.
PLATFORM_API bool Start(std::u16string_view program, std::u16string_view arguments, Started* started = nullptr);
// Waits for a started program; its exit code, or -1 when it did not end within the time.
PLATFORM_API int Wait(int processId, uint32_t timeoutMs);

// Screen metrics, numbered as the phone numbers them.
enum Metric : int { kScreenWidth = 0, kScreenHeight = 1 };
PLATFORM_API int GetMetric(Metric metric);
PLATFORM_API void SetScreenSize(int width, int height);

}  // namespace platform::process
