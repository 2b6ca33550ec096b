// ICharacterPlugin.h - the factory of one library character type, as a platform keeps it in its list
// of character plug-ins. Besides its type name it answers for a list of file extensions
// ("bmp,jpg,png,gif"): a character can be asked for by the extension of the file it stands for.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class BaseCharacter;

class TESSEL7_API ICharacterPlugin {
 public:
  explicit ICharacterPlugin(const char16_t* extensions) : m_Extensions(extensions) {}
  virtual ~ICharacterPlugin();
  ICharacterPlugin(const ICharacterPlugin&) = delete;
  ICharacterPlugin& operator=(const ICharacterPlugin&) = delete;

  // Creates the character when the extension occurs anywhere in the extension list, letter case
  // ignored: a plain text search, so "PNG" and a part of an entry such as "pg" match, and an empty
  // extension matches any list. False otherwise.
  virtual bool CreateForExtension(const Bstrlib::BString& extension, boost::intrusive_ptr<BaseCharacter>& out);
  // False, leaving `out` alone, for another type name. Otherwise `out` takes the new character
  // (releasing the one it held) and the result is true; false, after an assertion trace, when the
  // character can't be allocated.
  virtual bool Create(const Bstrlib::BString& type, boost::intrusive_ptr<BaseCharacter>& out) = 0;

  const Bstrlib::BString& GetExtensions() const { return m_Extensions; }

 protected:
  // Makes the character whatever the name.
  virtual bool Make(boost::intrusive_ptr<BaseCharacter>& out) = 0;

 private:
  Bstrlib::BString m_Extensions;
};

}  // namespace tessel7
