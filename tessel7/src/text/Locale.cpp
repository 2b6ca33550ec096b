// Locale.cpp - a movie's localisation: its language file, linked tables and string references.
#include "tessel7/text/Locale.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/PathHelpers.h"

namespace tessel7 {

using Bstrlib::BString;

// Turns string ids into the texts of one language for a movie. Load reads the language directory
// from the movie's nodes and hands over to Set, which builds the path of the language file and
// fills the table; GetString looks there and then in the linked tables, and ProcessString uses it
// to expand "[[id]]" references. The table is shared and refilled in place, so copies of a Locale
// and locales linked to it see each new load. Links are weak and keep no table alive.
SwigTypeInfo* Locale::s_pvSwigType = nullptr;

namespace {

const uint32_t kLocaleHash = NameHash(u"Locale");
const uint32_t kDirectoryHash = NameHash(u"Directory");
const uint32_t kValueHash = NameHash(u"Value");

// Drive, folder, locale directory, code, file name, code.
constexpr const char16_t* kLanguagePathFormat = u"%s%s%s%s\\%s.%s.xml";

// The language file of `code` for the file `fileName` (the movie's own name when null) in the
// folder of `moviePath`; false when the movie path can't be split.
bool FormatLanguagePath(const char16_t* moviePath, const BString& directory, const char16_t* code,
                        const char16_t* fileName, BString& path) {
  char16_t drive[kSplitDriveUnits];
  char16_t folder[kSplitPartUnits];
  char16_t name[kSplitPartUnits];
  if (!SplitPath(moviePath, drive, folder, name, nullptr)) return false;
  // With drive "C:", folder "\app\", the default directory, code "de" and name "main" this gives
  // "C:\app\.\locales\de\main.de.xml".
  path.format(kLanguagePathFormat, drive, folder, directory.CStr(), code, fileName ? fileName : name, code);
  return true;
}

}  // namespace

Locale::Locale() : m_directory(u".\\locales\\"), m_language(boost::make_shared<Language>()) {}

// The copy shares the language table itself, so AddString, Set or Clear on either one changes the
// strings of both.
Locale::Locale(const Locale& other) = default;

Locale& Locale::operator=(const Locale& other) = default;

Locale::~Locale() = default;

bool Locale::Load(const DeserializerNodePtr& root, const char16_t* code, const char16_t* moviePath) {
  if (code == nullptr || moviePath == nullptr) return false;
  // Kept before the nodes are checked, so that after a failed Load a later Set can still build a
  // path, with the directory held until then.
  m_moviePath = moviePath;
  m_code = code;
  DeserializerNodePtr locale;
  DeserializerNodePtr directory;
  BString value;
  if (!root || !root->GetChild(kLocaleHash, locale) || !locale->GetChild(kDirectoryHash, directory) ||
      !directory->GetString(kValueHash, value))
    return false;
  m_directory = value;
  return Set(code);
}

bool Locale::Set(const char16_t* code) {
  if (code == nullptr) return false;
  m_code = code;
  BString path;
  if (!GetLanguagePath(m_code.CStr(), m_moviePath.CStr(), path)) {
    // Otherwise the strings of the previous language would stay behind under the new code.
    m_language->Clear();
    return false;
  }
  return m_language->Load(path.CStr());
}

// Linked tables are asked in the order they were linked, and the first that has the id wins. An id
// found nowhere is returned as its own text.
BString Locale::GetString(const BString& id) const {
  BString text;
  if (m_language->GetString(id, text)) return text;
  for (const boost::weak_ptr<Language>& link : m_links) {
    const boost::shared_ptr<Language> language = link.lock();
    if (language && language->GetString(id, text)) return text;
  }
  return id;
}

// Replaces an existing text of the same id. The next load empties the table first, so added
// strings do not outlast it.
bool Locale::AddString(const BString& id, const BString& text) {
  if (id.length() == 0) return false;
  m_language->SetString(id, text);
  return true;
}

BString Locale::ProcessString(const BString& text) const {
  BString result(text);
  // A text that is already longer than the limit may still be expanded as long as it does not grow
  // past its own length.
  const int longest = std::max(kMaxExpandedUnits, text.length());
  for (int replacements = 0;; ++replacements) {
    // The search restarts at the front, so references inside a replacement are expanded too: if A
    // is "[[B]]" and B is "x", "[[A]]!" ends as "x!". The two limits below stop references that
    // lead back to themselves.
    const int open = result.findString(u"[[", 0);
    if (open < 0) break;
    const int close = result.findString(u"]]", open + 2);
    if (close < 0) break;
    if (replacements == kMaxReplacements) {
      Debug::Trace(u"Locale::ProcessString - stopped after %d replacements, the references of \"%s\" do not end\n",
                   kMaxReplacements, text.CStr());
      break;
    }
    const BString replacement = GetString(result.substring(open + 2, close - open - 2));
    // For "[[ab]]!" and the replacement "xyz" this is 7 - 6 + 3 = 4 units.
    const int expected = result.length() - (close + 2 - open) + replacement.length();
    if (expected > longest) {
      Debug::Trace(u"Locale::ProcessString - stopped before %d units, the references of \"%s\" grow too long\n",
                   expected, text.CStr());
      break;
    }
    result.replace(open, close + 2 - open, replacement);
    // A failed replacement (written to the debug output) leaves the reference, which would be found
    // again and again.
    if (result.length() != expected) break;
  }
  return result;
}

// Empties the shared table, so the strings also vanish for copies of this Locale and for locales
// linked to it.
void Locale::Clear() {
  m_language->Clear();
  m_links.clear();
}

bool Locale::Link(Locale* other) {
  if (other == nullptr) return false;
  // Links only the other's own table; the tables it has linked itself are not reached through it.
  return Link(other->m_language);
}

bool Locale::Link(const boost::shared_ptr<Language>& language) {
  // Dropping dead links keeps the order of the rest, and with it which table wins in GetString.
  m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                               [](const boost::weak_ptr<Language>& link) { return link.expired(); }),
                m_links.end());
  for (const boost::weak_ptr<Language>& link : m_links)
    if (link.lock() == language) return true;
  m_links.push_back(language);
  return true;
}

// Takes the code and movie path from the caller but the directory from this Locale.
bool Locale::GetLanguagePath(const char16_t* code, const char16_t* moviePath, BString& path) const {
  if (code == nullptr || moviePath == nullptr) return false;
  return FormatLanguagePath(moviePath, m_directory, code, nullptr, path);
}

BString Locale::GetLanguagePath(const char16_t* fileName) const {
  BString path;
  if (!FormatLanguagePath(m_moviePath.CStr(), m_directory, m_code.CStr(), fileName, path)) return BString();
  return path;
}

BString Locale::GetDirectory() const { return m_directory; }

// Must end in a backslash, since the path format puts none between directory and code. Nothing is
// reloaded until Set is called.
void Locale::SetDirectory(const BString& directory) { m_directory = directory; }

BString Locale::GetCode() const { return m_code; }

}  // namespace tessel7
