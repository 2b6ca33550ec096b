// TextCache.h - the pixels of rendered texts, kept so that a text node can make its texture again
// without drawing its text anew (after the texture was released while the node was hidden).
// Process-wide, made on first use; at most 16 MiB of pixel data, the items used least recently
// (found or added, counted in whole seconds) dropped first. An item's key is the text that lists
// everything deciding the image (TextCacheKey::Make): its name hash picks the bucket, the whole
// text decides, so two texts never share an item. A key whose hash is 0 is not used.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Size.h"
#include "tessel7/foundation/Vector3.h"

namespace tessel7 {

// What decides a text node's image: its properties, then what it derives from them for drawing.
struct TextCacheKeyValues {
  const char16_t* fontPath = nullptr;
  const char16_t* fontName = nullptr;
  int fontSize = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
  int textureWidth = 0, textureHeight = 0;
  unsigned drawFlags = 0;
  Vector3 position, rotation, scale, center;
  bool positionCentering = false;
  const char16_t* text = nullptr;  // after localisation
  Size size;
  bool invertTextMask = false;
  int drawnFontSize = 0;          // the size the font was made at (eastern systems enlarge some)
  bool eastAsianBreaks = false;   // laid out with the breaking rules of Chinese, Japanese and Korean
};

class TESSEL7_API TextCacheKey {
 public:
  // The values, comma-separated (each vector component too) in the order of the fields above.
  static TextCacheKey Make(const TextCacheKeyValues& values);
  explicit TextCacheKey(std::u16string text);

  const std::u16string& Text() const { return m_text; }
  uint32_t Hash() const { return m_hash; }
  bool operator==(const TextCacheKey& other) const { return m_hash == other.m_hash && m_text == other.m_text; }

 private:
  std::u16string m_text;
  uint32_t m_hash;
};

class TESSEL7_API TextCache {
 public:
  static constexpr uint32_t kMaxCachedSize = 0x1000000;

  static TextCache& Instance();
  // Empties the cache and frees it; a later Instance makes a new one (engine stop).
  static void Destroy();

  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // On a hit, makes the item the most recently used and gives its data, valid until the item is
  // replaced or removed, and their length in bytes.
  bool Find(const TextCacheKey& key, const uint8_t*& data, int32_t& length);
  // A new item holding a copy of the data (the key must not be present), after dropping the oldest
  // items as needed. False when the data alone exceed the limit (the cache is then empty).
  // Throws std::invalid_argument for null data or a length below 1.
  bool Add(const TextCacheKey& key, const void* pData, int32_t nDataLength);
  // Gives a present item a copy of new data, dropping the oldest other items as needed. False when
  // the key is absent or the data alone exceed the limit (the cache is then empty).
  bool Replace(const TextCacheKey& key, const void* pData, int32_t nDataLength);
  void Clear();

  bool InternalExistElement(const TextCacheKey& key) const;
  uint32_t GetCachedSize() const { return m_nCachedSize; }

 private:
  struct Item {
    TextCacheKey key;
    int64_t accessTime;  // whole seconds of the platform clock
    std::shared_ptr<uint8_t[]> data;
    int32_t m_nDataLength;
  };
  struct IndexAccessTimeTag {};
  struct KeyHash {
    size_t operator()(const TextCacheKey& key) const { return key.Hash(); }
  };
  using Items = boost::multi_index_container<
      Item, boost::multi_index::indexed_by<
                boost::multi_index::hashed_unique<boost::multi_index::member<Item, TextCacheKey, &Item::key>, KeyHash>,
                boost::multi_index::ordered_non_unique<boost::multi_index::tag<IndexAccessTimeTag>,
                                                       boost::multi_index::member<Item, int64_t, &Item::accessTime>>>>;

  TextCache() = default;
  // Drops the least recently used item; false when there is none.
  bool RemoveOldest();

  Items m_TextCacheItems;
  uint32_t m_nCachedSize = 0;
};

}  // namespace tessel7
