// process.h - the process: exit, starting programs, screen metrics, memory status.
// Stands in for the phone's process services. Programs named as "x.exe" are looked for as the
// project's program "x" beside the running one, then on the host's PATH. The screen metrics are the
// display's size, which the host shell sets (the player's window fills the screen).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform::process {

// Ends the process with the code as std::exit does, so static destructors run (as the phone's
// process exit detaches the libraries); the host sees it modulo 256 (1337 is reported as 57).
[[noreturn]] PLATFORM_API void Exit(int code);

struct Started {
  int processId = 0;
};
// Starts a program with a command line (split at spaces, double quotes grouping). False when the
// program is not found or can't start (the reason goes to the debug output). The child is not
// waited for; it gets this process's device root as $TESSEL7_ROOT, so both see one device.
PLATFORM_API bool Start(std::u16string_view program, std::u16string_view arguments, Started* started = nullptr);
// Waits for a started program; its exit code (128 + the signal when a signal ended it), or -1 when it
// did not end within the time or is no child of this process.
PLATFORM_API int Wait(int processId, uint32_t timeoutMs);

// Screen metrics, numbered as the phone numbers them: the display's size, 480 x 640 until the host
// sets it, with width and height swapped while the shared orientation (display.h) turns the display
// on its side; the width of a window's sunken edge, 2; an unknown metric reads 0. SetScreenSize gives
// the upright size.
enum Metric : int { kScreenWidth = 0, kScreenHeight = 1, kEdgeWidth = 45 };
PLATFORM_API int GetMetric(Metric metric);
PLATFORM_API void SetScreenSize(int width, int height);

// The platform's type, as the system parameters give it: "PocketPC" unless HKLM "System\Platform"
// has another in its string "Type" (a phone without a touch screen says "SmartPhone").
PLATFORM_API std::u16string PlatformType();

// The memory status, in bytes: the process's address space (its limit, else the whole user
// address space) and the part of it not in use, and the physical memory the system has available.
struct MemoryStatus {
  uint64_t totalVirtual = 0;
  uint64_t availableVirtual = 0;
  uint64_t availablePhysical = 0;
};
PLATFORM_API MemoryStatus GetMemoryStatus();

}  // namespace platform::process
