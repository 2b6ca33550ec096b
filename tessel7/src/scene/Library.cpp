// Library.cpp - loading characters and finding them by id or name.
#include "tessel7/scene/Library.h"

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/LibraryManager.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/Platform.h"

namespace tessel7 {

namespace {

// Loads a movie's characters from the scene tree and finds them again by id or name. Load has the
// platform create each character from its type attribute, then lets the character read its own
// element. The lookups and the checks for free ids and use all walk the resulting list in load
// order.
constexpr uint32_t kLibrary = NameHash(u"Library");
constexpr uint32_t kCharacter = NameHash(u"Character");
constexpr uint32_t kType = NameHash(u"Type");

}  // namespace

SwigTypeInfo* Library::s_pvSwigType = nullptr;

Library::Library() = default;

Library::~Library() {
  for (CharacterPtr& character : m_vCharacters) character.reset();
}

bool Library::Initialize(Movie* movie) {
  if (movie == nullptr) return false;
  m_pMovie = movie;
  return true;
}

bool Library::Load(DeserializerNodePtr& node, Movie* movie) {
  if (!m_vCharacters.empty()) Debug::AssertFailure(u"m_vCharacters.empty()", u".\\src\\Library", 65);
  // Set before anything can fail, so the movie is kept even when Load returns false.
  m_pMovie = movie;
  DeserializerNodePtr library;
  if (!node || !node->GetChild(kLibrary, library)) return false;
  DeserializerNodeList elements;
  if (!library->GetChildren(kCharacter, elements)) return false;
  Platform* platform = movie != nullptr ? movie->GetPlatform() : nullptr;
  for (DeserializerNodePtr& element : elements) {
    const char16_t* type = nullptr;
    if (!element->GetAttributeText(kType, type)) return false;
    CharacterPtr character;
    // A type that cannot be created is noted and skipped, not treated as an error. Without a movie
    // or platform this happens to every character, and Load still succeeds.
    if (platform == nullptr || !platform->CreateCharacter(type, character) || !character) {
      ProblemTally::Note(ProblemTally::kObjectSkipped, u"character \"" + std::u16string(type) + u"\"");
      element->SetAside();
      continue;
    }
    // Characters loaded before the failing one stay in the list.
    if (!character->Load(element, movie)) return false;
    m_vCharacters.push_back(character);
  }
  return true;
}

bool Library::GetCharacter(int id, CharacterPtr& out) const {
  // The first match wins, and out is left as it was when there is none.
  for (const CharacterPtr& character : m_vCharacters)
    if (character->GetLibraryID() == id) {
      out = character;
      return true;
    }
  return false;
}

bool Library::GetCharacter(const Bstrlib::BString& name, CharacterPtr& out) const {
  for (const CharacterPtr& character : m_vCharacters)
    if (character->GetName() == name) {
      out = character;
      return true;
    }
  return false;
}

Bstrlib::BString Library::GetName() const {
  return LibraryManager::ConvertPathToLibraryName(m_pMovie != nullptr ? m_pMovie->GetPath() : Bstrlib::BString());
}

int Library::GetNextID() const {
  int next = 0;
  // One above the highest id, so gaps are not refilled: 0, 1 and 5 give 6. An empty library gives
  // 0.
  for (const CharacterPtr& character : m_vCharacters)
    if (character->GetLibraryID() >= next) next = character->GetLibraryID() + 1;
  return next;
}

bool Library::IsInUse() const {
  // The list itself holds one reference, so only a count above 1 shows an outside user.
  for (const CharacterPtr& character : m_vCharacters)
    if (character->ReferenceCount() > 1) return true;
  return false;
}

ostrim::SwigScriptObject Library::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
