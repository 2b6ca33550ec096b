// BaseCharacter.h - a reusable template declared in a scene file's library.
// A character is no part of a scene tree: scene objects name it (by library id or name) and build
// from it. The platform makes characters by type name while a library loads; the library holds one
// reference to each, and users (components, sprites) hold others. Characters carry type tags like
// assets ("BaseCharacter" and the most-derived class) and a property list with "LibraryID" and
// "Name". The movie that declared the character is not counted: the library manager keeps a
// library's movie while its characters are in use.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/CountedObject.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/TypeTagged.h"

namespace tessel7 {

class Movie;

class TESSEL7_API BaseCharacter : public CountedObject, public TypeTagged {
 public:
  BaseCharacter();
  BaseCharacter(const BaseCharacter&) = delete;
  BaseCharacter& operator=(const BaseCharacter&) = delete;
  ~BaseCharacter() override;

  // Reads the properties from the character's element and keeps the movie.
  virtual bool Load(DeserializerNodePtr& node, Movie* movie);

  const char16_t* GetTypeName() const { return m_TypeName; }
  int GetLibraryID() const { return m_LibraryID.Get(); }
  Bstrlib::BString GetName() const { return m_Name.Get(); }
  PropertyList& GetPropertyList() { return m_Properties; }
  Movie* GetMovie() const { return m_pMovie; }

 protected:
  void SetTypeName(const char16_t* name) { m_TypeName = name; }
  void SetMovie(Movie* movie) { m_pMovie = movie; }

 private:
  const char16_t* m_TypeName = nullptr;
  IntProperty m_LibraryID{0};
  StringProperty m_Name;
  PropertyList m_Properties;
  Movie* m_pMovie = nullptr;
};

}  // namespace tessel7
