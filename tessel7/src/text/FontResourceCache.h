// FontResourceCache.h - the process-wide cache behind FontResource: font files resolved to their
// face names, the shared fonts (at most 100, least recently used dropped first), and the quality.
// Both tables tell entries apart by their whole key (the file name; the key text), the name hash
// only picking the bucket. UI thread only; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/shared_ptr.hpp>

#include "platform/gdi.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/NameHash.h"

namespace tessel7 {

class FontResource;

class FontResourceCache {
 public:
  static constexpr size_t kMaxFonts = 100;

  FontResourceCache();
  ~FontResourceCache();
  FontResourceCache(const FontResourceCache&) = delete;
  FontResourceCache& operator=(const FontResourceCache&) = delete;

  // Loads `font` (its flags already set) from a lower-cased font path, or as the system font when
  // `fontPath` is null.
  bool Load(FontResource& font, const Bstrlib::BString* fontPath, const Bstrlib::BString& fontName, int size,
            bool clearType);
  // "name.ext" of a font path: the file read from "\windows\"; empty when the path has none.
  static std::u16string FileName(const Bstrlib::BString& fontPath);

 private:
  struct KeyHash {
    size_t operator()(const std::u16string& key) const { return NameHash(key); }
  };
  struct Entry {
    uint32_t lastAccess;
    std::u16string key;
    boost::shared_ptr<platform::gdi::Object> font;
  };
  struct ByKey {};
  struct ByAccess {};
  using Fonts = boost::multi_index_container<
      Entry, boost::multi_index::indexed_by<
                 boost::multi_index::hashed_unique<boost::multi_index::tag<ByKey>,
                                                   boost::multi_index::member<Entry, std::u16string, &Entry::key>, KeyHash>,
                 boost::multi_index::ordered_non_unique<
                     boost::multi_index::tag<ByAccess>, boost::multi_index::member<Entry, uint32_t, &Entry::lastAccess>>>>;

  bool ResolveFontFile(const Bstrlib::BString& fontPath, std::u16string& faceName);
  uint8_t Quality(bool clearType);

  bool m_western;
  std::unordered_map<std::u16string, std::u16string, KeyHash> m_faceNames;  // by font file name
  Fonts m_fonts;
};

}  // namespace tessel7
