// RegistryWatches.cpp - matching changes to watches, and callbacks that Unwatch can wait for.
#include "RegistryWatches.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <thread>

#include "platform/debug.h"
#include "platform/text.h"

namespace platform::registry {

// Shared by the map and by any Fire under way, so it outlives its removal from the map. The key,
// value and callback are set before it is published in the map, and are then read without its
// lock.
struct RegistryWatches::Watch {
  std::u16string key;
  std::optional<std::u16string> value;
  std::function<void()> callback;

  std::mutex lock;  // guards removed and running
  std::condition_variable ended;
  bool removed = false;
  std::vector<std::thread::id> running;  // threads in the callback now

  bool Concerns(const RegistryChange& change) const {
    // An exact comparison: a change in a subkey does not match. No value means any value of the
    // key, whereas an empty name means the default value only.
    return change.key == key && (!value || change.value == *value);
  }
};

uint32_t RegistryWatches::Add(std::u16string key, std::optional<std::u16string> value,
                              std::function<void()> callback) {
  auto watch = std::make_shared<Watch>();
  watch->key = std::move(key);
  watch->value = std::move(value);
  watch->callback = std::move(callback);
  std::lock_guard<std::mutex> guard(m_lock);
  while (m_next == 0 || m_watches.count(m_next)) ++m_next;
  // After 4294967295 the counter wraps to 0, which the loop above skips along with ids still in
  // use.
  const uint32_t id = m_next++;
  m_watches.emplace(id, std::move(watch));
  return id;
}

void RegistryWatches::Remove(uint32_t id) {
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_watches.find(id);
    if (it == m_watches.end()) return;
    // Keeps the watch alive past the erase, so that the wait below can run without m_lock and
    // callbacks can still add or remove watches.
    watch = std::move(it->second);
    m_watches.erase(it);
  }
  std::unique_lock<std::mutex> guard(watch->lock);
  // Call tests this under the same lock before it enters itself in `running`, so a callback either
  // is seen by the wait or does not start.
  watch->removed = true;
  // A callback that removes its own watch is not waited for.
  const auto self = std::this_thread::get_id();
  watch->ended.wait(guard, [&] {
    return std::all_of(watch->running.begin(), watch->running.end(), [&](std::thread::id t) { return t == self; });
  });
}

void RegistryWatches::Fire(const std::vector<RegistryChange>& changes) {
  if (changes.empty()) return;
  // Collects the watches under the lock and calls them after it is released.
  std::vector<std::shared_ptr<Watch>> due;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& entry : m_watches) {
      const Watch& watch = *entry.second;
      if (std::any_of(changes.begin(), changes.end(), [&](const RegistryChange& c) { return watch.Concerns(c); }))
        due.push_back(entry.second);
    }
  }
  for (const auto& watch : due) Call(*watch);
}

void RegistryWatches::Call(Watch& watch) {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> guard(watch.lock);
    // The watch may have been removed since Fire collected it.
    if (watch.removed) return;
    watch.running.push_back(self);
  }
  // An exception stops here, so that the thread is still taken out of `running` and the remaining
  // watches are called.
  try {
    watch.callback();
  } catch (const std::exception& e) {
    DebugOutput(u"registry: a watch callback failed: " + Utf8ToUtf16(e.what()) + u"\n");
  } catch (...) {
    DebugOutput(u"registry: a watch callback failed\n");
  }
  {
    std::lock_guard<std::mutex> guard(watch.lock);
    // Erases one entry only: a thread that is in the callback twice, one call nested in the other,
    // stays listed for the outer call.
    watch.running.erase(std::find(watch.running.begin(), watch.running.end(), self));
  }
  watch.ended.notify_all();
}

}  // namespace platform::registry
