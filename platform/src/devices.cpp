// devices.cpp - the device drivers: "LED1:" records the screen-off requests it accepts.
#include "platform/devices.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/text.h"

namespace platform::devices {

struct DeviceRecord {
  std::u16string name;
};

namespace {

constexpr std::u16string_view kLed = u"LED1:";

struct Drivers {
  std::mutex lock;
  std::set<std::u16string> absent;  // upper-cased names
  std::vector<ScreenOffRequest> screenOffRequests;
};

Drivers& TheDrivers() {
  static Drivers drivers;
  return drivers;
}

}  // namespace

Handle Open(std::u16string_view name) {
  const std::u16string upper = ToUpper(name);
  if (upper != kLed) return nullptr;
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  if (drivers.absent.count(upper)) return nullptr;
  return new DeviceRecord{upper};
}

bool Control(Handle device, uint32_t code, const void* input, size_t inputSize) {
  if (!device || device->name != kLed || code != kScreenOffControl || !input ||
      inputSize != sizeof(ScreenOffRequest))
    return false;
  ScreenOffRequest request;
  std::memcpy(&request, input, sizeof request);
  Drivers& drivers = TheDrivers();
  std::lock_guard<std::mutex> guard(drivers.lock);
  drivers.screenOffRequests.push_back(request);
  return true;
}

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

}  // namespace platform::devices
