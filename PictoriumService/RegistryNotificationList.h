// RegistryNotificationList.h - the registry values whose changes the album hears of.
// Each notification calls RegistryNotifyThunk on the registry's notification thread (or on the
// thread that made the change), which hands the value's new data to the target. Once RemoveAll has
// returned, no callback of the removed notifications runs any more.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/registry.h"

// What a notification reports to.
class RegistryChangeTarget {
 public:
  // The value's data after the change (null and 0 when it was deleted).
  virtual void OnRegistryChanged(uint32_t handle, const void* data, uint32_t size) = 0;

 protected:
  ~RegistryChangeTarget() = default;
};

class RegistryNotificationList {
 public:
  RegistryNotificationList() = default;
  ~RegistryNotificationList();
  RegistryNotificationList(const RegistryNotificationList&) = delete;
  RegistryNotificationList& operator=(const RegistryNotificationList&) = delete;

  // Watches the value `valueName` of root\subkey for `target`; the notification's handle, kept in
  // the list, or 0 when the registry refused it (then nothing is kept).
  uint32_t Add(platform::registry::Key root, const char16_t* subkey, const char16_t* valueName,
               RegistryChangeTarget* target);
  // Ends every notification of the list and empties it.
  void RemoveAll();
  size_t Count() const { return m_handles.size(); }

 private:
  std::vector<uint32_t> m_handles;
};

// The notification's callback: reads the value of `root\subkey` `valueName` and gives it to the
// target (the user data).
void RegistryNotifyThunk(uint32_t handle, void* userData, const void* data, uint32_t size);
