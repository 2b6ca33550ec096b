// Tests of the lifeline of layouts and generators: a released object goes when the last hold on it
// ends, holds stop holding once the object is bound anew or released, and a reclaimed object stays.
#include <gtest/gtest.h>

#include <memory>

#include "tessel7/Lifeline.h"

namespace {

using tessel7::Lifeline;

struct Counted {
  explicit Counted(int& deleted) : deleted(deleted) {}
  ~Counted() { ++deleted; }
  int& deleted;
  Lifeline lifeline;
};

TEST(Lifeline, AReleasedObjectGoesWhenItsLastHoldEnds) {
  int deleted = 0;
  auto* object = new Counted(deleted);
  object->lifeline.Release([object] { delete object; });
  EXPECT_EQ(deleted, 1) << "idle: at once";

  object = new Counted(deleted);
  {
    Lifeline::Hold outer(object->lifeline);
    {
      Lifeline::Hold inner(object->lifeline);
      EXPECT_TRUE(object->lifeline.IsBusy());
      object->lifeline.Release([object] { delete object; });
      EXPECT_FALSE(inner.Lives());
      EXPECT_FALSE(inner.Holds());
    }
    EXPECT_EQ(deleted, 1) << "an outer hold is still out";
  }
  EXPECT_EQ(deleted, 2);
}

TEST(Lifeline, HoldsEndWithTheBindingAndAReclaimedObjectStays) {
  int deleted = 0;
  auto object = std::make_unique<Counted>(deleted);
  Lifeline::Hold hold(object->lifeline);
  object->lifeline.Rebind();
  EXPECT_TRUE(hold.Lives());
  EXPECT_FALSE(hold.Holds()) << "bound anew";
  Lifeline::Hold later(object->lifeline);
  EXPECT_TRUE(later.Holds());

  Counted* raw = object.get();
  object->lifeline.Release([raw] { delete raw; });
  object->lifeline.Reclaim();
  EXPECT_TRUE(later.Holds());
  const Lifeline copy(object->lifeline);
  EXPECT_FALSE(copy.IsBusy()) << "a copied object's lifeline is its own";
}  // the holds end: the reclaimed object is not deleted by them

}  // namespace
