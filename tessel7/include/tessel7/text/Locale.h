// Locale.h - the localisation of one movie: string ids to display texts.
// A locale holds the locale code ("en-us"), the locale directory (relative to the movie's folder,
// ".\locales\" unless the scene file names another), the movie's path, its own string table, filled
// from the movie's language file, and weak links to further tables searched after its own (those of
// library movies whose components the movie shows, and tables that scripts load). Texts refer to
// strings as "[[" id "]]"; ProcessString replaces those references before a text is shown.
// The language file of a locale is "<drive><folder><directory><code>\<movie name>.<code>.xml":
// the movie \Program Files\Shell\home.t7 in "en-us" reads
// \Program Files\Shell\.\locales\en-us\home.en-us.xml.
// A copy shares the own table with its original: both read and fill one table. UI thread only.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/text/Language.h"

struct SwigTypeInfo;

namespace tessel7 {

class TESSEL7_API Locale {
 public:
  // Directory ".\locales\", no code or movie path, an empty own table, no links.
  Locale();
  Locale(const Locale& other);
  Locale& operator=(const Locale& other);
  ~Locale();

  // Keeps the movie path and the code, takes the directory from the root element's
  // Locale/Directory "Value" and loads the language file (Set). False, changing nothing, for a
  // null code or path; false, with path and code kept but no file read, when the scene file has
  // no locale directory.
  bool Load(const DeserializerNodePtr& root, const char16_t* code, const char16_t* moviePath);
  // Keeps the code and reloads the own table from its language file. The table is emptied first:
  // a missing or bad file leaves it empty, and strings added with AddString are gone either way.
  // False for a null code, a movie path too long to split, or a file that did not load.
  bool Set(const char16_t* code);

  // The text of an id from the own table, else from the first linked table that still exists and
  // holds it, else the id itself.
  Bstrlib::BString GetString(const Bstrlib::BString& id) const;
  // Sets the text of an id in the own table, replacing one it had; false for an empty id.
  bool AddString(const Bstrlib::BString& id, const Bstrlib::BString& text);
  // The text with every "[[" id "]]" replaced by GetString(id). The search starts again at the
  // beginning after each replacement, so references inside a replacement are replaced too. An
  // unmatched "[[" stays. Texts whose references lead back to themselves, or grow without end, are
  // cut off: after kMaxReplacements replacements, or before a replacement would make the text longer
  // than kMaxExpandedUnits (or than the text given, when that is longer), the text is returned as it
  // stands, and the trace says so.
  Bstrlib::BString ProcessString(const Bstrlib::BString& text) const;
  static constexpr int kMaxReplacements = 1024;
  static constexpr int kMaxExpandedUnits = 65536;

  // Empties the own table (shared with copies) and drops every link.
  void Clear();
  // Links the other locale's own table; false for null.
  bool Link(Locale* other);
  // Drops links whose table is gone, then appends a weak link to the table unless it is linked
  // already; true (an empty pointer is linked too, and counts as gone).
  bool Link(const boost::shared_ptr<Language>& language);

  // The language file of a code for a movie path. False for a null argument or a movie path whose
  // parts are too long to split; a path without drive, folder or extension gives empty parts.
  bool GetLanguagePath(const char16_t* code, const char16_t* moviePath, Bstrlib::BString& path) const;
  // The language file of the kept code for another file name in the movie's folder (the movie's
  // own name when null); empty when the movie path can't be split.
  Bstrlib::BString GetLanguagePath(const char16_t* fileName) const;

  Bstrlib::BString GetDirectory() const;
  // Kept as given (no backslash is added) and used from the next Set or GetLanguagePath on; the
  // own table is left as it is.
  void SetDirectory(const Bstrlib::BString& directory);
  Bstrlib::BString GetCode() const;

  // The script class record, set when the script module registers its classes; a scene's global
  // "Locale" is its movie's locale pushed with it.
  static SwigTypeInfo* s_pvSwigType;

 private:
  Bstrlib::BString m_directory;
  Bstrlib::BString m_code;
  Bstrlib::BString m_moviePath;
  boost::shared_ptr<Language> m_language;
  std::vector<boost::weak_ptr<Language>> m_links;
};

}  // namespace tessel7
