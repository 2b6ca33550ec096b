// ReferencedLibraryEntry.h - the entry of another scene file's library.
// The entry records the file's path; its first GetLibrary loads the file as a movie of its own in
// libraries-only mode (through the library manager's movie loader) and serves that movie's own
// library from then on. A file that yields no library is not read again. Users add and remove the
// entry through its count, which never goes below 0.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/scene/ILibraryEntry.h"
#include "tessel7/scene/Movie.h"

namespace tessel7 {

class ReferencedLibraryEntry : public ILibraryEntry {
 public:
  ReferencedLibraryEntry(const Bstrlib::BString& path, const Bstrlib::BString& localeCode);
  // An entry over a movie loaded already: never loaded again.
  explicit ReferencedLibraryEntry(Movie* movie);
  ~ReferencedLibraryEntry() override;

  Library* GetLibrary() override;
  // Reads "Path", resolved against the folder of the movie's own file; false without one.
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  int AddRef() override;
  int Release() override;

  const Bstrlib::BString& GetPath() const { return m_Path; }
  // The loaded movie, taken out of the entry; empty while not loaded.
  boost::intrusive_ptr<Movie> TakeMovie();

 private:
  int _referenceCount = 0;
  boost::intrusive_ptr<Movie> m_pMovie;
  Bstrlib::BString m_Path;
  Library* m_pLibrary = nullptr;
  Bstrlib::BString m_LocaleCode;
  bool m_bLoadTried = false;
};

}  // namespace tessel7
