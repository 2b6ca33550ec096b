// cache_index_fuzz.cpp - libFuzzer target: the thumbnail cache's index as another process may have
// left it. The input patches a valid index holding a few entries (each patch: a 32-bit offset, a
// length byte, then that many bytes); the tables are checked as the cache checks them on opening,
// rebuilt when they fail, and then used: every operation must stay within the index.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FileCacheManager.h"

namespace {

using namespace cacheindex;

const char16_t* const kKeys[] = {u"00000001000000020000000300000004", u"0000000A0000000B0000000C0000000D",
                                 u"FFFFFFFF00000000FFFFFFFF00000000"};

std::vector<uint8_t> ValidIndex() {
  std::vector<uint8_t> index(kIndexSize);
  FileCacheManager tables(index.data(), Time{2024, 1, 1, 1, 0, 0, 0, 0});
  tables.Reset();
  uint32_t slot = 0;
  for (const char16_t* key : kKeys) tables.Add(key, 1000, &slot);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> valid = ValidIndex();
  std::vector<uint8_t> index(valid);
  for (size_t at = 0; at + 5 <= size;) {
    uint32_t offset;
    std::memcpy(&offset, data + at, 4);
    const size_t length = data[at + 4];
    at += 5;
    const size_t count = std::min(length, size - at);
    offset %= kIndexSize;
    std::memcpy(index.data() + offset, data + at, std::min(count, kIndexSize - offset));
    at += count;
  }
  FileCacheManager tables(index.data(), Time{2024, 1, 2, 1, 0, 0, 0, 0});
  if (!tables.Valid()) tables.Reset();
  uint32_t slot = 0;
  for (const char16_t* key : kKeys) {
    if (tables.GetCacheSizeAndIndex(key, &slot) && slot >= kMaxFileCount) __builtin_trap();
    uint32_t version = 0;
    tables.GetVersion(key, &version);
    tables.CheckVersion(key, version);
    tables.Modify(key);
  }
  if (tables.Add(u"1234567890ABCDEF1234567890ABCDEF", 2000, &slot) && slot >= kMaxFileCount) __builtin_trap();
  uint32_t written = 0;
  tables.WriteVersion(u"1234567890ABCDEF1234567890ABCDEF", 0, &written);
  if (!tables.Valid()) __builtin_trap();
  return 0;
}
