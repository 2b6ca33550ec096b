// LuaChunkCache.h - the bytes of the script files loaded so far, by upper-cased path.
// The name hash of the path picks the bucket and the path itself decides, so two paths never share
// an entry. Entries stay in insertion order; adding one drops the oldest (up to kMaxEvictions of
// them) while two or more are cached and the total passes kLimit. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel7/foundation/NameHash.h"

class LuaChunkCache {
 public:
  static constexpr size_t kLimit = 0x180000;
  static constexpr int kMaxEvictions = 10;

  struct Entry {
    std::u16string key;
    uint32_t lastUse;
    std::vector<uint8_t> bytes;
  };

  // The process's cache.
  static LuaChunkCache& Instance();

  // The cached bytes of the key (its last use set to `now`), or null.
  const std::vector<uint8_t>* Find(const std::u16string& key, uint32_t now);
  // Caches the bytes of a key not cached yet and returns the kept copy.
  const std::vector<uint8_t>& Add(const std::u16string& key, std::vector<uint8_t> bytes, uint32_t now);

  size_t Count() const { return m_entries.size(); }
  void Clear();

 private:
  struct KeyHash {
    size_t operator()(const std::u16string& key) const { return NameHash(key); }
  };

  std::list<Entry> m_entries;
  std::unordered_map<std::u16string, std::list<Entry>::iterator, KeyHash> m_index;
  size_t m_total = 0;
};
