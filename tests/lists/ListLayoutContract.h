// ListLayoutContract.h - what every layout of an indexed list promises, as a typed test suite that
// each layout's tests instantiate with a maker of that layout (MakeWithRows for the layouts that
// take a cell size):
//
//   struct MakeTile { static std::unique_ptr<tessel7::IListLayout> Make() { ... } };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Tile, ListLayoutContract, MakeTile);
//
// Checked: the one-argument JumpToIndex lands where the three-argument one with the closest
// alignment and Snap does; a second Initialize finalizes the first binding (the first generator is
// reset and no longer heard); null arguments are traced and touch nothing; without a generator
// there are no items and no item under any point.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "tessel7/lists/IListLayout.h"

namespace listtest {

// The maker of a layout whose cells are 40-pixel rows as wide as the viewport.
template <class Layout>
struct MakeWithRows {
  static std::unique_ptr<tessel7::IListLayout> Make() {
    auto layout = std::make_unique<Layout>();
    layout->SetItemSize(0, 40, 0);
    return layout;
  }
};

template <class Maker>
class ListLayoutContract : public ::testing::Test {
 protected:
  // A generator of `entries` items, initialized with the host.
  std::unique_ptr<TestGenerator> MakeGenerator(int entries) {
    collections.emplace_back(new ScriptedCollection);
    collections.back()->count = entries;
    auto generator = std::make_unique<TestGenerator>(collections.back().get());
    generator->Initialize(&host, &platform, &library);
    return generator;
  }
  // Slots of the layout on the generator's change events.
  static int Listeners(TestGenerator& generator) {
    return generator.ItemsAdded.GetConnectedCount() + generator.ItemsRemoved.GetConnectedCount() +
           generator.ItemsReplaced.GetConnectedCount() + generator.CollectionReset.GetConnectedCount();
  }

  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  std::vector<boost::intrusive_ptr<ScriptedCollection>> collections;
};

TYPED_TEST_SUITE_P(ListLayoutContract);

TYPED_TEST_P(ListLayoutContract, OneArgumentJumpIsTheClosestAlignmentAtOnce) {
  auto generator = this->MakeGenerator(200);
  auto closest = TypeParam::Make();
  auto aligned = TypeParam::Make();
  closest->Initialize(generator.get(), &this->host);
  closest->PerformLayout();
  closest->JumpToIndex(120);
  closest->PerformLayout();
  const Vector3F jumped = closest->GetScrollOffset();
  closest->Finalize();
  aligned->Initialize(generator.get(), &this->host);
  aligned->PerformLayout();
  aligned->JumpToIndex(120, ListAlignment::ClosestVertical, ListAlignmentOptions::Snap);
  aligned->PerformLayout();
  const Vector3F expected = aligned->GetScrollOffset();
  aligned->Finalize();
  EXPECT_EQ(jumped.x, expected.x);
  EXPECT_EQ(jumped.y, expected.y);
}

TYPED_TEST_P(ListLayoutContract, ASecondInitializeFinalizesTheFirstBinding) {
  auto first = this->MakeGenerator(5);
  auto second = this->MakeGenerator(3);
  auto layout = TypeParam::Make();
  const int quiet = this->Listeners(*first);
  layout->Initialize(first.get(), &this->host);
  EXPECT_TRUE(layout->IsInitialized());
  EXPECT_GT(this->Listeners(*first), quiet);
  EXPECT_EQ(layout->GetItemCount(), 5);
  first->RealizeItem(2);
  layout->Initialize(second.get(), &this->host);
  EXPECT_TRUE(this->trace.Contains("!m_Initialized"));
  EXPECT_EQ(this->Listeners(*first), quiet);
  EXPECT_EQ(first->GetItem(2), nullptr) << "the first generator was reset";
  EXPECT_EQ(layout->GetItemCount(), 3);
  layout->Finalize();
  EXPECT_FALSE(layout->IsInitialized());
  EXPECT_EQ(this->Listeners(*second), quiet);
  second->Reset();
}

TYPED_TEST_P(ListLayoutContract, NullArgumentsAreTracedAndTouchNothing) {
  auto layout = TypeParam::Make();
  layout->Initialize(nullptr, &this->host);
  EXPECT_TRUE(this->trace.Contains("pGenerator != NULL"));
  layout->PerformLayout();
  EXPECT_EQ(layout->GetItemCount(), 0);
  EXPECT_EQ(layout->GetIndexAtPoint(10, -10), -1);
  if (layout->IsInitialized()) layout->Finalize();

  auto generator = this->MakeGenerator(4);
  const int quiet = this->Listeners(*generator);
  this->host.dispatcherAsked = 0;
  auto unhosted = TypeParam::Make();
  unhosted->Initialize(generator.get(), nullptr);
  EXPECT_TRUE(this->trace.Contains("pHost != NULL"));
  EXPECT_EQ(this->host.dispatcherAsked, 0);
  if (unhosted->IsInitialized()) unhosted->Finalize();
  EXPECT_EQ(this->Listeners(*generator), quiet);
}

TYPED_TEST_P(ListLayoutContract, WithoutAGeneratorThereIsNothingAnywhere) {
  auto layout = TypeParam::Make();
  EXPECT_FALSE(layout->IsInitialized());
  EXPECT_EQ(layout->GetItemCount(), 0);
  for (float x : {0.0f, 10.0f, 239.0f, -5.0f})
    for (float y : {0.0f, -1.0f, -160.0f, -319.0f, 5.0f}) EXPECT_EQ(layout->GetIndexAtPoint(x, y), -1) << x << "," << y;
  this->trace.Clear();
  layout->Finalize();
  EXPECT_TRUE(this->trace.Contains("m_Initialized"));
}

REGISTER_TYPED_TEST_SUITE_P(ListLayoutContract, OneArgumentJumpIsTheClosestAlignmentAtOnce,
                            ASecondInitializeFinalizesTheFirstBinding, NullArgumentsAreTracedAndTouchNothing,
                            WithoutAGeneratorThereIsNothingAnywhere);

}  // namespace listtest
