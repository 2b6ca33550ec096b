// LuaChunkCache.cpp - the script-file cache: lookups by path, insertion with the size limit.
#include "LuaChunkCache.h"

// Keeps file bytes in a list in insertion order, with a map from key to list node; list, map and
// byte total must change together.
LuaChunkCache& LuaChunkCache::Instance() {
  static LuaChunkCache cache;
  return cache;
}

const std::vector<uint8_t>* LuaChunkCache::Find(const std::u16string& key, uint32_t now) {
  const auto found = m_index.find(key);
  if (found == m_index.end()) return nullptr;
  found->second->lastUse = now;
  return &found->second->bytes;
}

const std::vector<uint8_t>& LuaChunkCache::Add(const std::u16string& key, std::vector<uint8_t> bytes, uint32_t now) {
  m_total += bytes.size();
  m_entries.push_back(Entry{key, now, std::move(bytes)});
  const auto added = std::prev(m_entries.end());
  m_index.emplace(key, added);

  // The size test spares the entry just added, so the returned reference holds even for a file
  // larger than kLimit. Age here means insertion: lastUse plays no part.
  for (int removed = 0; removed < kMaxEvictions && m_entries.size() >= 2 && m_total > kLimit; ++removed) {
    m_total -= m_entries.front().bytes.size();
    m_index.erase(m_entries.front().key);
    m_entries.pop_front();
  }
  return added->bytes;
}

void LuaChunkCache::Clear() {
  m_entries.clear();
  m_index.clear();
  m_total = 0;
}
