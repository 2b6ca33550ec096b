// process.h - the process: exit, starting programs, screen metrics, memory status.
// Stands in for the phone's process services. Only the device's programs start: those in its
// "\windows\" and "\Program Files\" folders under the device root, and the stand-ins registered for
// device programs (host programs built beside the running one, such as the album's indexer for
// "\windows\Scoutling.exe"); never a host program found on the PATH. The screen metrics are the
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
// The most programs started by Start that one process may have running at once.
constexpr int kMostProgramsRunning = 8;
// Starts a program of the device with a command line (split at spaces, double quotes grouping). The
// program is a device path, matched without regard to case; a bare file name ("x.exe") is looked for
// in "\windows\". It runs the stand-in registered for that path, else the file at that path when it
// lies in "\windows\" or "\Program Files\" (or a folder of theirs) and may be executed. False when
// there is no such program (LastError kFileNotFound), it can't start (kAccessDenied), or
// kMostProgramsRunning of this process's programs run already (kNotEnoughQuota); the reason goes to
// the debug output. The child is not waited for, but reaped as soon as it ends (its exit code is
// kept for Wait), so no ended child lingers; it gets this process's device root as $TESSEL7_ROOT, so
// both see one device. The children end with this process: each is sent SIGTERM when the process
// ends, however it ends (a signal that kills it too).
PLATFORM_API bool Start(std::u16string_view program, std::u16string_view arguments, Started* started = nullptr);
// Ends the programs this process started that still run: SIGTERM, and SIGKILL for those still
// running after `graceMs`; returns once they are reaped. The host calls it when it shuts down: it
// throws nothing, and in a process that started no program it does nothing (it makes no thread).
PLATFORM_API void EndStartedPrograms(uint32_t graceMs = 2000);
// The error code of this thread's last failed Start (the numbers of files.h).
PLATFORM_API long LastError();
// Registers a stand-in: starting the device program `program` (a device path such as
// "\windows\Scoutling.exe") runs the host program `hostProgram`, a file name looked for beside the
// running program, or a host path. A second registration of a program replaces the first.
PLATFORM_API void RegisterStandIn(std::u16string_view program, const std::string& hostProgram);
// Waits for a started program; its exit code (128 + the signal when a signal ended it), or -1 when it
// did not end within the time, is no program this process started, or was waited for already (the
// codes of the last 64 programs that ended are kept until they are waited for).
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
