// CacheFiles.cpp - the cache's files for the tests.
#include "CacheFiles.h"

#include <fstream>
#include <iterator>

#include "CountedAlloc.h"
#include "ShareImageCacher.h"
#include "platform/files.h"

namespace albumtest {

// Drives the thumbnail cache through its own calls, then reads the index from disk. Store and
// Fetch pass the same 2 and 1 along with the path, so one finds what the other stored.
std::unique_ptr<FileCache> OpenCache() {
  platform::files::CreateDirectories(ShareImageCacher::kCacheFolder);
  auto cache = std::make_unique<FileCache>();
  if (!cache->Open(kContentPath, kIndexPath, kSentinelPath, cacheindex::kMaxFileCount, cacheindex::kSlotSize)) {
    return nullptr;
  }
  return cache;
}

std::vector<uint8_t> EntryBytes(uint32_t id, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  // The high bits of the id are mixed in because 256 * 131 has a zero low byte: without them ids 0
  // and 256 would give equal entries.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((id * 131 + i * 7) ^ (id >> 8));
  return bytes;
}

std::vector<uint8_t> Fetch(FileCache& cache, const std::u16string& path) {
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  if (!cache.GetCacheDirect(path, 2, 1, &buffer, &size)) return {};
  std::vector<uint8_t> bytes(buffer, buffer + size);
  // The fetched buffer belongs to the caller, so it is freed once copied.
  CountedFree(buffer);
  return bytes;
}

bool Store(FileCache& cache, const std::u16string& path, const std::vector<uint8_t>& entry) {
  return cache.Push(path, 2, 1, entry.data(), static_cast<uint32_t>(entry.size()));
}

IndexFile::IndexFile(const std::string& hostFolder) {
  std::ifstream in(hostFolder + "/" + kIndexFile, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace albumtest
