// RegistryNotificationList.cpp - registry notifications over the platform's watches.
#include "RegistryNotificationList.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace {

namespace registry = platform::registry;

// The value's current data, empty when it is missing.
std::vector<uint8_t> ReadValueData(registry::Key root, const std::u16string& subkey, const std::u16string& name) {
  registry::Key key = nullptr;
  std::vector<uint8_t> data;
  if (registry::OpenKey(root, subkey, &key) != 0) return data;
  uint32_t type = 0, size = 0;
  // The first query passes no buffer and learns just the size; a missing or zero-length value
  // skips the read.
  if (registry::QueryValue(key, name, &type, nullptr, &size) == 0 && size) {
    data.resize(size);
    if (registry::QueryValue(key, name, &type, data.data(), &size) != 0) data.clear();
    // The value can shrink between the two queries: 8 bytes announced and 4 read leaves 4. After a
    // failed read the vector is already empty, and the minimum keeps it so.
    data.resize(std::min<size_t>(data.size(), size));
  }
  registry::CloseKey(key);
  return data;
}

}  // namespace

RegistryNotificationList::~RegistryNotificationList() { RemoveAll(); }

uint32_t RegistryNotificationList::Add(registry::Key root, const char16_t* subkey, const char16_t* valueName,
                                       RegistryChangeTarget* target) {
  if (!subkey || !valueName || !target) return 0;
  // The handle is known only once the watch exists; the callback reads it from here.
  auto handle = std::make_shared<std::atomic<uint32_t>>(0);
  const std::u16string path(subkey), name(valueName);
  // The callback owns copies of the path, the name and the shared handle, so it can outlive this
  // call. The target is a bare pointer and must live until RemoveAll has ended the watch.
  const uint32_t id = registry::Watch(root, path, name, [=] {
    const std::vector<uint8_t> data = ReadValueData(root, path, name);
    // A deleted value, an empty one and a failed read all reach the target as null and 0.
    RegistryNotifyThunk(handle->load(), target, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
  });
  // Until this store, a callback would report handle 0.
  handle->store(id);
  if (id) m_handles.push_back(id);
  return id;
}

void RegistryNotificationList::RemoveAll() {
  for (uint32_t handle : m_handles) registry::Unwatch(handle);
  m_handles.clear();
}

void RegistryNotifyThunk(uint32_t handle, void* userData, const void* data, uint32_t size) {
  // The cast is valid because Add passes a RegistryChangeTarget pointer; a pointer to a derived
  // class turned straight into void could have a different address.
  static_cast<RegistryChangeTarget*>(userData)->OnRegistryChanged(handle, data, size);
}
