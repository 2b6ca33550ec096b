// Language.h - one table of display strings read from a language file.
// A language file is an XLIFF document in little-endian UTF-16 with its byte-order signature; every
// "trans-unit" under xliff/file/body gives one entry: its "id" attribute is the key, the text of its
// "source" element the value. Ids are compared unit by unit (case matters). Tables are held through
// shared pointers: a Locale owns its own one and refers to linked ones weakly, scripts hold theirs.
// UI thread only.
#pragma once

#include <cstddef>
#include <unordered_map>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API Language : public boost::enable_shared_from_this<Language> {
 public:
  // A new table loaded from the file at `path`, whatever the load gave (a file that can't be read
  // leaves it empty). A null path is an assertion report and gives an empty pointer.
  static boost::shared_ptr<Language> Create(const char16_t* path);

  // Empties the table and fills it from the file; when an id occurs twice the first one stays.
  // False, with the table empty, for a file that can't be read, one without a little-endian
  // signature, malformed XML or no xliff/file/body. Each of these but a missing file is one trace
  // line with the path and the reason (for malformed XML, the parser's complaint and its place).
  // A null path gives false and leaves the table as it was.
  bool Load(const char16_t* path);

  // True and the text when the id is in the table; false, with `text` untouched, otherwise.
  bool GetString(const Bstrlib::BString& id, Bstrlib::BString& text) const;
  // Sets the text of an id, replacing one it had.
  void SetString(const Bstrlib::BString& id, const Bstrlib::BString& text);
  void Clear();

 private:
  // Buckets by the name hash of the id.
  struct IdHash {
    size_t operator()(const Bstrlib::BString& id) const;
  };

  std::unordered_map<Bstrlib::BString, Bstrlib::BString, IdHash> m_strings;
};

}  // namespace tessel7
