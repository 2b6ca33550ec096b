// display.cpp - the display's orientation, kept in the registry and shared by every process.
#include "platform/display.h"

#include <mutex>
#include <optional>

#include "platform/registry.h"

namespace platform::display {
namespace {

constexpr char16_t kRotationKey[] = u"System\\GDI\\Rotation";
constexpr char16_t kOrientationValue[] = u"Orientation";
constexpr char16_t kRotatableValue[] = u"Rotatable";

bool IsOrientation(uint32_t value) {
  return value == DMDO_0 || value == DMDO_90 || value == DMDO_180 || value == DMDO_270;
}

// The stored orientation; upright when none is stored, nothing when what is stored is not one.
std::optional<uint32_t> StoredOrientation() {
  uint32_t type = registry::kNone, value = 0, size = sizeof value;
  registry::Key key = nullptr;
  if (registry::OpenKey(registry::kLocalMachine, kRotationKey, &key) != registry::kSuccess) return DMDO_0;
  const long result = registry::QueryValue(key, kOrientationValue, &type, &value, &size);
  registry::CloseKey(key);
  if (result == registry::kFileNotFound) return DMDO_0;
  if (result != registry::kSuccess || type != registry::kDword || size != sizeof value || !IsOrientation(value))
    return std::nullopt;
  return value;
}

bool Rotatable() { return registry::ReadDword(registry::kLocalMachine, kRotationKey, kRotatableValue).value_or(1) != 0; }

}  // namespace

long ChangeDisplaySettingsEx(const char16_t* deviceName, DEVMODE* mode, window::Handle, uint32_t flags, void*) {
  if (!mode || mode->dmSize != sizeof(DEVMODE) || deviceName) return DISP_CHANGE_BADPARAM;
  if (flags & ~(CDS_TEST | CDS_RESET)) return DISP_CHANGE_BADFLAGS;
  if (!(mode->dmFields & DM_DISPLAYORIENTATION)) return DISP_CHANGE_SUCCESSFUL;
  if (flags & CDS_TEST) {
    const auto orientation = StoredOrientation();
    if (!orientation) return DISP_CHANGE_FAILED;
    mode->dmDisplayOrientation = *orientation;
    return DISP_CHANGE_SUCCESSFUL;
  }
  const uint32_t wanted = mode->dmDisplayOrientation;
  if (!IsOrientation(wanted)) return DISP_CHANGE_BADMODE;
  if (wanted != DMDO_0 && !Rotatable()) return DISP_CHANGE_FAILED;
  return registry::WriteDword(registry::kLocalMachine, kRotationKey, kOrientationValue, wanted) == registry::kSuccess
             ? DISP_CHANGE_SUCCESSFUL
             : DISP_CHANGE_FAILED;
}

// The screen metrics ask for it every frame: it is read from the registry again only once the
// registry changed.
uint32_t CurrentOrientation() {
  static std::mutex lock;
  static uint64_t readAt = 0;  // the registry's generation it was read at; none is 0
  static uint32_t orientation = DMDO_0;
  const uint64_t generation = registry::Generation();
  std::lock_guard<std::mutex> guard(lock);
  if (generation != readAt) {
    orientation = StoredOrientation().value_or(DMDO_0);
    readAt = generation;
  }
  return orientation;
}

bool IsSideways(uint32_t orientation) { return orientation == DMDO_90 || orientation == DMDO_270; }

uint32_t WatchOrientation(std::function<void()> callback) {
  return registry::Watch(registry::kLocalMachine, kRotationKey, std::u16string(kOrientationValue), std::move(callback));
}

void UnwatchOrientation(uint32_t id) { registry::Unwatch(id); }

}  // namespace platform::display
