// ListLayoutContract_test.cpp - the layout contract run against the stand-in layout. Each real
// layout instantiates the same suite with its own maker.
#include "ListLayoutContract.h"
#include "StandInLayout.h"

namespace {

using namespace listtest;

struct MakeStandIn {
  static std::unique_ptr<tessel7::IListLayout> Make() { return std::make_unique<StandInLayout>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(StandIn, ListLayoutContract, MakeStandIn);

}  // namespace
