// Tests of the deferred deletions: when a deletion waits and when it is done, in which order, and
// what the deletions' own destructors may do.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.hpp>

#include "luart/ceiling.h"
#include "luart/faults.h"
#include "luart/limits.h"
#include "luart/state.h"
#include "tessel7/foundation/DeferredDelete.h"

namespace {

using ostrim::DeferredDelete;

// Writes its name into the log when it is deleted; a deletion of `next` may be chained to it.
struct Logged {
  Logged(std::vector<std::string>& log, std::string name, Logged* next = nullptr)
      : log(log), name(std::move(name)), next(next) {}
  ~Logged() {
    log.push_back(name);
    DeferredDelete::Delete(next);
  }
  std::vector<std::string>& log;
  std::string name;
  Logged* next;
};

// Queues one more deletion and drains the queue as it is deleted, as a script's quit() run by a
// handler its deletion fires does.
struct Draining : Logged {
  using Logged::Logged;
  ~Draining() {
    DeferredDelete::Delete(new Logged(log, "queued by it"));
    DeferredDelete::Drain();
  }
};

TEST(DeferredDelete, WithNothingUnderWayADeletionIsDoneAtOnce) {
  std::vector<std::string> log;
  DeferredDelete::Delete(new Logged(log, "a"));
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  EXPECT_FALSE(DeferredDelete::Deferring());
}

TEST(DeferredDelete, DeletionsWaitForTheEndOfTheOutermostScopeAndGoInTheirOrder) {
  std::vector<std::string> log;
  {
    const DeferredDelete::Scope outer;
    {
      const DeferredDelete::Scope inner;
      DeferredDelete::Delete(new Logged(log, "a"));
    }
    EXPECT_TRUE(log.empty()) << "the inner scope's end is no safe point";
    // A flush asked for inside an engine call does nothing.
    DeferredDelete::Flush();
    EXPECT_TRUE(log.empty());
    DeferredDelete::Delete(new Logged(log, "b"));
    EXPECT_EQ(DeferredDelete::Waiting(), 2u);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(DeferredDelete::Waiting(), 0u);
}

TEST(DeferredDelete, AHoldDefersButItsEndIsNoSafePoint) {
  std::vector<std::string> log;
  {
    const DeferredDelete::Hold hold;  // a call out to a script
    DeferredDelete::Delete(new Logged(log, "a"));
  }
  EXPECT_TRUE(log.empty()) << "the engine code that called the script goes on";
  DeferredDelete::Flush();
  EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST(DeferredDelete, DeletionsThatDestructorsCauseWaitTheirTurnInTheSameFlush) {
  std::vector<std::string> log;
  {
    const DeferredDelete::Scope scope;
    DeferredDelete::Delete(new Logged(log, "parent", new Logged(log, "child")));
    DeferredDelete::Delete(new Logged(log, "sibling"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "sibling", "child"}));
  EXPECT_EQ(DeferredDelete::Waiting(), 0u);
}

TEST(DeferredDelete, AScopeLeftByAnExceptionLeavesWhatWaitsForTheNextSafePoint) {
  std::vector<std::string> log;
  try {
    const DeferredDelete::Scope scope;
    DeferredDelete::Delete(new Logged(log, "a"));
    throw std::runtime_error("a script error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(log.empty());
  { const DeferredDelete::Scope next; }
  EXPECT_EQ(log, std::vector<std::string>{"a"});
}

// The process ends inside an engine call (a script's quit()): everything waiting goes first,
// whatever calls are under way, each object once, also when a deletion drains in turn.
TEST(DeferredDelete, ADrainDeletesWhatWaitsInsideEngineCallsEachObjectOnce) {
  std::vector<std::string> log;
  {
    const DeferredDelete::Scope call;
    const DeferredDelete::Hold script;
    DeferredDelete::Delete(new Draining(log, "draining", new Logged(log, "child")));
    DeferredDelete::Delete(new Logged(log, "sibling"));
    DeferredDelete::Drain();
    // The inner drain goes on from the entry being deleted: what waits behind it, then what it queued.
    EXPECT_EQ(log, (std::vector<std::string>{"sibling", "queued by it", "draining", "child"}));
    EXPECT_EQ(DeferredDelete::Waiting(), 0u);
    EXPECT_TRUE(DeferredDelete::Deferring()) << "the calls under way still defer";
    DeferredDelete::Delete(new Logged(log, "later"));
    EXPECT_EQ(log.size(), 4u);
  }
  EXPECT_EQ(log.back(), "later");
}

// Keeps its room in the queue from when it is made, for its deletion by another's destructor.
struct KeepsRoom {
  explicit KeepsRoom(std::vector<std::string>& log) : log(log) {}
  ~KeepsRoom() { log.push_back("kept"); }
  std::vector<std::string>& log;
  DeferredDelete::Room room{DeferredDelete::kKept};
};

// Gives up the other object into its kept room as it is deleted, asking the heap for nothing.
struct GivesUp {
  ~GivesUp() {
    luart::FailCountedRequest(1);
    DeferredDelete::Delete(other, &other->room);
    allocated = !luart::CountedFailurePending();
    luart::FailCountedRequest(0);
  }
  KeepsRoom* other;
  bool& allocated;
};

// Room kept by an object, made at a safe point, stays made through the safe points after it and
// takes the object's deletion without allocating, also from a destructor that a flush runs.
TEST(DeferredDelete, KeptRoomStaysMadeThroughSafePointsAndTakesTheDeletionWithoutAllocating) {
  std::vector<std::string> log;
  auto* kept = new KeepsRoom(log);
  bool allocated = true;
  {
    const DeferredDelete::Scope earlier;
    for (int i = 0; i < 100; ++i) DeferredDelete::Delete(new Logged(log, "earlier"));
  }
  log.clear();
  {
    const DeferredDelete::Scope call;
    DeferredDelete::Delete(new GivesUp{kept, allocated});
  }
  EXPECT_FALSE(allocated);
  EXPECT_EQ(log, std::vector<std::string>{"kept"});
  EXPECT_EQ(DeferredDelete::Waiting(), 0u);
}

}  // namespace

// A door inside a call into scripts frees what that call's scripts made themselves (stamped after
// the call began) and nothing else: not what is older (the engine code below the call may hold it),
// not what came unstamped, not while an engine call opened above the call into scripts is under way.
// What the freed objects' destructors queue waits; everything waits out the frame otherwise.
TEST(DeferredDelete, ADoorInsideACallIntoScriptsFreesOnlyWhatThatCallMadeItself) {
  std::vector<std::string> log;
  {
    const DeferredDelete::Scope frame;
    const uint64_t beforeHandler = DeferredDelete::MadeNow();
    const DeferredDelete::Hold handler;
    const uint64_t inHandler = DeferredDelete::MadeNow();
    const auto queue = [&log](const char* name, uint64_t made, Logged* next = nullptr) {
      DeferredDelete::Run(new Logged(log, name, next), [](void* p) { delete static_cast<Logged*>(p); }, nullptr, made);
    };
    queue("older", beforeHandler);
    queue("unstamped", 0);
    queue("made", inHandler, new Logged(log, "its chained deletion"));
    {
      const DeferredDelete::Hold nested;  // a handler that a bound call fired, ended since
      queue("made in a nested handler", DeferredDelete::MadeNow());
    }
    {
      const DeferredDelete::Scope call;  // an engine call above the handler: no door's place
      DeferredDelete::FreeWhatIsSafe();
      EXPECT_TRUE(log.empty());
    }
    {
      const DeferredDelete::Hold inner;  // a call into scripts inside it: the others are older
      DeferredDelete::FreeWhatIsSafe();
      EXPECT_TRUE(log.empty());
    }
    DeferredDelete::FreeWhatIsSafe();
    EXPECT_EQ(log, (std::vector<std::string>{"made", "made in a nested handler"}));
    EXPECT_EQ(DeferredDelete::Waiting(), 3u);
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"older", "unstamped", "its chained deletion"}));
}

namespace {

// What the memory ceiling's engine calls open on the thread make of it, as an inner scope sees it.
struct SeenCalls {
  int calls;
  bool refusing;
  bool working;
  bool operator==(const SeenCalls& other) const {
    return calls == other.calls && refusing == other.refusing && working == other.working;
  }
};
SeenCalls g_seen;
bool g_innerRefuses;

std::unique_ptr<DeferredDelete::Scope> OpenScope(bool refusing) {
  return refusing ? std::make_unique<DeferredDelete::Scope>(DeferredDelete::kRefusing)
                  : std::make_unique<DeferredDelete::Scope>();
}

int InnerScope(lua_State*) {
  const auto scope = OpenScope(g_innerRefuses);
  const luart::detail::HeapThread& thread = luart::detail::ThisHeapThread();
  g_seen = SeenCalls{thread.calls, luart::Refusing(), thread.working > 0};
  return 0;
}

}  // namespace

// One engine call per entry: a scope nested in an entry's scope opens no second call; a script's
// call of a bound operation (a refusing scope) opens its own where the work does not refuse, as any
// scope does inside a script's run (the engine works again there, refused by no state).
TEST(DeferredDelete, AScopeNestedInAnEntryOpensNoSecondEngineCall) {
  struct Case {
    const char* name;
    bool outerRefuses;
    bool innerRefuses;
    bool inScript;  // the inner scope is a call from a script that the outer scope's work runs
    SeenCalls expected;
  };
  const Case cases[] = {
      {"a scope in an entry's scope", false, false, false, {1, false, true}},
      {"a scope in a bound call's", true, false, false, {1, true, true}},
      {"a bound call's scope in an entry's scope", false, true, false, {2, true, true}},
      {"a bound call's scope in a bound call's", true, true, false, {1, true, true}},
      {"a bound call from a script", false, true, true, {2, true, true}},
      {"a scope from a script", false, false, true, {2, false, true}},
  };
  lua_State* L = luart::NewState();
  ASSERT_NE(L, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_innerRefuses = c.innerRefuses;
    g_seen = SeenCalls{-1, false, false};
    {
      const auto outer = OpenScope(c.outerRefuses);
      if (c.inScript) {
        lua_pushcfunction(L, InnerScope);
        EXPECT_EQ(luart::ProtectedCall(L, 0, 0, 0), 0);
      } else {
        InnerScope(L);
      }
    }
    EXPECT_TRUE(g_seen == c.expected) << "calls " << g_seen.calls << ", refusing " << g_seen.refusing << ", working "
                                      << g_seen.working;
    EXPECT_EQ(luart::detail::ThisHeapThread().calls, 0);
  }
  lua_close(L);
}
