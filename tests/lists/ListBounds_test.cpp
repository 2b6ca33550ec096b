// ListBounds_test.cpp - the bounds of the generators whatever a script sets them to: no item made
// while the scripts hold all the memory they may (and said once), and the cleanup settings past
// their bounds acting as the bounds, against a stand-in list whose dispatcher the tests pump by hand
// on a virtual clock. The bounds of a layout pass are tested with each layout, and those of forced
// passes with the list handlers of the bindings.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "bindings/ModuleState.h"
#include "ListTestDoubles.h"
#include "luart/limits.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using namespace listtest;

// Makes plain items (and no headers).
struct PlainSequentialGenerator : SequentialItemGeneratorBase<int> {
  using SequentialItemGeneratorBase::SequentialItemGeneratorBase;
  IListItem* InternalCreateNode(const int&) override { return new ComponentListItem; }
};

struct ListBoundsTest : ::testing::Test {
  ListBoundsTest() {
    for (int i = 0; i < 2000; ++i) entries->push_back(i);
    tile.Initialize(&host, &platform, &library);
    sequential.Initialize(&host, &platform, &library);
  }
  ~ListBoundsTest() override {
    tile.Finalize();
    sequential.Finalize();
  }
  size_t Hosted() { return host.node.GetChildren().size(); }
  static int Said() { return ProblemTally::Count(ProblemTally::kListBoundReached); }

  t7test::ScopedVirtualClock clock{5000};
  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<VectorNotify<int>> entries{new VectorNotify<int>};
  TestGenerator tile{entries.get()};
  PlainSequentialGenerator sequential{entries.get()};
};

TEST_F(ListBoundsTest, NoItemIsMadeWhileTheScriptsHoldAllTheirMemory) {
  bindingtest::ModuleState state;
  const size_t limit = luart::MemoryLimit();
  luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(1) << 20));
  // Strings of a kilobyte until one more (or a larger table of them) does not fit.
  ASSERT_EQ(scripttest::CallScript(state.L, "hog = {}\n"
                      "local ok, message = pcall(function() for i = 1, 1e9 do hog[i] = string.rep('x', 1000) .. i end end)\n"
                      "assert(message == 'not enough memory', message)"),
            "");
  const int said = Said();
  sequential.SetStartIndex(0);
  const struct {
    const char* generator;
    std::function<IListItem*()> realize;
  } generators[] = {
      {"random access", [this] { return tile.RealizeItem(0); }},
      {"sequential", [this] { return sequential.GetItem(0); }},
  };
  for (const auto& g : generators) {
    SCOPED_TRACE(g.generator);
    EXPECT_EQ(g.realize(), nullptr);
    EXPECT_EQ(g.realize(), nullptr);
  }
  EXPECT_EQ(Hosted(), 0u);
  EXPECT_EQ(Said(), said + 2) << "each generator says it once";
  EXPECT_TRUE(trace.Contains(": no item made while the scripts hold all the memory they may"));

  ASSERT_EQ(state.Run("hog = nil collectgarbage()"), "");
  for (const auto& g : generators) EXPECT_NE(g.realize(), nullptr) << g.generator << ": made once memory is freed";
  EXPECT_EQ(Hosted(), 2u);
  luart::SetMemoryLimit(limit);
}

TEST_F(ListBoundsTest, CleanupSettingsPastTheirBoundsActAsTheBounds) {
  const struct {
    int set;
    int pending;    // read back
    int idleDelay;  // read back
  } settings[] = {{INT_MAX, 1000, 10000}, {1000, 1000, 1000}, {-5, 0, 0}};
  for (IGenerator* generator : {static_cast<IGenerator*>(&tile), static_cast<IGenerator*>(&sequential)}) {
    for (const auto& s : settings) {
      generator->SetMaximumItemsPendingCleanup(s.set);
      generator->SetCleanupIdleDelay(s.set);
      EXPECT_EQ(generator->GetMaximumItemsPendingCleanup(), s.pending) << s.set;
      EXPECT_EQ(generator->GetCleanupIdleDelay(), s.idleDelay) << s.set;
    }
  }

  // A list scrolled on with both set past their bounds, by passes that come faster than the cleanup
  // (a script forcing them in a loop): at most 1000 items wait, and they go once it rested 10 s.
  tile.SetMaximumItemsPendingCleanup(INT_MAX);
  tile.SetCleanupIdleDelay(INT_MAX);
  for (unsigned index = 0; index < 1500; ++index) {
    tile.RealizeItem(index);
    tile.VirtualizeItem(index);
    clock.Advance(1);
  }
  EXPECT_EQ(tile.GetPendingCleanup().size(), 1000u);
  EXPECT_EQ(Hosted(), 1000u);
  EXPECT_EQ(*tile.GetPendingCleanup().begin(), 500u) << "the lowest went first";
  clock.Advance(10001);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(Hosted(), 0u);
  EXPECT_TRUE(tile.GetPendingCleanup().empty());
}

}  // namespace
