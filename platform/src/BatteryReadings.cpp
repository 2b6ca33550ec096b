// BatteryReadings.cpp - the battery's readings from sysfs power supplies or from the registry.
#include "BatteryReadings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/registry.h"

namespace platform::devices {
namespace {

// The first line of a supply's attribute file; nothing when it is missing.
std::optional<std::string> Attribute(const std::filesystem::path& supply, const char* name) {
  // A supply has files just for the attributes its driver offers, so a missing one is an ordinary
  // answer. An empty file counts as missing too, since getline then reads no character.
  std::ifstream file(supply / name);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

// Keeps a missing attribute apart from one that reads 0, which lets the callers choose between the
// charge and energy files. Text that holds no number becomes 0.
std::optional<int64_t> Reading(const std::filesystem::path& supply, const char* name) {
  const auto text = Attribute(supply, name);
  if (!text) return std::nullopt;
  return std::strtoll(text->c_str(), nullptr, 10);
}

int64_t Number(const std::filesystem::path& supply, const char* name) { return Reading(supply, name).value_or(0); }

// A charge in mAh: the supply's charge_<name> (µAh), else its energy_<name> (µWh) at the voltage.
uint32_t Charge(const std::filesystem::path& supply, const char* name, int64_t microvolts) {
  const std::string which(name);
  if (const auto charge = Reading(supply, ("charge_" + which).c_str()))
    return static_cast<uint32_t>(std::max<int64_t>(*charge, 0) / 1000);
  // µWh over µV gives Ah, and the factor 1000 makes it mAh: 50,000,000 µWh at 11,100,000 µV is
  // 4504 mAh. Without a voltage the result is 0, which avoids a division by zero.
  const int64_t energy = Number(supply, ("energy_" + which).c_str());
  return microvolts > 0 ? static_cast<uint32_t>(std::max<int64_t>(energy, 0) * 1000 / microvolts) : 0;
}

bool Online(const std::filesystem::path& supply) { return Number(supply, "online") != 0; }

// The host's battery, when one of the supplies is a battery that is present.
std::optional<BatteryReadings> HostBattery(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> supplies;
  // A folder that can't be opened sets the error instead of throwing and yields no entries, so no
  // battery is found and Read turns to the simulated one.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) supplies.push_back(entry.path());
  // Directory order is unspecified; sorting settles which battery wins when there are several,
  // BAT0 before BAT1.
  std::sort(supplies.begin(), supplies.end());
  std::optional<std::filesystem::path> battery;
  uint32_t charger = 0;
  // A battery without a "present" file counts as present. Mains overwrites USB but USB doesn't
  // overwrite Mains, so AC wins whichever of the two is visited first.
  for (const auto& supply : supplies) {
    const std::string type = Attribute(supply, "type").value_or("");
    if (type == "Battery" && !battery && Attribute(supply, "present").value_or("1") != "0")
      battery = supply;
    else if (type == "Mains" && Online(supply))
      charger = kChargerAc;
    else if (type.rfind("USB", 0) == 0 && Online(supply) && charger != kChargerAc)
      charger = kChargerUsb;
  }
  if (!battery) return std::nullopt;
  BatteryReadings r;
  r.percent = static_cast<uint32_t>(std::clamp<int64_t>(Number(*battery, "capacity"), 0, 100));
  const int64_t microvolts = std::max<int64_t>(Number(*battery, "voltage_now"), 0);
  r.voltage = static_cast<uint32_t>(microvolts / 1000);
  // mA: current_now (µA), else power_now (µW) at the voltage.
  const auto microamps = Reading(*battery, "current_now");
  // µW over µV is A, times 1000 is mA: 10,000,000 µW at 12,000,000 µV gives 833. The driver's own
  // sign is dropped here; the status sets it below.
  const int64_t current = microamps ? std::llabs(*microamps) / 1000
                          : microvolts > 0 ? std::llabs(Number(*battery, "power_now")) * 1000 / microvolts
                                           : 0;
  r.current = static_cast<int32_t>(Attribute(*battery, "status").value_or("") == "Discharging" ? -current : current);
  r.temperature = static_cast<int32_t>(std::clamp<int64_t>(Number(*battery, "temp"), INT32_MIN, INT32_MAX));
  BatteryInformation& info = r.record;
  info.dwBattWeightPercentage = info.dwKADC = info.dwRARC = r.percent;
  info.dwACR = Charge(*battery, "now", microvolts);
  info.dwFL = Charge(*battery, "full", microvolts);
  info.dwCycle = static_cast<uint32_t>(std::max<int64_t>(Number(*battery, "cycle_count"), 0));
  info.dwChargerStatus = charger;
  return r;
}

// The simulated battery: each reading a DWORD of the registry, or its default.
BatteryReadings SimulatedBattery() {
  BatteryReadings r;
  BatteryInformation& info = r.record;
  struct Row {
    const char16_t* name;
    // Points into r, so the loop below fills r in place, and r has to stay where it is until then.
    uint32_t* field;
    uint32_t fallback;
  };
  const Row rows[] = {
      {u"BatteryLifePercent", &r.percent, 100},
      {u"BatteryVoltage", &r.voltage, 4100},
      {u"BatteryCurrent", reinterpret_cast<uint32_t*>(&r.current), 0},
      {u"BatteryTemperature", reinterpret_cast<uint32_t*>(&r.temperature), 250},
      {u"dwBattWeightPercentage", &info.dwBattWeightPercentage, 100},
      {u"dwKADC", &info.dwKADC, 100},
      {u"dwACR", &info.dwACR, 0},
      {u"dwRARC", &info.dwRARC, 100},
      {u"dwBattResistor", &info.dwBattResistor, 0},
      {u"dwPd_M", &info.dwPd_M, 0},
      {u"ChargerStatus", &info.dwChargerStatus, kChargerAc},
      {u"dwFL", &info.dwFL, 0},
      {u"dwFstDischgPcent", &info.dwFstDischgPcent, 0},
      {u"dwFstDischgACR", &info.dwFstDischgACR, 0},
      {u"dwCycle", &info.dwCycle, 0},
  };
  // The fallback covers a value that ReadDword doesn't return; a stored 0 is kept. The signed
  // fields take the DWORD's bits as they are: 0xFFFFFFCE in BatteryTemperature reads as -50, which
  // is -5.0 degrees.
  for (const Row& row : rows)
    *row.field = registry::ReadDword(registry::kLocalMachine, u"Drivers\\Battery\\Simulated", row.name).value_or(row.fallback);
  return r;
}

}  // namespace

BatteryReadings BatteryReadings::Read(const std::string& powerSupplyFolder) {
  if (auto host = HostBattery(powerSupplyFolder)) return *host;
  return SimulatedBattery();
}

}  // namespace platform::devices
