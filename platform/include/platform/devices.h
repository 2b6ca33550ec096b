// devices.h - the phone's device drivers, opened by their device names and driven by control
// codes, and the power status. "LED1:", the LED driver, takes the screen-off request of a client
// (kScreenOffControl with a ScreenOffRequest) and, having no LEDs to drive here, records the
// requests it accepted, for the process to read back. "BAT1:", the battery driver, answers
// kBatteryGetInformation with its BatteryInformation record. Tests can take a driver away to stand
// for a device that lacks it.
// The battery: the host's, under /sys/class/power_supply, when it has one (a supply of type
// "Battery"; a mains or USB supply online is the charger); else a simulated battery whose readings
// are DWORDs under HKLM "Drivers\Battery\Simulated", named as the fields below ("ChargerStatus"
// for the charger; "BatteryCurrent" read as signed), each missing one read at its default (a full
// battery on AC: 100 %, 4,100 mV, 0 mA, 25.0 degrees). Both the driver's record and the power
// status come from the same readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// The battery driver's information record, 128 bytes of 32-bit fields.
constexpr uint32_t kBatteryGetInformation = 0x290440;
struct BatteryInformation {
  uint32_t dwBattWeightPercentage;  // percent
  uint32_t dwKADC;                  // percent
  uint32_t dwACR;                   // mAh
  uint32_t dwRARC;                  // percent
  uint32_t dwBattResistor;          // tenths of a kilo-ohm
  uint32_t dwPd_M;
  uint32_t dwChargerStatus;  // 1 AC, 2 USB, anything else discharging
  uint32_t dwReserved1;
  uint32_t dwFL;              // mAh, full capacity
  uint32_t dwFstDischgPcent;  // percent
  uint32_t dwFstDischgACR;    // mAh
  uint32_t dwCycle;
  uint32_t dwReserved[20];
};
static_assert(sizeof(BatteryInformation) == 128, "the battery record is 128 bytes");
constexpr uint32_t kChargerAc = 1;
constexpr uint32_t kChargerUsb = 2;

// Opens a device by name (such as "LED1:", matched without regard to case); null when the device
// has no driver.
PLATFORM_API Handle Open(std::u16string_view name);
// Sends a control code with its input record and, for codes that answer, an output buffer; false
// when the driver refuses it (an unknown code, an input or output of the wrong size) or the handle
// is null. *returned (when given) gets the bytes written to the output.
PLATFORM_API bool Control(Handle device, uint32_t code, const void* input, size_t inputSize, void* output = nullptr,
                          size_t outputSize = 0, size_t* returned = nullptr);
// Closes a device; false for null.
PLATFORM_API bool Close(Handle device);

// The screen-off requests "LED1:" accepted in this process, oldest first, and their clearing.
PLATFORM_API std::vector<ScreenOffRequest> ScreenOffRequests();
PLATFORM_API void ClearScreenOffRequests();
// Takes the driver of a device away (false) or gives it back (true).
PLATFORM_API void SetDriverPresent(std::u16string_view name, bool present);

// The power status record, 56 bytes as the phone lays it out.
struct SYSTEM_POWER_STATUS_EX2 {
  uint8_t ACLineStatus;        // 0 off line, 1 on line
  uint8_t BatteryFlag;         // 1 high, 2 low, 4 critical, 8 charging
  uint8_t BatteryLifePercent;  // 0 to 100
  uint8_t Reserved1;
  uint32_t BatteryLifeTime;      // seconds, 0xFFFFFFFF unknown
  uint32_t BatteryFullLifeTime;  // seconds, 0xFFFFFFFF unknown
  uint8_t BackupBattery[12];     // no backup battery here: zero
  uint32_t BatteryVoltage;       // mV
  int32_t BatteryCurrent;        // mA, negative while discharging
  int32_t BatteryAverageCurrent;
  uint32_t BatteryAverageInterval;
  uint32_t BatterymAHourConsumed;
  uint32_t BatteryTemperature;  // tenths of a degree Celsius, as a signed value (below zero in the cold)
  uint32_t BackupBatteryVoltage;
  uint8_t BatteryChemistry;
  uint8_t Reserved2[3];
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == 56, "the power status record is 56 bytes");
// Fills the record (`length` must be its size; `update` asks for fresh readings, which these always
// are). The bytes written, 0 on failure.
PLATFORM_API uint32_t GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, uint32_t length, bool update);

// The host folder looked in for a battery (/sys/class/power_supply unless changed; tests give a
// folder of their own, or an empty one for the simulated battery). Empty puts the default back.
PLATFORM_API void SetPowerSupplyFolder(const std::string& hostFolder);

}  // namespace platform::devices
