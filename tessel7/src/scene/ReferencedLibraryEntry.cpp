// ReferencedLibraryEntry.cpp - another scene file's library, loaded on first use.
#include "ReferencedLibraryEntry.h"

#include "platform/files.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/PathHelpers.h"
#include "tessel7/scene/LibraryManager.h"

namespace tessel7 {

namespace {

// The local library of a loaded movie, or null.
Library* LocalLibraryOf(Movie* movie) {
  if (movie == nullptr || movie->GetLibraryManager() == nullptr) return nullptr;
  return movie->GetLibraryManager()->GetLibrary(movie, false);
}

}  // namespace

ReferencedLibraryEntry::ReferencedLibraryEntry(const Bstrlib::BString& path, const Bstrlib::BString& localeCode)
    : m_Path(path), m_LocaleCode(localeCode) {}

// The movie must not be null, since its path is read at once. The entry's reference keeps it alive
// while m_pLibrary, a plain pointer, is in use.
ReferencedLibraryEntry::ReferencedLibraryEntry(Movie* movie)
    : m_pMovie(movie), m_Path(movie->GetPath()), m_pLibrary(LocalLibraryOf(movie)), m_bLoadTried(true) {}

ReferencedLibraryEntry::~ReferencedLibraryEntry() = default;

Library* ReferencedLibraryEntry::GetLibrary() {
  if (m_bLoadTried) return m_pLibrary;
  // Set before loading, so a failed load is not repeated and a call arriving during the load gets
  // null rather than starting another.
  m_bLoadTried = true;
  m_pMovie = LibraryManager::LoadLibraryMovie(m_Path, m_LocaleCode);
  m_pLibrary = LocalLibraryOf(m_pMovie.get());
  if (m_pLibrary == nullptr) {
    const std::string host = platform::files::HostPath(std::u16string_view(m_Path.CStr(), m_Path.length()));
    Debug::Trace(u"LibraryManager - the library \"%s\" did not load: its scene file %s (looked for at %hs) gave "
                 u"none; the lines above say why \n",
                 LibraryManager::ConvertPathToLibraryName(m_Path).CStr(), m_Path.CStr(), host.c_str());
  }
  return m_pLibrary;
}

bool ReferencedLibraryEntry::Load(DeserializerNodePtr& node, Movie* movie) {
  const char16_t* path = nullptr;
  // A refusal leaves the path already held unchanged.
  if (!node || !node->GetAttributeText(NameHash(u"Path"), path)) return false;
  CombinePath(movie != nullptr ? movie->GetPath().CStr() : u"", path, m_Path);
  return true;
}

int ReferencedLibraryEntry::AddRef() { return ++_referenceCount; }

// Returns the new count and unloads nothing at 0; that is left to the caller. After one AddRef,
// the first Release returns 0 and a second asserts and returns -1, with the count still 0.
int ReferencedLibraryEntry::Release() {
  if (_referenceCount == 0) {
    Debug::AssertFailure(u"_referenceCount > -1", u".\\src\\LibraryManager", 117);
    return -1;
  }
  return --_referenceCount;
}

boost::intrusive_ptr<Movie> ReferencedLibraryEntry::TakeMovie() {
  // The library came from the movie being handed away, so the pointer must not outlive it here.
  // m_bLoadTried stays as it was: once a load was tried, GetLibrary returns null from now on
  // instead of loading again.
  m_pLibrary = nullptr;
  return std::move(m_pMovie);
}

}  // namespace tessel7
