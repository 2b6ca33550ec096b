// bind_scroll.cpp - the script class of the scroll-physics library's wrapper, "QuenroScrollWrap",
// and the module function "QuenroScrollWrap_Instance" that lends scripts the process's wrapper.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<QuenroScrollWrap>(u"QuenroScrollWrap", u"_p_QuenroScrollWrap", u"QuenroScrollWrap *")
                 .Methods({Method<&QuenroScrollWrap::IsApplyQuenroScroll>(u"IsApplyQuenroScroll")}));
  module.AddFunctions({Function<&QuenroScrollWrap::Instance>(u"QuenroScrollWrap_Instance")});
  return true;
}();

}  // namespace
