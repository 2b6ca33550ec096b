// CacheFiles.h - the thumbnail cache's files in a test's device root: their device and host paths,
// opening a FileCache on them, entries made by hand, and the index file read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CacheIndex.h"
#include "FileCache.h"

namespace albumtest {

constexpr const char16_t* kContentPath = u"\\Application Data\\Quenro\\Quenro Album\\Cache\\PG_IC_C";
constexpr const char16_t* kIndexPath = u"\\Application Data\\Quenro\\Quenro Album\\Cache\\PG_IC_R";
constexpr const char16_t* kSentinelPath = u"\\Application Data\\Quenro\\Quenro Album\\Cache\\PG_IC_L";
// The same files relative to the device root's host folder.
constexpr const char* kIndexFile = "Application Data/Quenro/Quenro Album/Cache/PG_IC_R";
constexpr const char* kContentFile = "Application Data/Quenro/Quenro Album/Cache/PG_IC_C";
constexpr const char* kSentinelFile = "Application Data/Quenro/Quenro Album/Cache/PG_IC_L";

// A FileCache opened on the three files (the folder made first); null when Open fails.
std::unique_ptr<FileCache> OpenCache();

// `size` bytes that tell `id` apart from any other.
std::vector<uint8_t> EntryBytes(uint32_t id, uint32_t size);
// Fetches the entry of the path (file time 1, 2) into a new buffer; empty when the fetch fails.
std::vector<uint8_t> Fetch(FileCache& cache, const std::u16string& path);
bool Store(FileCache& cache, const std::u16string& path, const std::vector<uint8_t>& entry);

// The index file's header and records, as the file holds them now.
struct IndexFile {
  std::vector<uint8_t> bytes;
  explicit IndexFile(const std::string& hostFolder);
  const cacheindex::Header& Header() const { return *reinterpret_cast<const cacheindex::Header*>(bytes.data()); }
  const cacheindex::TimeRecord& Time(int i) const {
    return reinterpret_cast<const cacheindex::TimeRecord*>(bytes.data() + cacheindex::kTimeTableOffset)[i];
  }
};

}  // namespace albumtest
