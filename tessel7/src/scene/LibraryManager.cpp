// LibraryManager.cpp - filing, counting and finding a movie's libraries.
#include "tessel7/scene/LibraryManager.h"

#include <algorithm>

#include "LocalLibraryEntry.h"
#include "ReferencedLibraryEntry.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/NearestName.h"
#include "tessel7/foundation/PathHelpers.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/Movie.h"

namespace tessel7 {

using Bstrlib::BString;

namespace {

// Files a movie's own library and those it refers to under short lower-case names, and counts the
// references to them. Paths, movies and URLs are all turned into such a name before the map is
// searched, so every caller must go through ConvertPathToLibraryName. When a count drops to zero
// the entry goes, but a movie whose characters are still in use moves to m_Retired and stays alive
// there.
constexpr uint32_t kLibraryManager = NameHash(u"LibraryManager");
constexpr uint32_t kLibraryReference = NameHash(u"LibraryReference");

// One loader serves all managers, so replacing it affects every library loaded afterwards.
LibraryManager::MovieLoader g_movieLoader = &Movie::LoadLibraries;

bool InUse(const boost::intrusive_ptr<Movie>& movie) {
  if (!movie || movie->GetLibraryManager() == nullptr) return false;
  // Asks the movie's own manager for the library filed under the movie's own path. Passing false
  // keeps the question from adding a reference.
  Library* library = movie->GetLibraryManager()->GetLibrary(movie.get(), false);
  return library != nullptr && library->IsInUse();
}

}  // namespace

// Returns the loader it replaces, so that a caller can put it back.
LibraryManager::MovieLoader LibraryManager::SetMovieLoader(MovieLoader loader) {
  MovieLoader previous = g_movieLoader;
  g_movieLoader = loader;
  return previous;
}

boost::intrusive_ptr<Movie> LibraryManager::LoadLibraryMovie(const BString& path, const BString& localeCode) {
  if (g_movieLoader == nullptr) return nullptr;
  return g_movieLoader(path, localeCode);
}

LibraryManager::LibraryManager() = default;

LibraryManager::~LibraryManager() {
  m_LocaleCode = BString();
  m_Libraries.clear();
  m_Retired.clear();
}

bool LibraryManager::File(const BString& name, std::unique_ptr<ILibraryEntry> entry) {
  // An existing entry under the same name stays; the new one is then destroyed and the result is
  // false.
  return m_Libraries.emplace(name, std::move(entry)).second;
}

bool LibraryManager::Load(DeserializerNodePtr& root, Movie* movie) {
  // Needed before the references are read, since their entries are built with this code.
  m_LocaleCode = movie != nullptr ? movie->GetLocaleCode() : BString();
  DeserializerNodePtr element;
  if (!root || !root->GetChild(kLibraryManager, element)) return false;
  auto local = std::make_unique<LocalLibraryEntry>(movie);
  local->Load(element, movie);
  // The movie's own library is filed first, so a reference with the same name cannot take its
  // place.
  File(ConvertPathToLibraryName(movie != nullptr ? movie->GetPath() : BString()), std::move(local));
  DeserializerNodeList references;
  if (!element->GetChildren(kLibraryReference, references)) return false;
  for (DeserializerNodePtr& reference : references) {
    auto entry = std::make_unique<ReferencedLibraryEntry>(BString(), m_LocaleCode);
    entry->Load(reference, movie);
    // The name is worked out before the call below: in a single call the entry could be moved away
    // before GetPath is read from it.
    const BString name = ConvertPathToLibraryName(entry->GetPath());
    File(name, std::move(entry));
  }
  return true;
}

bool LibraryManager::InitializeNewLocalLibrary(Movie* movie) {
  File(ConvertPathToLibraryName(movie != nullptr ? movie->GetPath() : BString()),
       std::make_unique<LocalLibraryEntry>(movie));
  return true;
}

// A library already filed under this name only gains a reference; its entry and path are kept,
// even if the new path has another folder.
bool LibraryManager::AddReferencedLibrary(const BString& path) {
  const BString name = ConvertPathToLibraryName(path);
  auto found = m_Libraries.find(name);
  if (found == m_Libraries.end())
    found = m_Libraries.emplace(name, std::make_unique<ReferencedLibraryEntry>(path, m_LocaleCode)).first;
  found->second->AddRef();
  return true;
}

bool LibraryManager::AddReferencedLibrary(Movie* movie) {
  if (movie == nullptr) return false;
  const BString name = ConvertPathToLibraryName(movie->GetPath());
  auto found = m_Libraries.find(name);
  if (found == m_Libraries.end()) found = m_Libraries.emplace(name, std::make_unique<ReferencedLibraryEntry>(movie)).first;
  found->second->AddRef();
  return true;
}

bool LibraryManager::RemoveByName(const BString& name) {
  auto found = m_Libraries.find(name);
  if (found == m_Libraries.end()) return false;
  const int count = found->second->Release();
  // A negative count counts as a failure and leaves the entry filed.
  if (count < 0) return false;
  if (count == 0) {
    // The entry is moved out first because erase would destroy it before its movie could be taken.
    std::unique_ptr<ILibraryEntry> entry = std::move(found->second);
    m_Libraries.erase(found);
    // A movie still in use by characters or clips made from it lives on with the manager.
    if (auto* referenced = dynamic_cast<ReferencedLibraryEntry*>(entry.get())) {
      boost::intrusive_ptr<Movie> movie = referenced->TakeMovie();
      if (InUse(movie)) m_Retired.push_back(std::move(movie));
    }
    // Retired movies are looked at again only here, when some entry reaches zero, so one that has
    // fallen out of use may linger until then.
    m_Retired.erase(std::remove_if(m_Retired.begin(), m_Retired.end(), [](const auto& m) { return !InUse(m); }),
                    m_Retired.end());
  }
  return true;
}

bool LibraryManager::RemoveReferencedLibrary(const BString& path) { return RemoveByName(ConvertPathToLibraryName(path)); }

bool LibraryManager::RemoveReferencedLibrary(Movie* movie) {
  return movie != nullptr && RemoveByName(ConvertPathToLibraryName(movie->GetPath()));
}

Library* LibraryManager::GetLibrary(const BString& nameOrPath, bool addReference) {
  // The argument is converted even when it is already a name, so both forms find the same entry,
  // and an empty one finds the local library.
  auto found = m_Libraries.find(ConvertPathToLibraryName(nameOrPath));
  if (found == m_Libraries.end()) return nullptr;
  if (addReference) found->second->AddRef();
  return found->second->GetLibrary();
}

Library* LibraryManager::GetLibrary(Movie* movie, bool addReference) {
  if (movie == nullptr) return nullptr;
  return GetLibrary(movie->GetPath(), addReference);
}

Library* LibraryManager::GetLibrary(const ostrim::URL& url, bool addReference) {
  ostrim::URL copy(url);
  return GetLibrary(copy.ToString(ostrim::URLParts::Parameters), addReference);
}

BString LibraryManager::ListNames() const {
  std::u16string names;
  // The separator depends on whether anything has been written yet, which gives "local", "menu"
  // without a trailing comma.
  for (const auto& entry : m_Libraries)
    names += (names.empty() ? u"\"" : u", \"") + std::u16string(entry.first.CStr(), entry.first.length()) + u"\"";
  return BString(names.c_str());
}

std::u16string LibraryManager::NameMeant(std::u16string_view written) const {
  NearestName nearest(written);
  for (const auto& entry : m_Libraries) nearest.Offer(entry.first.View());
  return nearest.Best();
}

BString LibraryManager::ConvertPathToLibraryName(const BString& path) {
  // A movie without a path still needs a key, and the URL overload uses the same one for an empty
  // URL.
  if (path.length() == 0) return BString(u"local");
  char16_t name[kSplitPartUnits];
  if (!SplitPath(path.CStr(), nullptr, nullptr, name, nullptr)) {
    Debug::AssertFailure(u"result", u".\\src\\LibraryManager", 281);
    return BString();
  }
  BString result(name);
  // The map is searched with lowered names, so paths that differ only in case share an entry.
  result.tolower();
  return result;
}

BString LibraryManager::ConvertPathToLibraryName(const ostrim::URL& url) {
  ostrim::URL copy(url);
  // Parsing comes before the type and file name are asked for, and is done on a copy because the
  // argument is const.
  if (copy.NeedsParse()) copy.EnsureParsed();
  if (copy.GetURLType() == ostrim::URLType::Empty) return BString(u"local");
  BString name;
  if (!copy.GetFileName(name)) return BString();
  // Cuts at the first dot, so menu.main.scene is filed as menu.
  const int dot = name.findChar(u'.', 0);
  if (dot >= 0) name = name.substring(0, dot);
  name.tolower();
  return name;
}

}  // namespace tessel7
