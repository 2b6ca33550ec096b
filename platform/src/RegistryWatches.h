// RegistryWatches.h - the registry's change watches and the calling of their callbacks.
// A watch names a key (by its lower-cased id) and, optionally, one value of it. Callbacks run
// without any lock of the registry held, so they may use the registry, Watch and Unwatch. Remove
// returns only when no callback of the watch is running on another thread, and none starts later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RegistryTree.h"

namespace platform::registry {

class RegistryWatches {
 public:
  // Returns the new watch's id (never 0).
  uint32_t Add(std::u16string key, std::optional<std::u16string> value, std::function<void()> callback);
  void Remove(uint32_t id);
  // Calls, once each, the callbacks of the watches that any of the changes concerns.
  void Fire(const std::vector<RegistryChange>& changes);

 private:
  struct Watch;
  static void Call(Watch& watch);

  std::mutex m_lock;  // guards m_watches and m_next
  std::map<uint32_t, std::shared_ptr<Watch>> m_watches;
  uint32_t m_next = 1;
};

}  // namespace platform::registry
