// display.h - the display's settings: its orientation.
// Stands in for the phone's display-settings call, as far as the system turns the display. The
// orientation is kept in the registry (HKLM "System\GDI\Rotation", DWORD "Orientation"), so every
// process of the device shares it: a change made by one process is what the next query of any
// other reads, and WatchOrientation tells a process when it changed. While the display is turned by
// 90 or 270 degrees the screen metrics (process.h) read the display's size with width and height
// swapped. A stored value that is not an orientation cannot be read (the query fails and the
// metrics take the display as upright). A display that cannot turn has "Rotatable" set to 0 there:
// a change to any orientation but upright then fails.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/export.h"
#include "platform/window.h"

namespace platform::display {

// Orientations, numbered as the phone numbers them.
constexpr uint32_t DMDO_0 = 0;
constexpr uint32_t DMDO_90 = 1;
constexpr uint32_t DMDO_180 = 2;
constexpr uint32_t DMDO_270 = 4;

// The fields of a display mode record that a call reads or fills.
constexpr uint32_t DM_DISPLAYORIENTATION = 0x800000;

// Flags of ChangeDisplaySettingsEx: CDS_TEST asks (the orientation comes back in the record),
// CDS_RESET (or no flag) applies the record.
constexpr uint32_t CDS_TEST = 0x00000002;
constexpr uint32_t CDS_RESET = 0x40000000;

// Results of ChangeDisplaySettingsEx.
constexpr long DISP_CHANGE_SUCCESSFUL = 0;
constexpr long DISP_CHANGE_FAILED = -1;
constexpr long DISP_CHANGE_BADMODE = -2;
constexpr long DISP_CHANGE_BADFLAGS = -4;
constexpr long DISP_CHANGE_BADPARAM = -5;

// The display mode record, 192 bytes as the phone lays it out; only dmSize, dmFields and
// dmDisplayOrientation are read or filled here.
struct DEVMODE {
  char16_t dmDeviceName[32];
  uint16_t dmSpecVersion;
  uint16_t dmDriverVersion;
  uint16_t dmSize;  // sizeof(DEVMODE)
  uint16_t dmDriverExtra;
  uint32_t dmFields;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmDisplayOrientation;
  uint8_t dmReserved[104];
};
static_assert(sizeof(DEVMODE) == 192, "the display mode record is 192 bytes");

// Asks (CDS_TEST) or changes (CDS_RESET, or no flag) the display's orientation, for the record's
// fields that name DM_DISPLAYORIENTATION (a record without it asks or changes nothing and
// succeeds). Only the one display is known: a device name must be null. Results: BADPARAM for a
// missing record, a dmSize other than 192 or a device name; BADFLAGS for other flags; BADMODE for
// an orientation other than the four; FAILED when the orientation cannot be read (a query) or the
// display cannot turn (a change). The window and the extra data are not used.
PLATFORM_API long ChangeDisplaySettingsEx(const char16_t* deviceName, DEVMODE* mode, window::Handle window,
                                          uint32_t flags, void* extra);

// The orientation now: DMDO_0 when the stored one cannot be read.
PLATFORM_API uint32_t CurrentOrientation();
// Whether the orientation turns the display on its side (90 or 270 degrees).
PLATFORM_API bool IsSideways(uint32_t orientation);

// Calls `callback` after the orientation was changed, by this process (on the changing thread) or
// by another (on the registry's watcher thread). An id for UnwatchOrientation; 0 when refused.
PLATFORM_API uint32_t WatchOrientation(std::function<void()> callback);
PLATFORM_API void UnwatchOrientation(uint32_t id);

}  // namespace platform::display
