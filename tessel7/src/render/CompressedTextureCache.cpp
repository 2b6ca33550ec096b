// CompressedTextureCache.cpp - the in-memory cache of small QTC files.
#include "tessel7/render/CompressedTextureCache.h"

#include <memory>
#include <optional>
#include <vector>

#include "luart/fastheap.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tessel7/render/Qualcomm.h"

namespace tessel7 {

namespace {

// No QTC file the engine loads comes near this (1024 x 1024 texels of 4 bytes with every mipmap
// level is 5.4 MiB); a larger file is refused before it is read.
constexpr uint64_t kMaxFileSize = 64 * 1024 * 1024;

// Made with the library's other statics, so it outlives the library's unload entry.
std::unique_ptr<CompressedTextureCache> g_instance;

}  // namespace

CompressedTextureCache& CompressedTextureCache::Instance() {
  if (!g_instance) g_instance.reset(new CompressedTextureCache());
  return *g_instance;
}

void CompressedTextureCache::Destroy() { g_instance.reset(); }

bool CompressedTextureCache::LoadTexture(const char16_t* path, boost::shared_ptr<TextureResource>& texture,
                                         int& width, int& height, RectF& coordinates) {
  if (path == nullptr) return false;
  const std::u16string key(path);
  auto& byPath = m_entries.get<0>();
  auto found = byPath.find(key);
  if (found != byPath.end()) {
    const bool result = Qualcomm::LoadTexture(found->bytes.get(), found->size, texture, width, height, coordinates);
    byPath.modify(found, [](Entry& entry) { entry.lastUse = platform::TickCount(); });
    auto& byUse = m_entries.get<1>();
    byUse.relocate(byUse.end(), m_entries.project<1>(found));
    return result;
  }

  std::unique_ptr<platform::files::File> file = platform::files::File::OpenToRead(key, kMaxFileSize);
  if (!file) return false;
  const uint64_t size = file->Size();
  if (size == 0) return false;
  std::shared_ptr<uint8_t> bytes(static_cast<uint8_t*>(fast_malloc(size)), [](uint8_t* block) { fast_free(block); });
  if (!bytes) return false;
  uint64_t read = 0;
  while (read < size) {
    uint32_t done = 0;
    if (!file->Read(bytes.get() + read, static_cast<uint32_t>(size - read), &done) || done == 0) break;
    read += done;
  }
  if (read != size) return false;
  const bool result = Qualcomm::LoadTexture(bytes.get(), size, texture, width, height, coordinates);

  if (size <= kMaxCachedFileSize) {
    m_entries.get<1>().push_back(Entry{key, bytes, size, platform::TickCount()});
    m_totalSize += size;
    if (m_totalSize >= kEvictionTotal) {
      auto& byUse = m_entries.get<1>();
      m_totalSize -= byUse.front().size;
      byUse.pop_front();
    }
  }
  return result;
}

}  // namespace tessel7
