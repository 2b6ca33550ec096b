// Tests of the memory ceiling's counted heap and fast heap: what a thread allocates inside an engine
// call counts until it is freed (on any thread), nothing outside one does, and nothing is refused
// for the ceiling; the script states refuse only a script running in a protected call, never the
// engine's work in them; holdings count by hand and are refused at their maker.
#include "luart/ceiling.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ScriptState.h"
#include "luart/fastheap.h"
#include "luart/guard.h"
#include "luart/limits.h"

namespace {

// A ceiling `room` bytes above what is held now, for the test's span.
class Room {
 public:
  explicit Room(size_t room) : m_limit(luart::MemoryLimit()) { luart::SetMemoryLimit(luart::MemoryInUse() + room); }
  ~Room() { luart::SetMemoryLimit(m_limit); }

 private:
  size_t m_limit;
};

constexpr size_t kBlock = size_t(1) << 20;

// Allocations the test program makes itself, not inlined, so that they are asked for from its code.
[[gnu::noinline]] char* NewBlock(size_t size) { return new char[size]; }
[[gnu::noinline]] char* NewBlockOrNull(size_t size) { return new (std::nothrow) char[size]; }

TEST(CountedHeap, AnEngineCallCountsWhatItsThreadAllocatesUntilItIsFreedOnAnyThread) {
  const size_t before = luart::MemoryInUse();
  std::unique_ptr<char[]> outside(NewBlock(kBlock));
  EXPECT_EQ(luart::MemoryInUse(), before) << "outside an engine call nothing counts";

  std::unique_ptr<char[]> inside;
  void* fast = nullptr;
  {
    const luart::EngineCall call;
    inside.reset(NewBlock(kBlock));
    fast = fast_malloc(kBlock);
  }
  EXPECT_GE(luart::MemoryInUse(), before + 2 * kBlock);
  std::thread([&] {
    inside.reset();
    fast_free(fast);
  }).join();
  EXPECT_EQ(luart::MemoryInUse(), before);
  outside.reset();
  EXPECT_EQ(luart::MemoryInUse(), before);
}

// Each thread adds its changes of the sum in batches: what another thread holds is seen within one
// batch (kTallySlack), and the whole of it once that thread has ended.
TEST(CountedHeap, AnotherThreadsBlocksReachTheSumWithinABatchAndWholeAsItEnds) {
  constexpr int kBlocks = 100;
  constexpr size_t kSmall = 1000;
  const size_t before = luart::MemoryInUse();
  size_t held = 0;
  size_t heldAfterFree = 0;
  std::thread([&] {
    std::unique_ptr<char[]> blocks[kBlocks];
    {
      const luart::EngineCall call;
      for (auto& block : blocks) block.reset(NewBlock(kSmall));
    }
    // Seen from here the thread's own part is exact.
    held = luart::MemoryInUse();
    for (auto& block : blocks) block.reset();
    heldAfterFree = luart::MemoryInUse();
  }).join();
  EXPECT_GE(held, before + kBlocks * kSmall);
  EXPECT_EQ(heldAfterFree, before);
  EXPECT_EQ(luart::MemoryInUse(), before) << "the thread's end added what its tally kept";

  std::unique_ptr<char[]> kept[kBlocks];
  std::thread([&] {
    const luart::EngineCall call;
    for (auto& block : kept) block.reset(NewBlock(kSmall));
  }).join();
  EXPECT_GE(luart::MemoryInUse(), before + kBlocks * kSmall);
  const size_t whole = luart::MemoryInUse();
  for (auto& block : kept) block.reset();  // freed here: this thread's own tally gives it back
  EXPECT_EQ(luart::MemoryInUse(), before);
  EXPECT_LE(whole - before - kBlocks * kSmall, size_t(kBlocks) * 64) << "headers only";
}

TEST(CountedHeap, NothingAnEngineCallAsksForIsRefusedForTheCeiling) {
  const Room room(4 * kBlock);
  const size_t before = luart::MemoryInUse();
  const luart::EngineCall call(true);
  std::unique_ptr<char[]> past;
  EXPECT_NO_THROW(past.reset(NewBlock(8 * kBlock)));
  std::unique_ptr<char[]> nothrow(NewBlockOrNull(8 * kBlock));
  EXPECT_NE(nothrow, nullptr);
  void* fast = fast_malloc(8 * kBlock);
  ASSERT_NE(fast, nullptr);
  static_cast<char*>(fast)[0] = 'k';
  fast = fast_realloc(fast, 16 * kBlock);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(static_cast<char*>(fast)[0], 'k');
  EXPECT_GE(luart::MemoryInUse(), before + 32 * kBlock) << "all of it counted";
  EXPECT_FALSE(luart::Fits(0));
  fast_free(fast);
  past.reset();
  nothrow.reset();
  EXPECT_EQ(luart::MemoryInUse(), before);
}

// Engine work inside a script's call: a bound operation pushing a long string (an engine call).
int PushPast(lua_State* L) {
  const luart::EngineCall call(true);
  const std::string big(24 * kBlock, 'e');
  lua_pushlstring(L, big.data(), big.size());
  return 1;
}

// The script states refuse only a script running inside a protected call: the engine's pushes
// outside one (even under a protection of its own, as Protect gives), its work inside a script's
// call and what an unrefused span pushes all go through past the ceiling, counted; the script's
// own next request is refused.
TEST(CountedHeap, TheStatesRefuseOnlyAScriptRunningInAProtectedCall) {
  luarttest::ScriptState L;
  lua_register(L, "engineWork", PushPast);
  const Room room(4 * kBlock);
  const size_t before = luart::MemoryInUse();
  EXPECT_EQ(luart::Protect(L, [](lua_State* state) {
              const std::string big(24 * kBlock, 'o');
              lua_pushlstring(state, big.data(), big.size());
              lua_setglobal(state, "outside");
            }),
            0);
  EXPECT_GE(luart::MemoryInUse(), before + 24 * kBlock);
  EXPECT_EQ(luarttest::Call(L, "inside = engineWork() assert(#inside == 24 * 2^20)"), "");
  EXPECT_EQ(luarttest::Call(L, "local s = string.rep('x', 2^20) .. 'y'").rfind("test:1: not enough memory (", 0), 0u);
  const int top = lua_gettop(L);
  {
    const luart::Unrefused unrefused;
    lua_pushlstring(L, std::string(8 * kBlock, 'u').c_str(), 8 * kBlock);
  }
  lua_settop(L, top);
  lua_pushnil(L);
  lua_setglobal(L, "outside");
  lua_pushnil(L);
  lua_setglobal(L, "inside");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(luarttest::Call(L, "local s = string.rep('x', 2^20) .. 'y'"), "") << "once let go of, there is room";
}

TEST(CountedHeap, HoldingsCountByHandAndAreRefusedPastTheCeiling) {
  const Room room(4 * kBlock);
  const size_t before = luart::MemoryInUse();
  EXPECT_TRUE(luart::Hold(3 * kBlock));
  EXPECT_FALSE(luart::Hold(2 * kBlock));
  EXPECT_EQ(luart::MemoryInUse(), before + 3 * kBlock);
  luart::HoldAnyway(2 * kBlock);
  EXPECT_FALSE(luart::Fits(0));
  luart::Release(5 * kBlock);
  EXPECT_EQ(luart::MemoryInUse(), before);
}

// Bound operations as a script calls them, each taking a megabyte of engine memory: one frees it
// before it returns, the other keeps it (until the test lets go of them).
std::vector<std::unique_ptr<char[]>> g_kept;
int WorkInMemory(lua_State* L) {
  const luart::EngineCall call(true);
  std::unique_ptr<char[]>(NewBlock(kBlock)).reset();
  call.PaceCollector(L);
  return 0;
}
int KeepMemory(lua_State* L) {
  const luart::EngineCall call(true);
  g_kept.emplace_back(NewBlock(kBlock));
  call.PaceCollector(L);
  return 0;
}

// The script's collector is paced by what a bound operation still holds as it returns: with the
// step multiplier at its largest, a step for each megabyte would finish a collection of the whole
// heap at every call. A call that works in memory it frees sets off no step; one that keeps its
// megabyte still does.
TEST(CountedHeap, TheCollectorIsPacedByWhatACallStillHolds) {
  const struct {
    lua_CFunction operation;
    int fewest;
    int most;
  } cases[] = {{WorkInMemory, 0, 2}, {KeepMemory, 50, 100}};
  for (const auto& c : cases) {
    luarttest::ScriptState L;
    lua_register(L, "operation", c.operation);
    ASSERT_EQ(L.Run("hold = {} for i = 1, 100000 do hold[i] = {} end\n"
                    "collections = 0\n"
                    "local function sentinel()\n"  // counts the collections it lives through
                    "  getmetatable(newproxy(true)).__gc = function() collections = collections + 1 sentinel() end\n"
                    "end\n"
                    "sentinel()\n"
                    "collectgarbage('setstepmul', 10000) collectgarbage()\n"
                    "collections = 0\n"
                    "for i = 1, 100 do operation() end"),
              "");
    lua_getglobal(L, "collections");
    const int collections = static_cast<int>(lua_tointeger(L, -1));
    EXPECT_GE(collections, c.fewest);
    EXPECT_LE(collections, c.most);
    g_kept.clear();
  }
}

}  // namespace
