// LruMap.h - a map that keeps its most recently used entries: once it holds more than its limit,
// each store drops the entry used least recently. Lookups by the whole key (the hash only picks the
// bucket). For the process-wide caches of the text node.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace tessel7 {

template <class Key, class Value, class Hash>
class LruMap {
 public:
  explicit LruMap(size_t limit) : m_limit(limit) {}

  // The entry of the key, now the most recently used; null when there is none.
  Value* Find(const Key& key) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) return nullptr;
    found->second.lastUse = ++m_uses;
    return &found->second.value;
  }
  void Store(Key key, Value value) {
    m_entries[std::move(key)] = Entry{++m_uses, std::move(value)};
    if (m_entries.size() <= m_limit) return;
    m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    }));
  }
  size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    uint64_t lastUse = 0;
    Value value;
  };
  std::unordered_map<Key, Entry, Hash> m_entries;
  size_t m_limit;
  uint64_t m_uses = 0;
};

}  // namespace tessel7
