// ILibraryEntry.h - one library filed by a library manager: the movie's own library, or that of
// another scene file, loaded on first use, with a count of the users that added it.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/IDeserializerNode.h"

namespace tessel7 {

class Library;
class Movie;

class TESSEL7_API ILibraryEntry {
 public:
  virtual ~ILibraryEntry();
  // The library, loading it first when needed; null when there is none.
  virtual Library* GetLibrary() = 0;
  // Fills the entry from its scene-file element.
  virtual bool Load(DeserializerNodePtr& node, Movie* movie) = 0;
  // One user more; the new count (-1 for an entry without users).
  virtual int AddRef() = 0;
  // One user less; the new count (-1 when there was none to release).
  virtual int Release() = 0;
};

}  // namespace tessel7
