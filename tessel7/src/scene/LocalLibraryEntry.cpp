// LocalLibraryEntry.cpp - a movie's own library.
#include "LocalLibraryEntry.h"

#include "tessel7/foundation/Debug.h"

namespace tessel7 {

// The library exists before Load fills it, so GetLibrary gives a non-null pointer even for an
// entry that was never loaded.
LocalLibraryEntry::LocalLibraryEntry(Movie* movie) : m_pLibrary(new Library()) {
  if (movie != nullptr) m_pLibrary->SetMovie(movie);
}

LocalLibraryEntry::~LocalLibraryEntry() = default;

// Borrowed pointer: the entry keeps its own reference, which its destructor drops.
Library* LocalLibraryEntry::GetLibrary() { return m_pLibrary.get(); }

bool LocalLibraryEntry::Load(DeserializerNodePtr& node, Movie* movie) { return m_pLibrary->Load(node, movie); }

// Like Release, changes no count: the -1 only marks the misuse.
int LocalLibraryEntry::AddRef() {
  Debug::AssertFailure(u"false", u".\\src\\LibraryManager", 38);
  return -1;
}

int LocalLibraryEntry::Release() {
  Debug::AssertFailure(u"false", u".\\src\\LibraryManager", 44);
  return -1;
}

}  // namespace tessel7
