// ILibraryGenerator.h - the components from which a generator builds its head and tail items.
// Binding one gives the generator that item from then on (its count grows by one, without an
// event).
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class Movie;

class TESSEL7_API ILibraryGenerator {
 public:
  // Character `id` of the library named `library` in the movie.
  virtual void SetHeadItemComponent(Movie* movie, const Bstrlib::BString& library, int id) = 0;
  virtual void SetTailItemComponent(Movie* movie, const Bstrlib::BString& library, int id) = 0;

 protected:
  ILibraryGenerator() = default;
  ~ILibraryGenerator() = default;
};

}  // namespace tessel7
