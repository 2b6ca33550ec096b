// devices.h - the phone's device drivers, opened by their device names and driven by control
// codes. "LED1:", the LED driver, takes the screen-off request of a client (kScreenOffControl with
// a ScreenOffRequest) and, having no LEDs to drive here, records the requests it accepted, for the
// process to read back. Tests can take a driver away to stand for a device that lacks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace platform::devices {

using Handle = struct DeviceRecord*;

// The LED driver's request to allow or forbid its screen-off features for a client: bit 0 of
// `disabledRequest` forbids the first feature, bit 1 the second.
constexpr uint32_t kScreenOffControl = 0x80020034;
struct ScreenOffRequest {
  uint32_t notifyId;
  uint32_t disabledRequest;
};

// Opens a device by name (such as "LED1:", matched without regard to case); null when the device
// has no driver.
PLATFORM_API Handle Open(std::u16string_view name);
// Sends a control code with its input record; false when the driver refuses it (an unknown code, or
// an input of the wrong size) or the handle is null.
PLATFORM_API bool Control(Handle device, uint32_t code, const void* input, size_t inputSize);
// Closes a device; false for null.
PLATFORM_API bool Close(Handle device);

// The screen-off requests "LED1:" accepted in this process, oldest first, and their clearing.
PLATFORM_API std::vector<ScreenOffRequest> ScreenOffRequests();
PLATFORM_API void ClearScreenOffRequests();
// Takes the driver of a device away (false) or gives it back (true).
PLATFORM_API void SetDriverPresent(std::u16string_view name, bool present);

}  // namespace platform::devices
