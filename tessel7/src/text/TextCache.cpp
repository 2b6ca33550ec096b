// TextCache.cpp - the process-wide cache of rendered text pixels and the key text of its items.
#include "tessel7/text/TextCache.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/clock.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"

namespace tessel7 {

namespace {

// Keeps copies of rendered text pixels under a key made from the values they were drawn with, and
// drops the least recently used ones when the total would pass kMaxCachedSize. Make builds the
// key, Find looks it up, Add stores a key not yet present and Replace swaps the pixels of one that
// is. Find and Replace renew an item's access time, which orders the index RemoveOldest takes
// from. m_nCachedSize is the sum of the items' lengths, so code that adds, swaps or removes pixels
// must change it too.
constexpr const char16_t* kSourceFile = u".\\src\\TextCache";

// Made with the library's other statics, so it outlives the library's unload entry.
std::unique_ptr<TextCache> g_instance;

// Whole seconds of the platform's clock. Access times are only compared with each other; the
// monotonic counter keeps their order when the calendar is set.
int64_t Now() { return platform::PerformanceCounter() / platform::PerformanceFrequency(); }

// Null data or a length of zero or less throws. Add and Replace make the copy before they change
// m_nCachedSize, so a throw here leaves the total in step with the items.
std::shared_ptr<uint8_t[]> CopyOf(const void* pData, int32_t nDataLength) {
  if (pData == nullptr || nDataLength <= 0) throw std::invalid_argument("!pData || nDataLength <= 0");
  std::shared_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(nDataLength)]);
  std::copy_n(static_cast<const uint8_t*>(pData), nDataLength, copy.get());
  return copy;
}

}  // namespace

TextCacheKey TextCacheKey::Make(const TextCacheKeyValues& v) {
  // Fixed-point values enter the key as raw integers, so two that differ in the last bit give
  // different keys. The arguments below must keep the order of the format string.
  const auto raw = [](ostrim::fixed value) { return static_cast<int>(value.raw()); };
  return TextCacheKey(platform::FormatString(
      u"%s,%s,%d,%d,%d,%d,%d,%d,%d,%u,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s,%d,%d,%d,%d,%d", v.fontPath, v.fontName,
      v.fontSize, int(v.bold), int(v.italic), int(v.underline), int(v.strikeout), v.textureWidth, v.textureHeight,
      v.drawFlags, raw(v.position.x), raw(v.position.y), raw(v.position.z), raw(v.rotation.x), raw(v.rotation.y),
      raw(v.rotation.z), raw(v.scale.x), raw(v.scale.y), raw(v.scale.z), raw(v.center.x), raw(v.center.y),
      raw(v.center.z), int(v.positionCentering), v.text, raw(v.size.width), raw(v.size.height), int(v.invertTextMask),
      v.drawnFontSize, int(v.eastAsianBreaks)));
}

// The hash is taken from m_text because the parameter has already been moved from; this needs
// m_text declared before m_hash.
TextCacheKey::TextCacheKey(std::u16string text) : m_text(std::move(text)), m_hash(NameHash(m_text)) {}

TextCache& TextCache::Instance() {
  // A call after Destroy makes a new, empty cache; references obtained earlier are then invalid.
  if (!g_instance) g_instance.reset(new TextCache());
  return *g_instance;
}

void TextCache::Destroy() { g_instance.reset(); }

bool TextCache::InternalExistElement(const TextCacheKey& key) const {
  if (key.Hash() == 0) Debug::AssertFailure(u"nHashValue != 0", kSourceFile, 193);
  return m_TextCacheItems.find(key) != m_TextCacheItems.end();
}

bool TextCache::Find(const TextCacheKey& key, const uint8_t*& data, int32_t& length) {
  if (key.Hash() == 0) Debug::AssertFailure(u"0 != nHashValue", kSourceFile, 200);
  const auto found = m_TextCacheItems.find(key);
  if (found == m_TextCacheItems.end()) return false;
  const int64_t now = Now();
  m_TextCacheItems.modify(found, [now](Item& item) { item.accessTime = now; });
  // The pointer is borrowed from the item and must not be used once the item is evicted, replaced
  // or cleared. On a miss, data and length keep the values they had.
  data = found->data.get();
  length = found->m_nDataLength;
  return true;
}

bool TextCache::Add(const TextCacheKey& key, const void* pData, int32_t nDataLength) {
  if (InternalExistElement(key))
    Debug::AssertFailure(u"InternalExistElement( nHashValue ) == false", kSourceFile, 231);
  // The sum is made in 64 bits so that it cannot wrap. A block larger than the limit empties the
  // cache, after which RemoveOldest returns false and Add gives up.
  while (int64_t(m_nCachedSize) + nDataLength > kMaxCachedSize) {
    if (!RemoveOldest()) {
      Clear();
      return false;
    }
  }
  Item item{key, Now(), CopyOf(pData, nDataLength), nDataLength};
  m_nCachedSize += nDataLength;
  if (!m_TextCacheItems.insert(std::move(item)).second) {
    // The key was already present: its old pixels stay, and the length just added is taken back.
    m_nCachedSize -= nDataLength;
    return false;
  }
  return true;
}

bool TextCache::Replace(const TextCacheKey& key, const void* pData, int32_t nDataLength) {
  if (!InternalExistElement(key))
    Debug::AssertFailure(u"InternalExistElement( nHashValue ) == true", kSourceFile, 262);
  auto found = m_TextCacheItems.find(key);
  if (found == m_TextCacheItems.end()) {
    Clear();
    return false;
  }
  const int64_t now = Now();
  m_TextCacheItems.modify(found, [now](Item& item) { item.accessTime = now; });

  const int32_t oldLength = found->m_nDataLength;
  bool removedAny = false;
  // The old pixels are discounted because they will be replaced. With a limit of 100, 90 cached,
  // an old length of 40 and a new one of 60, the result would be 110, so something must go.
  while (int64_t(m_nCachedSize) - oldLength + nDataLength > kMaxCachedSize) {
    if (!RemoveOldest()) {
      Clear();
      return false;
    }
    removedAny = true;
  }
  if (removedAny) {
    // The item itself goes last, being the newest.
    found = m_TextCacheItems.find(key);
    // If the item itself was evicted, its length has already left the total, so Add stores the
    // pixels as a new item.
    if (found == m_TextCacheItems.end()) return Add(key, pData, nDataLength);
  }

  std::shared_ptr<uint8_t[]> copy = CopyOf(pData, nDataLength);
  m_nCachedSize = static_cast<uint32_t>(int64_t(m_nCachedSize) - oldLength + nDataLength);
  m_TextCacheItems.modify(found, [&copy, nDataLength](Item& item) {
    item.data = std::move(copy);
    item.m_nDataLength = nDataLength;
  });
  return true;
}

void TextCache::Clear() {
  m_TextCacheItems.clear();
  m_nCachedSize = 0;
}

bool TextCache::RemoveOldest() {
  auto& byAccessTime = m_TextCacheItems.get<IndexAccessTimeTag>();
  // False means the cache is empty, which is what ends the eviction loops of Add and Replace.
  if (byAccessTime.empty()) return false;
  const auto itrOldestAccessTime = byAccessTime.begin();
  if (m_nCachedSize < static_cast<uint32_t>(itrOldestAccessTime->m_nDataLength))
    Debug::AssertFailure(u"m_nCachedSize >= itrOldestAccessTime->m_nDataLength", kSourceFile, 325);
  // The length is read from the item, so it must be subtracted before the erase.
  m_nCachedSize -= itrOldestAccessTime->m_nDataLength;
  byAccessTime.erase(itrOldestAccessTime);
  return true;
}

}  // namespace tessel7
