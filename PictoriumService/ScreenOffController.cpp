// ScreenOffController.cpp - the screen-off request to "LED1:".
#include "ScreenOffController.h"

#include <cstdarg>
#include <mutex>

#include "DebLogger.h"
#include "PhotoLog.h"
#include "platform/devices.h"

namespace {

constexpr uint32_t kZone = 113;

void Log(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  ZoneLogV(kZone, format, args);
  va_end(args);
}

bool SendRequest(uint32_t notifyId, uint32_t features) {
  namespace devices = platform::devices;
  devices::Handle led = devices::Open(u"LED1:");
  if (!led) {
    Log(u"Open device handle failed.");
    return false;
  }
  const devices::ScreenOffRequest request{notifyId, (features & 1 ? 0u : 1u) | (features & 2 ? 0u : 2u)};
  const bool sent = devices::Control(led, devices::kScreenOffControl, &request, sizeof request);
  if (!sent)
    Log(u"DeviceIoControl() failed. sdiData.dwNotifyID=%d, sdiData.dwScreenOffDisabledRequest=%d",
        static_cast<int>(request.notifyId), static_cast<int>(request.disabledRequest));
  devices::Close(led);
  return sent;
}

// The zone is registered at the first use with each logger the process installs (the service has
// one; a test may install one after another); without a logger the registration says once that it
// failed.
void RegisterZoneOnce() {
  static std::mutex registering;
  static bool triedWithoutLogger = false;
  std::lock_guard<std::mutex> hold(registering);
  if (ZoneRegistered(kZone) || (!g_DebLogger && triedWithoutLogger)) return;
  triedWithoutLogger = !g_DebLogger;
  RegisterZone(kZone, u"ScreenOffController", u".\\ScreenOffController", 42);
}

}  // namespace

bool SwitchScreenOffFeatures(uint32_t notifyId, uint32_t features) {
  RegisterZoneOnce();
  Log(u"SwitchScreenOffFeatures(%d,0x%x)", static_cast<int>(notifyId), features);
  const bool result = SendRequest(notifyId, features);
  Log(u"SwitchScreenOffFeatures() return %d", result ? 1 : 0);
  return result;
}
