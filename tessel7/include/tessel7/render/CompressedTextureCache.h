// CompressedTextureCache.h - small QTC texture files kept in memory, so that loading the texture of
// such a file again reads no file. Files of at most 15,360 bytes are kept; when the cached bytes
// reach 2 MiB the least recently used file leaves. Entries are found by the path exactly as the
// caller passes it: its name hash picks the bucket, the whole path decides, so two paths never
// share an entry. Process-wide, made on first use; UI thread only (the uploads are GL work).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/render/TextureResource.h"

namespace tessel7 {

class TESSEL7_API CompressedTextureCache {
 public:
  static constexpr size_t kMaxCachedFileSize = 15360;
  static constexpr size_t kEvictionTotal = 0x200000;

  static CompressedTextureCache& Instance();
  // Frees every entry; a later Instance makes a new, empty cache (engine stop).
  static void Destroy();

  // Uploads the QTC file at the path (Qualcomm::LoadTexture), from memory when it is cached, and
  // caches it when it is small. False for a null path, a file that can't be read, or a failed upload.
  bool LoadTexture(const char16_t* path, boost::shared_ptr<TextureResource>& texture, int& width, int& height,
                   RectF& coordinates);

  size_t TotalSize() const { return m_totalSize; }

 private:
  struct Entry {
    std::u16string path;
    std::shared_ptr<uint8_t> bytes;  // fast heap
    size_t size;
    uint32_t lastUse;  // tick count
  };
  struct PathHash {
    size_t operator()(const std::u16string& path) const { return NameHash(path); }
  };
  // Found by path; kept in order of use, the least recently used first.
  using Entries = boost::multi_index_container<
      Entry, boost::multi_index::indexed_by<
                 boost::multi_index::hashed_unique<boost::multi_index::member<Entry, std::u16string, &Entry::path>,
                                                   PathHash>,
                 boost::multi_index::sequenced<>>>;

  CompressedTextureCache() = default;

  Entries m_entries;
  size_t m_totalSize = 0;
};

}  // namespace tessel7
