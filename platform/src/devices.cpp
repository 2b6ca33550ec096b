// devices.cpp - the device drivers: "LED1:" records the screen-off requests it accepts, "BAT1:"
// answers with the battery's record; the power status from the same battery.
#include "platform/devices.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "BatteryReadings.h"
#include "platform/text.h"

namespace platform::devices {

// Stands in for two device drivers behind an open, control and close interface. Open makes a
// record that holds the upper-cased name, Control picks the driver by that name, and Close deletes
// the record. The drivers' shared state lives in one Drivers object under its lock. Battery
// requests and the power status both go through ReadBattery, so they draw on the same source.
struct DeviceRecord {
  std::u16string name;
};

namespace {

constexpr std::u16string_view kLed = u"LED1:";
constexpr std::u16string_view kBattery = u"BAT1:";
constexpr char kPowerSupplies[] = "/sys/class/power_supply";

struct Drivers {
  std::mutex lock;
  std::set<std::u16string> absent;  // upper-cased names
  std::vector<ScreenOffRequest> screenOffRequests;
  std::string powerSupplyFolder = kPowerSupplies;
};

Drivers& TheDrivers() {
  static Drivers drivers;
  return drivers;
}

BatteryReadings ReadBattery() {
  Drivers& drivers = TheDrivers();
  // Only the folder's name is copied under the lock; the readings are taken after it is released,
  // so a slow read does not hold up the other drivers.
  std::unique_lock<std::mutex> guard(drivers.lock);
  const std::string folder = drivers.powerSupplyFolder;
  guard.unlock();
  return BatteryReadings::Read(folder);
}

bool LedControl(uint32_t code, const void* input, size_t inputSize) {
  // The size must match exactly, since the bytes are copied over a whole ScreenOffRequest. A
  // refused request is not recorded.
  if (code != kScreenOffControl || !input || inputSize != sizeof(ScreenOffRequest)) return false;
  ScreenOffRequest request;
  std::memcpy(&request, input, sizeof request);
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  drivers.screenOffRequests.push_back(request);
  return true;
}

bool BatteryControl(uint32_t code, size_t inputSize, void* output, size_t outputSize, size_t* returned) {
  // The output buffer may be larger than the record; only the record's bytes are written, and
  // `returned` gives their number.
  if (code != kBatteryGetInformation || inputSize != 0 || !output || outputSize < sizeof(BatteryInformation))
    return false;
  const BatteryInformation record = ReadBattery().record;
  std::memcpy(output, &record, sizeof record);
  if (returned) *returned = sizeof record;
  return true;
}

}  // namespace

Handle Open(std::u16string_view name) {
  const std::u16string upper = ToUpper(name);
  if (upper != kLed && upper != kBattery) return nullptr;
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  // Presence is checked only here, so a device that is already open goes on answering after its
  // driver is marked absent.
  if (drivers.absent.count(upper)) return nullptr;
  return new DeviceRecord{upper};
}

bool Control(Handle device, uint32_t code, const void* input, size_t inputSize, void* output, size_t outputSize,
             size_t* returned) {
  // Cleared first, so a failed call and the LED driver, which writes no output, both report 0
  // bytes.
  if (returned) *returned = 0;
  if (!device) return false;
  if (device->name == kLed) return LedControl(code, input, inputSize);
  // Open makes records for two names only, so what is not the LED is the battery.
  return BatteryControl(code, inputSize, output, outputSize, returned);
}

// The handle is the record itself and must not be used again after this.
bool Close(Handle device) {
  if (!device) return false;
  delete device;
  return true;
}

std::vector<ScreenOffRequest> ScreenOffRequests() {
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  return drivers.screenOffRequests;
}

void ClearScreenOffRequests() {
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  drivers.screenOffRequests.clear();
}

void SetDriverPresent(std::u16string_view name, bool present) {
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  if (present)
    drivers.absent.erase(ToUpper(name));
  else
    drivers.absent.insert(ToUpper(name));
}

uint32_t GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, uint32_t length, bool) {
  if (!status || length != sizeof(SYSTEM_POWER_STATUS_EX2)) return 0;
  const BatteryReadings battery = ReadBattery();
  SYSTEM_POWER_STATUS_EX2 s{};
  const uint32_t charger = battery.record.dwChargerStatus;
  const bool charging = charger == kChargerAc || charger == kChargerUsb;
  s.ACLineStatus = charging ? 1 : 0;
  s.BatteryLifePercent = static_cast<uint8_t>(battery.percent > 100 ? 100 : battery.percent);
  // The charge picks one of three values: 34 and up gives 1, 6 to 33 gives 2, 5 and below gives 4.
  // A charger with current flowing in adds 8, so 80 percent while charging gives 9.
  s.BatteryFlag = static_cast<uint8_t>((s.BatteryLifePercent > 33 ? 1 : s.BatteryLifePercent > 5 ? 2 : 4) |
                                       (charging && battery.current > 0 ? 8 : 0));
  s.BatteryLifeTime = s.BatteryFullLifeTime = 0xFFFFFFFF;
  s.BatteryVoltage = battery.voltage;
  s.BatteryCurrent = s.BatteryAverageCurrent = battery.current;
  s.BatteryTemperature = static_cast<uint32_t>(battery.temperature);
  *status = s;
  return sizeof s;
}

void SetPowerSupplyFolder(const std::string& hostFolder) {
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  // An empty name puts the system's own folder back.
  drivers.powerSupplyFolder = hostFolder.empty() ? kPowerSupplies : hostFolder;
}

}  // namespace platform::devices
