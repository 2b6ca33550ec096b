// FontResourceCache.cpp - resolving font files to face names (with every offset of the TrueType
// tables checked), writing the face's font link, the registry quality, and the shared fonts.
#include "FontResourceCache.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/PathHelpers.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/text/FontResource.h"

using Bstrlib::BString;

namespace tessel7 {
namespace {

namespace gdi = platform::gdi;
namespace reg = platform::registry;

// Turns a font file and a style into a shared GDI font. Load resolves the file's name to a face
// name, reading the family name out of the file the first time and writing a font link for it,
// then applies a registry override. It looks the path, size and style up in the font cache and
// creates a font only when none is found. Face names are kept for the life of the cache, while the
// number of cached fonts is limited.
constexpr char16_t kCommonKey[] = u"SOFTWARE\\Quenro\\SharedResource\\Common";
constexpr char16_t kListViewKey[] = u"SOFTWARE\\Quenro\\SharedResource\\ListView";
constexpr char16_t kFontLinkKey[] = u"Software\\Microsoft\\FontLink\\SystemLink";
constexpr size_t kMaxFamilyUnits = 63;  // read at most
// Names are read up to 63 units, beyond this limit, so that one too long for a face name is
// noticed and refused rather than cut.
constexpr size_t kFaceNameUnits = 32;   // the face name with its terminator

// TrueType numbers are big-endian: the bytes 01 02 give 258.
uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The Microsoft family name of a TrueType file or of the first font of a collection.
std::optional<std::u16string> FamilyName(const uint8_t* file, uint64_t size) {
  // Sixteen bytes cover the collection header up to its first font offset, which is read at 12 to
  // 15.
  if (size < 16) return std::nullopt;
  uint64_t table = 0;
  if (std::equal(file, file + 4, "ttcf")) table = Big32(file + 12);
  // The size is compared by subtraction after the first test, so neither an offset past the end
  // nor a wrapped sum gets through.
  if (table > size || size - table < 12) return std::nullopt;
  const uint8_t* offsets = file + table;
  uint16_t tables = Big16(offsets + 4), searchRange = Big16(offsets + 6), rangeShift = Big16(offsets + 10);
  uint32_t power = 1;
  while (power * 2 <= tables) power *= 2;
  // The header's search fields must agree with the table count. For 12 tables the largest power of
  // two is 8, so searchRange must be 128 and rangeShift 192 - 128 = 64. The last test keeps all
  // 16-byte directory entries inside the file.
  if (tables == 0 || searchRange != power * 16 || rangeShift != tables * 16 - searchRange ||
      uint64_t{tables} * 16 > size - table - 12)
    return std::nullopt;
  uint64_t name = 0;
  for (uint16_t i = 0; i < tables && !name; ++i) {
    const uint8_t* entry = offsets + 12 + i * 16;
    if (std::equal(entry, entry + 4, "name")) name = Big32(entry + 8);
  }
  // Zero means that the directory has no name table; otherwise its 6-byte header must fit in the
  // file.
  if (name == 0 || name >= size || size - name < 6) return std::nullopt;
  uint16_t count = Big16(file + name + 2), storage = Big16(file + name + 4);
  // Each name record takes 12 bytes, and all of them must fit before the loop reads any.
  if (uint64_t{count} * 12 > size - name - 6) return std::nullopt;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* record = file + name + 6 + i * 12;
    uint16_t platform = Big16(record), encoding = Big16(record + 2), id = Big16(record + 6);
    uint64_t length = Big16(record + 8), start = name + storage + Big16(record + 10);
    // Only platform 3 (Microsoft) and name 1 (family) count; a record whose text would run past
    // the end is passed over and the next one tried.
    if (platform != 3 || id != 1 || start > size || length > size - start) continue;
    const uint8_t* text = file + start;
    std::u16string family;
    if (encoding == 1) {
      for (uint64_t u = 0; u < std::min<uint64_t>(length / 2, kMaxFamilyUnits); ++u)
        family.push_back(static_cast<char16_t>(Big16(text + u * 2)));
    } else {
      family = platform::AnsiToUtf16(
          std::string(reinterpret_cast<const char*>(text), std::min<uint64_t>(length, kMaxFamilyUnits)));
    }
    // At most 31 units leave room for the terminator. A longer name ends the search without trying
    // later records.
    if (family.size() >= kFaceNameUnits) return std::nullopt;
    return family;
  }
  return std::nullopt;
}

std::optional<std::u16string> ReadFamilyName(const std::u16string& path) {
  auto mapping = platform::files::FileMapping::Map(path, 0, false, platform::files::kFontLimit);
  if (!mapping) return std::nullopt;
  auto family = FamilyName(static_cast<const uint8_t*>(mapping->Data()), mapping->Size());
  // A file cut short meanwhile read as zeros from then on: what was read of it is not its name.
  if (mapping->Damaged()) return std::nullopt;
  return family;
}

// The face falls back on Tahoma's own links and then on Tahoma. The value grows as it needs.
void WriteFontLink(const std::u16string& faceName) {
  reg::Key key = nullptr;
  // A link that can't be written is no error: the font still loads, only without the added
  // fallback.
  if (reg::CreateKey(reg::kLocalMachine, kFontLinkKey, &key) != reg::kSuccess) return;
  std::u16string link;
  if (auto tahoma = reg::ReadString(key, u"", u"Tahoma")) link = *tahoma + u";";
  link += u"\\windows\\tahoma.ttf,Tahoma";
  // The size is in bytes with the terminator: with no links of Tahoma's own the text has 26 units,
  // so (26 + 1) * 2 = 54.
  reg::SetValue(key, faceName, reg::kString, link.c_str(), static_cast<uint32_t>((link.size() + 1) * 2));
  reg::CloseKey(key);
}

// The face-name override the registry gives a file, with its traces.
void OverrideFaceName(const std::u16string& fileName, std::u16string& faceName) {
  struct Override {
    const char16_t* file;
    const char16_t* trace;
    const char16_t* value;
  };
  static const Override kOverrides[] = {
      {u"helveticaneue lt 35 thin.ttf",
       u"[FontResourceCache] : Load szFontFileName = \"helveticaneue lt 35 thin.ttf\" try to load shared module defined fontName \r\n",
       u"Title_fontname"},
      {u"helveticaneueots.ttf",
       u"[FontResourceCache] : Load szFontName = \"helveticaneueots.ttf\" try to load shared module defined fontName \r\n",
       u"Text_fontname"},
  };
  for (const Override& o : kOverrides) {
    if (!platform::EqualsNoCase(fileName, o.file)) continue;
    Debug::Trace(u"%s", o.trace);
    char16_t buffer[kRegistryStringUnits] = {};
    // When the value can't be read, the face name stays the one found in the file.
    if (ReadRegistryString(reg::kLocalMachine, kListViewKey, o.value, buffer) == kRegistryRead) {
      Debug::Trace(u"[FontResourceCache] : Load get new fontname = %s \r\n", buffer);
      faceName = buffer;
    } else {
      Debug::Trace(u"[FontResourceCache] : Load new fontname fail \r\n");
    }
  }
}

}  // namespace

// The language is asked for once, here; it decides which of the two registry qualities Quality
// returns.
FontResourceCache::FontResourceCache()
    : m_western(!platform::locale::IsEastAsian(platform::locale::SystemLanguage())) {}

FontResourceCache::~FontResourceCache() = default;

std::u16string FontResourceCache::FileName(const BString& fontPath) {
  char16_t name[kSplitPartUnits], extension[kSplitPartUnits];
  if (!SplitPath(fontPath.CStr(), nullptr, nullptr, name, extension)) return std::u16string();
  return std::u16string(name) + u"." + extension;
}

// Face names are stored by file name alone, so paths that differ only in directory share one
// entry, and the font link is written only when an entry is first made. A file that gives no name
// is not remembered and is read again next time.
bool FontResourceCache::ResolveFontFile(const BString& fontPath, std::u16string& faceName) {
  const std::u16string fileName = FileName(fontPath);
  if (fileName.empty()) return false;
  auto found = m_faceNames.find(fileName);
  if (found == m_faceNames.end()) {
    auto family = ReadFamilyName(u"\\windows\\" + fileName);
    if (!family) return false;
    WriteFontLink(*family);
    found = m_faceNames.emplace(fileName, *family).first;
  }
  faceName = found->second;
  // The override changes only the caller's copy, so the map keeps the file's own name and the
  // registry is read anew on each call.
  OverrideFaceName(fileName, faceName);
  return true;
}

uint8_t FontResourceCache::Quality(bool clearType) {
  if (clearType) return m_western ? gdi::kClearType : gdi::kDefaultQuality;
  // Read from the registry once per process, on the first call without ClearType; later changes
  // there have no effect.
  static const std::pair<uint32_t, uint32_t> qualities = [] {
    uint32_t eastern = 0xFFFFFFFF, western = 0xFFFFFFFF;
    ReadRegistryDword(reg::kLocalMachine, kCommonKey, u"QualityForEastern", &eastern);
    ReadRegistryDword(reg::kLocalMachine, kCommonKey, u"QualityForWestern", &western);
    // The two values count only as a pair: if Eastern is 5 and Western is missing, both become 0.
    if (eastern == 0xFFFFFFFF || western == 0xFFFFFFFF) eastern = western = 0;
    return std::make_pair(eastern, western);
  }();
  return static_cast<uint8_t>((m_western ? qualities.second : qualities.first) & 0xFF);
}

bool FontResourceCache::Load(FontResource& font, const BString* fontPath, const BString& fontName, int size,
                             bool clearType) {
  // Emptied first, so that a file that can't be resolved doesn't leave the name of an earlier font
  // behind.
  font.m_name = BString();
  std::u16string faceName;
  if (fontPath && !ResolveFontFile(*fontPath, faceName)) return false;
  font.m_name = BString(faceName.c_str());

  gdi::FontRecord record;
  // A negative height asks GDI for the character height, without the internal leading: size 12
  // becomes -12.
  record.height = static_cast<int32_t>(-int64_t{size});  // INT_MIN stays negative, as a huge size
  record.weight = font.m_bold ? 700 : 400;
  record.italic = font.m_italic;
  record.underline = font.m_underline;
  record.strikeOut = font.m_strikeout;
  record.quality = Quality(clearType);
  // The description holds 31 units and the terminator; a longer name (a registry override) is cut.
  std::copy_n(faceName.begin(), std::min<size_t>(faceName.size(), gdi::kMaxFaceName - 1), record.faceName);

  // Everything that tells two requests apart belongs in the key. A bold font of size 12 without a
  // file gives NoFileName-12-1-0-0-0-0, and the different prefix keeps such keys apart from those
  // of files.
  std::u16string key =
      fontPath ? platform::FormatString(u"FileName-%s-%s-%d-%d-%d-%d-%d-%d", fontPath->CStr(), fontName.CStr(), size,
                                        font.m_bold, font.m_italic, font.m_underline, font.m_strikeout, clearType)
               : platform::FormatString(u"NoFileName-%d-%d-%d-%d-%d-%d", size, font.m_bold, font.m_italic,
                                        font.m_underline, font.m_strikeout, clearType);
  auto& byKey = m_fonts.get<ByKey>();
  auto found = byKey.find(key);
  if (found != byKey.end()) {
    // The container's elements are constant in place; modify changes the access time and puts the
    // entry back in order in the other index.
    byKey.modify(found, [](Entry& e) { e.lastAccess = platform::TickCount(); });
    font.m_font = found->font;
    return *font.m_font != nullptr;
  }
  gdi::Object made = gdi::CreateFontIndirect(record);
  // A failed creation is not cached, so the next request tries again.
  if (!made) return false;
  // The cache and every FontResource that uses the font share this cell, and the GDI object is
  // deleted when the last of them lets go.
  boost::shared_ptr<gdi::Object> cell(new gdi::Object(made), [](gdi::Object* handle) {
    if (!gdi::DeleteObject(*handle))
      Debug::Trace(u"[FontResourceHolder] : DeleteObject failed. (Code:0x%X) \r\n", gdi::LastError());
    delete handle;
  });
  font.m_font = cell;
  m_fonts.insert(Entry{platform::TickCount(), key, cell});
  // Each insertion adds at most one entry, so dropping one is enough to keep the limit. A font
  // dropped here stays valid for the objects that still hold its cell.
  if (m_fonts.size() > kMaxFonts) {
    auto& byAccess = m_fonts.get<ByAccess>();
    byAccess.erase(byAccess.begin());
  }
  Debug::Trace(u"[FontResourceCache] : AddFontResource. Size:%d \r\n", static_cast<int>(m_fonts.size()));
  return true;
}

}  // namespace tessel7
