// ceiling.h - one memory ceiling for everything the engine holds for a scene: the script states'
// heaps, what the engine allocates while it works for a scene, and what it holds outside the heap
// (decoded pictures, textures, the blocks of a scene's arena). The ceiling is the scripts' memory
// limit (limits.h: SetMemoryLimit, MemoryInUse); one sum counts all of it.
//
// The counted heap: a program that hosts the engine links the counted operator new and delete
// (the object library luart_counted_new, see CountedNew.cpp), so that every block the process
// allocates through them carries a small header saying its size and whether it counts. A block
// counts when the thread that allocates it is inside an engine call (EngineCall below: the engine
// opens one at every entry, as it opens a deletion scope); it is given back to the sum when it is
// freed, whichever thread frees it. The counted heap refuses nothing for the ceiling: operator new
// throws only when the process itself has no memory, so no engine work is cut off half-way.
//
// The ceiling is enforced at doors, each before any state changes: the entry of a script's call of
// a bound operation (past the ceiling the call does nothing and the script gets "not enough
// memory"), the makers of holdings (Hold below, before a bitmap, a texture, an arena block), a
// scene load before each object, and work whose size a script sets, checked for its size before it
// starts (Fits). What one call the door lets in makes the engine hold takes the sum past the
// ceiling by that much at most; the next door refuses. The script states' own allocations are
// refused past the ceiling only while a script runs inside a protected call, never while the engine
// works in a state (EngineCall and Unrefused below), so no Lua API call the engine makes fails for
// the ceiling. A program that does not link the counted operator new counts the script heaps and
// the holdings below alone.
//
// Holdings outside the heap are taken and given by hand (Hold, Release), each by the code that
// makes and frees them; a holding that would pass the ceiling is refused there, wherever it is made.
//
// The sum is kept in parts: each thread tallies what it takes and gives back and adds its tally to
// the shared sum once it reaches 64 KB either way (kTallySlack), when it takes a holding that may
// be refused, and when it ends. What a thread reads of the sum (MemoryInUse, Fits, the doors) is
// exact for its own work; each other thread's part may be missing from it, 64 KB at most either
// way. So a door may let in a call while other threads hold up to 64 KB each more than it reads,
// and refuse one while they have given back as much (the engine's doors are on the UI thread; the
// threads beside it allocate little inside engine calls, and give back what they free).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "luart/export.h"

struct lua_State;

namespace luart {

// Takes `bytes` held outside the counted heap for a scene (a decoded picture, a texture, an arena
// block): false, taking nothing, when that would take the sum past the ceiling.
LUART_API bool Hold(size_t bytes);
// Takes `bytes` whatever the ceiling (what is held already, or must be).
LUART_API void HoldAnyway(size_t bytes);
// Gives back what Hold or HoldAnyway took.
LUART_API void Release(size_t bytes);
// Whether `bytes` more fit under the ceiling now.
LUART_API bool Fits(size_t bytes);
// The sum against the ceiling, for the messages of refusals: "the scene holds 64.1 MB of its 64 MB
// limit".
LUART_API std::string HeldAgainstLimit();

namespace detail {
// What the calling thread is doing for the ceiling: the engine calls open on it (what it allocates
// counts), how many of them are a script's calls of bound operations since a script last ran
// (holdings refused there raise), and how many spans of engine work are open since a script last
// ran (the script states' allocator refuses none of their requests). Read by the counted operator
// new and the states' allocator.
struct HeapThread {
  int calls = 0;
  int refusing = 0;
  int working = 0;
  bool ended = false;     // the thread's end has added its tally: it keeps none from then on
  size_t counted = 0;     // the bytes counted for the thread's blocks and holdings so far (it only grows)
  size_t given = 0;       // the bytes the thread gave back to the sum so far (it only grows)
  int64_t unsummed = 0;   // the thread's changes of the sum not yet added to the shared sum
  int64_t slack = 0;      // how far `unsummed` may run either way (0 until its first batch)
  size_t requestsToFailure = 0;  // the countdown of FailCountedRequest (faults.h)
  size_t refused = 0;            // the thread's requests the counted heap could not meet so far (it only grows)
};
// How far a thread's tally may run from the shared sum either way.
constexpr int64_t kTallySlack = int64_t(64) << 10;
// The calling thread's record, read in place by the counted operator new and delete and by the
// engine calls (in the thread's static block: no call to reach it).
extern LUART_API __thread HeapThread t_heapThread __attribute__((tls_model("initial-exec")));
inline HeapThread& ThisHeapThread() { return t_heapThread; }
// Adds the thread's tally to the shared sum: when it has run kTallySlack either way, and the
// first time, which starts the thread's batches (until then, and once the thread has ended, every
// change goes straight to the shared sum).
LUART_API void Summed(HeapThread& thread);
// Changes the sum by `bytes` (given back when negative) in the thread's tally.
inline void Tally(HeapThread& thread, int64_t bytes) {
  thread.unsummed += bytes;
  if (static_cast<uint64_t>(thread.unsummed + thread.slack) > static_cast<uint64_t>(2 * thread.slack)) Summed(thread);
}

// The counted heap's blocks: each has a 16-byte header in front that says how many bytes were
// taken for it (with the room for its alignment) and whether they count, so that it is given back
// whichever thread frees it.
struct alignas(16) BlockHeader {
  size_t taken;     // the bytes asked of malloc for the block, its header and alignment included
  uint32_t offset;  // from what malloc gave to the block
  uint32_t counted; // the bytes count against the ceiling
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay aligned to 16 bytes");

// A request the counted heap could not meet: counted as such (RefusedRequests), and null.
[[gnu::cold]] inline void* Unmet(HeapThread& thread) {
  ++thread.refused;
  return nullptr;
}

// A block of `size` bytes aligned to `alignment` (a power of two, at least 16), counted when the
// thread is inside an engine call, whatever the ceiling; null only when the process has no memory
// for it (or the thread's failure set by FailCountedRequest has come, faults.h). Inline, so that
// the counted operator new calls malloc and nothing else but when the thread's batch spills.
inline void* CountedAllocate(size_t size, size_t alignment) {
  HeapThread& thread = ThisHeapThread();
  if (__builtin_expect(thread.requestsToFailure != 0, 0) && --thread.requestsToFailure == 0) return Unmet(thread);
  const size_t offset = alignment <= sizeof(BlockHeader) ? sizeof(BlockHeader) : alignment;
  if (size > SIZE_MAX - offset) return Unmet(thread);
  const size_t taken = size + offset;
  void* raw = nullptr;
  if (offset == sizeof(BlockHeader))
    raw = std::malloc(taken);
  else if (posix_memalign(&raw, alignment, taken) != 0)
    raw = nullptr;
  if (raw == nullptr) return Unmet(thread);
  const bool counted = thread.calls != 0;
  if (counted) {
    Tally(thread, static_cast<int64_t>(taken));
    thread.counted += taken;
  }
  auto* header = reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(raw) + offset) - 1;
  header->taken = taken;
  header->offset = static_cast<uint32_t>(offset);
  header->counted = counted;
  return header + 1;
}
// Frees a block of CountedAllocate, giving back what it counted; null does nothing.
inline void CountedFree(void* block) {
  if (block == nullptr) return;
  const BlockHeader* header = static_cast<const BlockHeader*>(block) - 1;
  if (header->counted) {
    HeapThread& thread = ThisHeapThread();
    Tally(thread, -static_cast<int64_t>(header->taken));
    thread.given += header->taken;
  }
  std::free(static_cast<unsigned char*>(block) - header->offset);
}
// One step of the state's collector for `bytes` of the engine's memory counted during a script's
// call, as if the script had allocated them itself.
LUART_API void StepCollector(lua_State* L, size_t bytes);
}  // namespace detail

// How many of the calling thread's requests the counted heap could not meet so far, made on purpose
// (faults.h) or not: it only grows. Work done by a library that swallows a failed request (its own
// nothrow `new`) compares it before and after the call to learn that the library ran short.
inline size_t RefusedRequests() { return detail::ThisHeapThread().refused; }

// Whether the calling thread is inside a refusing engine call: a holding refused there may be
// raised as std::bad_alloc (the script gets "not enough memory") once its maker has cleaned up.
inline bool Refusing() { return detail::ThisHeapThread().refusing > 0; }

// An engine call made for a scene, on the calling thread: what the thread allocates through the
// counted operator new while one is open counts against the ceiling, and the script states refuse
// none of its requests. A refusing one (a script's call of a bound operation) raises a holding
// refused inside it (Refusing). A call into a script (ProtectedCall) is the script's until it calls
// a bound operation in turn. Calls nest, one per entry: a call made while the engine already works
// in one that counts and refuses as it would (an entry's nested deletion scope, DeferredDelete)
// opens none of its own and only paces the collector from where it began; one made inside a
// script's run, or refusing where the work is not, opens its own.
class EngineCall {
 public:
  explicit EngineCall(bool refusing = false)
      : m_thread(detail::ThisHeapThread()),
        m_opened(m_thread.calls == 0 || m_thread.working == 0 || (refusing && m_thread.refusing == 0)),
        m_refusing(refusing), m_counted(m_thread.counted), m_given(m_thread.given) {
    if (!m_opened) return;
    ++m_thread.calls;
    ++m_thread.working;
    m_thread.refusing += refusing;
  }
  // For a script's call of a bound operation, as it returns: the script's collector is paced by
  // what the call made the engine hold, as by the script's own allocations. A script that makes
  // objects whose handles are small but hold much (a text of a long string) and lets go of them
  // then has them collected before the ceiling holds only garbage. What the call still holds
  // paces it, not what it allocated: what the thread gave back meanwhile is taken off, so a call
  // that works in memory it frees again sets off no step.
  void PaceCollector(lua_State* L) const {
    const size_t grown = m_thread.counted - m_counted;
    const size_t given = m_thread.given - m_given;
    if (grown > given && grown - given >= kCollectorPace) detail::StepCollector(L, grown - given);
  }
  ~EngineCall() {
    if (!m_opened) return;
    --m_thread.calls;
    --m_thread.working;
    m_thread.refusing -= m_refusing;
  }
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;

 private:
  // What a call makes the engine hold before its script's collector is paced for it.
  static constexpr size_t kCollectorPace = size_t(64) << 10;

  detail::HeapThread& m_thread;
  bool m_opened;  // whether it opened a call of its own (else it is inside one that does its part)
  bool m_refusing;
  size_t m_counted;
  size_t m_given;
};

// Engine work that nothing may refuse, also where a script runs (a finaliser's bookkeeping, a
// class's member tables made, what a call pushes for its handler): while one is open, holdings made
// do not raise and the script states refuse the thread nothing.
class Unrefused {
 public:
  Unrefused() : m_thread(detail::ThisHeapThread()), m_refusing(m_thread.refusing) {
    m_thread.refusing = 0;
    ++m_thread.working;
  }
  ~Unrefused() {
    m_thread.refusing = m_refusing;
    --m_thread.working;
  }
  Unrefused(const Unrefused&) = delete;
  Unrefused& operator=(const Unrefused&) = delete;

 private:
  detail::HeapThread& m_thread;
  int m_refusing;
};

}  // namespace luart
