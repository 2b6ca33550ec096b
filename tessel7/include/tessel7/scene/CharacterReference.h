// CharacterReference.h - a counted reference from a scene object to a library character of type T
// (the texture of a sprite, the clip of a component), set from the movie's libraries by library
// name and character id or name, or from a scene file's "CharacterReference" element
// ("LibraryName", "Value" = the id). A character of another type is refused: the reference is
// emptied and the assertion "spCharacter->TypeOf(TCharacter::GetType())" traced, so nothing ever
// uses a character as a type it is not. An empty name or a negative id empties the reference.
// A reference read from a scene file that finds nothing says so in a trace line: the object, the
// library and character it names, and why (no such library, with the names the movie has; the
// library did not load; no such character; a character of another kind).
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/LibraryManager.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"

namespace tessel7 {

// The trace line of a reference in `object` (a scene-file object) to character `id` of `library`
// that found no character of kind `kind`.
TESSEL7_API void TraceUnresolvedReference(IDeserializerNode& object, Movie* movie, const Bstrlib::BString& library,
                                          int id, const char16_t* kind);

template <class T>
class CharacterReference {
 public:
  CharacterReference() = default;
  virtual ~CharacterReference() = default;

  // Reads the node's "CharacterReference" child; false when it or either attribute is missing,
  // otherwise true, whatever the lookup found.
  virtual bool Load(DeserializerNodePtr& node, Movie* movie) {
    DeserializerNodePtr element;
    Bstrlib::BString library;
    int32_t id = 0;
    if (!node || !node->GetChild(NameHash(u"CharacterReference"), element) ||
        !element->GetString(NameHash(u"LibraryName"), library) || !element->GetInt(NameHash(u"Value"), id))
      return false;
    if (!Initialize(movie, library, id) && library.length() > 0 && id >= 0)
      TraceUnresolvedReference(*node, movie, library, id, T::GetType());
    return true;
  }

  // By library name and id; false (emptied) for an empty name or a negative id, false (unchanged)
  // when the library or the character is not there.
  bool Initialize(Movie* movie, const Bstrlib::BString& library, int id) {
    if (library.length() == 0 || id < 0) {
      Clear();
      return false;
    }
    Library* found = FindLibrary(movie, library);
    Library::CharacterPtr character;
    return found != nullptr && found->GetCharacter(id, character) && Take(character);
  }
  // By library name and character name, as above.
  bool Initialize(Movie* movie, const Bstrlib::BString& library, const Bstrlib::BString& name) {
    if (library.length() == 0 || name.length() == 0) {
      Clear();
      return false;
    }
    Library* found = FindLibrary(movie, library);
    Library::CharacterPtr character;
    return found != nullptr && found->GetCharacter(name, character) && Take(character);
  }
  // By character name in the library of the clip's scene file.
  bool Initialize(MovieClip* clip, const Bstrlib::BString& name) {
    if (name.length() == 0) {
      Clear();
      return false;
    }
    Library* found = clip != nullptr ? clip->GetLibrary() : nullptr;
    Library::CharacterPtr character;
    return found != nullptr && found->GetCharacter(name, character) && Take(character);
  }

  void Set(T* character) { m_character = character; }
  void Clear() { m_character.reset(); }
  bool IsInitialized() const { return m_character != nullptr; }
  // The character; null (with the assertion "IsInitialized()") when there is none.
  T* Get() const {
    if (!IsInitialized()) Debug::AssertFailure(u"IsInitialized()", u".\\include\\CharacterReference", __LINE__);
    return m_character.get();
  }

 private:
  static Library* FindLibrary(Movie* movie, const Bstrlib::BString& library) {
    LibraryManager* manager = movie != nullptr ? movie->GetLibraryManager() : nullptr;
    return manager != nullptr ? manager->GetLibrary(library, false) : nullptr;
  }

  bool Take(const Library::CharacterPtr& character) {
    if (!character->TypeOf(T::GetType())) {
      Debug::AssertFailure(u"spCharacter->TypeOf(TCharacter::GetType())", u".\\include\\CharacterReference",
                           __LINE__);
      Clear();
      return false;
    }
    m_character.reset(static_cast<T*>(character.get()));
    return true;
  }

  boost::intrusive_ptr<T> m_character;
};

}  // namespace tessel7
