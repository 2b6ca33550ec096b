// LUASequentialGenerator.h - the sequential generator over int entries whose items scripts build:
// every step (headers or not, items, headers, sizes, groups) is answered by the script hooks of
// SequentialItemGeneratorBase<int>, and CreateComponentFromLibrary gives the hooks an item of a
// library component to hand over. Its script handle is the base's. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"

namespace tessel7 {

class Movie;

template <class T>
class LUASequentialGenerator;

template <>
class TESSEL7_API LUASequentialGenerator<int> : public SequentialItemGeneratorBase<int> {
 public:
  using SequentialItemGeneratorBase::SequentialItemGeneratorBase;

  // A new item of character `id` of the library named `library` in the movie, with the "Duration"
  // of the host's node; neither hosted nor remembered (a hook hands it over). Null, traced, while
  // the generator has no host.
  virtual IListItem* CreateComponentFromLibrary(Movie* movie, const Bstrlib::BString& library, int id);

  static SwigTypeInfo* s_pvSwigType;
};

}  // namespace tessel7
