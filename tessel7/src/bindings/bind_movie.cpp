// bind_movie.cpp - the script class of the movie, "Movie": scripts get the movie they play in (they
// never make one) and can make its next frame step draw whatever the frame clock says.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/Movie.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Movie;

const bool kRegistered = [] {
  Tessel7Module().Add(ClassTable<Movie>(u"Movie", u"_p_tessel7__Movie", u"tessel7::Movie *")
                          .Methods({
                              Method<&Movie::UpdateReset>(u"UpdateReset"),
                          }));
  return true;
}();

}  // namespace
