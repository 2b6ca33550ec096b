// Tests of the memory ceiling's counted heap and fast heap: what a thread allocates inside an engine
// call counts until it is freed (on any thread), nothing outside one does; a refusing call refuses
// the requests of a library that takes refusals once they would pass the ceiling (operator new
// throws, its nothrow form and the fast heap answer null, a block that was there stays as it was)
// and counts the others' past it; a call into a script refuses nothing; holdings count by hand.
#include "luart/ceiling.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "ScriptState.h"
#include "luart/fastheap.h"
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

// The test program says it takes refusals here, for the rest of the process: the first of the tests
// that need it to.
TEST(CountedHeap, ARefusingCallRefusesPastTheCeilingOnlyWhatALibraryThatTakesRefusalsAsksFor) {
  const Room room(4 * kBlock);
  const size_t before = luart::MemoryInUse();
  const luart::EngineCall call(true);
  {
    std::unique_ptr<char[]> past(NewBlock(8 * kBlock));
    EXPECT_GE(luart::MemoryInUse(), before + 8 * kBlock) << "counted, not refused, before the program says so";
    EXPECT_FALSE(luart::Fits(0));
  }

  luart::TakesRefusals(reinterpret_cast<const void*>(&NewBlock));
  std::unique_ptr<char[]> fits(NewBlock(kBlock));
  EXPECT_THROW(NewBlock(8 * kBlock), std::bad_alloc);
  EXPECT_EQ(NewBlockOrNull(8 * kBlock), nullptr);
  EXPECT_EQ(fast_malloc(8 * kBlock), nullptr);
  void* grown = fast_malloc(kBlock);
  ASSERT_NE(grown, nullptr);
  static_cast<char*>(grown)[0] = 'k';
  EXPECT_EQ(fast_realloc(grown, 8 * kBlock), nullptr);
  EXPECT_EQ(get_pointer_size(grown), kBlock) << "a refused growth leaves the block as it was";
  EXPECT_EQ(static_cast<char*>(grown)[0], 'k');
  fast_free(grown);
  fits.reset();
  EXPECT_EQ(luart::MemoryInUse(), before) << "nothing refused was counted";
}

// A native function a script calls inside a refusing call: it asks for more than the ceiling.
int AllocatePast(lua_State* L) {
  std::unique_ptr<char[]> block(NewBlock(8 * kBlock));
  lua_pushboolean(L, block != nullptr);
  return 1;
}

TEST(CountedHeap, NeitherAScriptCallNorAnUnrefusedSpanRefuses) {
  luart::TakesRefusals(reinterpret_cast<const void*>(&NewBlock));
  luarttest::ScriptState L;
  lua_register(L, "allocate", AllocatePast);
  const Room room(4 * kBlock);
  const luart::EngineCall call(true);
  {
    const luart::Unrefused unrefused;
    EXPECT_NO_THROW(std::unique_ptr<char[]>(NewBlock(8 * kBlock)));
  }
  EXPECT_EQ(luarttest::Call(L, "assert(allocate())"), "") << "the script refuses the engine nothing";
  EXPECT_THROW(NewBlock(8 * kBlock), std::bad_alloc) << "the call refuses again once the script returns";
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
