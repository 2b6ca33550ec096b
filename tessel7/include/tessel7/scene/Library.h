// Library.h - the characters declared in one scene file.
// A scene file's "LibraryManager" element holds a "Library" element whose "Character" elements the
// library loads in document order, each made by the movie's platform from its "Type" (types the
// platform does not make are passed over). Characters are found by "LibraryID" or by "Name"; the
// first in load order wins. The library manager makes, files and destroys libraries; a library
// holds one reference to each of its characters.
#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/CountedObject.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BaseCharacter.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/script/SwigScriptObject.h"

struct SwigTypeInfo;

namespace tessel7 {

class Movie;

class TESSEL7_API Library : public CountedObject {
 public:
  using CharacterPtr = boost::intrusive_ptr<BaseCharacter>;

  Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() override;

  // Keeps the movie; false for null.
  bool Initialize(Movie* movie);
  void SetMovie(Movie* movie) { m_pMovie = movie; }
  // Loads the characters of the "Library" child of the scene file's "LibraryManager" element,
  // appending to any already held (an assertion is traced then). False, keeping the characters
  // loaded so far, when there is no "Library", a "Character" has no "Type" or a character's load
  // fails.
  bool Load(DeserializerNodePtr& node, Movie* movie);
  // The first character with that id or name; `out` is left alone when there is none.
  bool GetCharacter(int id, CharacterPtr& out) const;
  bool GetCharacter(const Bstrlib::BString& name, CharacterPtr& out) const;
  // The name under which the library manager files the library: that of its movie's path.
  Bstrlib::BString GetName() const;
  Movie* GetMovie() const { return m_pMovie; }
  const std::vector<CharacterPtr>& GetCharacters() const { return m_vCharacters; }
  // One more than the highest id (0 when there is none, or all are negative).
  int GetNextID() const;
  // Whether any character is held by someone besides this library.
  bool IsInUse() const;
  ostrim::SwigScriptObject CreateScriptObject();

  static SwigTypeInfo* s_pvSwigType;

 private:
  Movie* m_pMovie = nullptr;
  std::vector<CharacterPtr> m_vCharacters;
};

}  // namespace tessel7
