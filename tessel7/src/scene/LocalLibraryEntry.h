// LocalLibraryEntry.h - the entry of a movie's own library: made with the entry, loaded from the
// movie's scene file, and without a use count (counting on it is traced as misuse).
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/scene/ILibraryEntry.h"
#include "tessel7/scene/Library.h"

namespace tessel7 {

class LocalLibraryEntry : public ILibraryEntry {
 public:
  explicit LocalLibraryEntry(Movie* movie);
  ~LocalLibraryEntry() override;

  Library* GetLibrary() override;
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  int AddRef() override;
  int Release() override;

 private:
  boost::intrusive_ptr<Library> m_pLibrary;
};

}  // namespace tessel7
