// Tests of the lifeline of layouts and generators: holds stop holding once the object is bound anew,
// and stop living once it is retired; a copied object's lifeline is its own.
#include <gtest/gtest.h>

#include "tessel7/foundation/Lifetime.h"
#include "tessel7/lists/Lifeline.h"

namespace {

using tessel7::Lifeline;

struct Bound : ostrim::Lifetime {
  Bound() : lifeline(*this) {}
  Bound(const Bound& other) : Lifetime(other), lifeline(*this) {}
  Lifeline lifeline;
};

TEST(Lifeline, HoldsEndWithTheBindingAndLivesEndWithTheObject) {
  Bound object;
  Lifeline::Hold hold(object.lifeline);
  object.lifeline.Rebind();
  EXPECT_TRUE(hold.Lives());
  EXPECT_FALSE(hold.Holds()) << "bound anew";
  Lifeline::Hold later(object.lifeline);
  EXPECT_TRUE(later.Holds());

  Bound copy(object);
  Lifeline::Hold onCopy(copy.lifeline);
  object.Retire();
  EXPECT_FALSE(later.Lives());
  EXPECT_FALSE(later.Holds());
  EXPECT_TRUE(onCopy.Holds()) << "a copied object's lifeline is its own";
}

}  // namespace
