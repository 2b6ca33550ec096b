// BatteryReadings.h - one reading of the battery, from the host's power supplies when it has a
// battery, else from the simulated battery in the registry (see devices.h). A host battery reports
// charge (current_now, charge_*) or energy (power_now, energy_*): energy is turned into charge at
// the battery's voltage.
#pragma once

#include <cstdint>
#include <string>

#include "platform/devices.h"

namespace platform::devices {

struct BatteryReadings {
  BatteryInformation record{};  // the driver's record; the charger in record.dwChargerStatus
  uint32_t percent = 0;
  uint32_t voltage = 0;      // mV
  int32_t current = 0;       // mA, negative while discharging
  int32_t temperature = 0;   // tenths of a degree Celsius, below zero in the cold

  // Reads the battery under `powerSupplyFolder`, else the simulated one.
  static BatteryReadings Read(const std::string& powerSupplyFolder);
};

}  // namespace platform::devices
