// LibraryManager.h - the libraries a movie can reach, filed under short library names.
// Every movie holds one (counted). It files the movie's own library under the name of the movie's
// path, and the libraries of the scene files that the movie's file references ("LibraryReference"
// elements) under theirs. A library name is the lower-cased file name without its extension
// ("\scenes\Home.t7" files as "home"), "local" for an empty path. A referenced file is read on the
// first request for its library, as a movie of its own in libraries-only mode, through the process's
// movie loader; a file that yields no library is not read again. Referenced libraries carry a use
// count through which users add and remove them; an entry whose count comes back to 0 is removed,
// but a loaded movie whose characters are still held elsewhere stays alive with the manager, so no
// character or clip made from it is left with a dead movie. UI thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/CountedObject.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/URL.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/ILibraryEntry.h"

namespace tessel7 {

class Library;
class Movie;

class TESSEL7_API LibraryManager : public CountedObject {
 public:
  // Loads a scene file as a movie in libraries-only mode with the locale code; empty when it can't.
  using MovieLoader = boost::intrusive_ptr<Movie> (*)(const Bstrlib::BString& path,
                                                      const Bstrlib::BString& localeCode);
  // Installs the loader of referenced scene files and returns the one before (Movie::LoadLibraries
  // at start; with none, a referenced library is never found).
  static MovieLoader SetMovieLoader(MovieLoader loader);
  static boost::intrusive_ptr<Movie> LoadLibraryMovie(const Bstrlib::BString& path,
                                                      const Bstrlib::BString& localeCode);

  LibraryManager();
  LibraryManager(const LibraryManager&) = delete;
  LibraryManager& operator=(const LibraryManager&) = delete;
  ~LibraryManager() override;

  // Files the libraries of the scene file's "LibraryManager" element (the first entry of a name
  // stays); false without one, and then nothing is filed.
  bool Load(DeserializerNodePtr& root, Movie* movie);
  // Files a new, empty library for the movie (unless its name is filed already); true.
  bool InitializeNewLocalLibrary(Movie* movie);
  // Files the path as a referenced library when its name is new, and adds a user; true.
  bool AddReferencedLibrary(const Bstrlib::BString& path);
  // The same for a movie loaded already, which is then never loaded again.
  bool AddReferencedLibrary(Movie* movie);
  // Removes a user; the entry goes when none is left. False when the name is not filed, and when
  // the entry has no user to remove (the local library, or a count of 0: traced as misuse).
  bool RemoveReferencedLibrary(const Bstrlib::BString& path);
  bool RemoveReferencedLibrary(Movie* movie);
  // The library filed under the name (or the name of the path); null when none. `addReference`
  // adds a user first.
  Library* GetLibrary(const Bstrlib::BString& nameOrPath, bool addReference);
  Library* GetLibrary(Movie* movie, bool addReference);
  // By the URL's text without its parameters, named by the path rule.
  Library* GetLibrary(const ostrim::URL& url, bool addReference);
  bool IsFiled(const Bstrlib::BString& name) const { return m_Libraries.count(name) != 0; }
  // The names filed, in name order, quoted and separated by commas (for traces).
  Bstrlib::BString ListNames() const;
  // The name filed that `written` may have meant, one or two edits away (NearestName.h); empty when
  // none is, or when `written` is filed.
  std::u16string NameMeant(std::u16string_view written) const;
  const Bstrlib::BString& GetLocaleCode() const { return m_LocaleCode; }

  // The lower-cased file name without its last extension; "local" for an empty path.
  static Bstrlib::BString ConvertPathToLibraryName(const Bstrlib::BString& path);
  // The lower-cased file name cut at its first dot; "local" for an empty URL.
  static Bstrlib::BString ConvertPathToLibraryName(const ostrim::URL& url);

 private:
  // False (and the entry is dropped) when the name is filed already.
  bool File(const Bstrlib::BString& name, std::unique_ptr<ILibraryEntry> entry);
  bool RemoveByName(const Bstrlib::BString& name);

  std::map<Bstrlib::BString, std::unique_ptr<ILibraryEntry>> m_Libraries;
  Bstrlib::BString m_LocaleCode;
  // Movies of removed entries whose characters were still in use.
  std::vector<boost::intrusive_ptr<Movie>> m_Retired;
};

}  // namespace tessel7
