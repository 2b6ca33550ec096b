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
// freed, whichever thread frees it. Inside a refusing engine call (a script's call of a bound
// operation), a block that would take the sum past the ceiling is refused when the engine's own
// code asks for it: operator new throws std::bad_alloc (the nothrow forms answer null), which the
// binding boundary turns into the script error "not enough memory". Third-party code (the GL
// driver, picture decoders, the standard library) is never refused, as it may not be written to
// survive it: what it takes is counted, and the engine's next request is refused. A program that
// does not link the counted operator new counts the script heaps and the holdings below alone.
//
// Holdings outside the heap are taken and given by hand (Hold, Release), each by the code that
// makes and frees them; a holding that would pass the ceiling is refused there, wherever it is made.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Says that the library holding `code` (any function of it) is written to take a refused
// allocation: inside a refusing call, its requests past the ceiling are refused. A library says so
// as it is loaded, before any script can call it.
LUART_API void TakesRefusals(const void* code);

namespace detail {
// What the calling thread is doing for the counted heap: the engine calls open on it, and how many
// of them refuse. Read by the counted operator new.
struct HeapThread {
  int calls = 0;
  int refusing = 0;
  size_t counted = 0;  // the bytes counted for the thread's blocks and holdings so far (it only grows)
  size_t given = 0;    // the bytes the thread gave back to the sum so far (it only grows)
};
LUART_API HeapThread& ThisHeapThread();
// One step of the state's collector for `bytes` of the engine's memory counted during a script's
// call, as if the script had allocated them itself.
LUART_API void StepCollector(lua_State* L, size_t bytes);
}  // namespace detail

// Whether the calling thread is inside a refusing engine call: a holding refused there may be
// raised as std::bad_alloc (the script gets "not enough memory") once its maker has cleaned up.
inline bool Refusing() { return detail::ThisHeapThread().refusing > 0; }

// An engine call made for a scene, on the calling thread: what the thread allocates through the
// counted operator new while one is open counts against the ceiling; a refusing one also refuses
// the engine's requests past it (see above). Calls nest; a call into a script (ProtectedCall)
// refuses nothing until the script calls a bound operation in turn.
class EngineCall {
 public:
  explicit EngineCall(bool refusing = false)
      : m_thread(detail::ThisHeapThread()), m_refusing(refusing), m_counted(m_thread.counted),
        m_given(m_thread.given) {
    ++m_thread.calls;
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
    --m_thread.calls;
    m_thread.refusing -= m_refusing;
  }
  EngineCall(const EngineCall&) = delete;
  EngineCall& operator=(const EngineCall&) = delete;

 private:
  // What a call makes the engine hold before its script's collector is paced for it.
  static constexpr size_t kCollectorPace = size_t(64) << 10;

  detail::HeapThread& m_thread;
  bool m_refusing;
  size_t m_counted;
  size_t m_given;
};

// Engine work inside a refusing call that must not be refused (a deletion queued, a finaliser's
// bookkeeping): the thread refuses nothing while one is open.
class Unrefused {
 public:
  Unrefused() : m_thread(detail::ThisHeapThread()), m_refusing(m_thread.refusing) { m_thread.refusing = 0; }
  ~Unrefused() { m_thread.refusing = m_refusing; }
  Unrefused(const Unrefused&) = delete;
  Unrefused& operator=(const Unrefused&) = delete;

 private:
  detail::HeapThread& m_thread;
  int m_refusing;
};

}  // namespace luart

extern "C" {
// The counted heap's two halves, which the counted operator new and delete call (CountedNew.cpp).
// A block of `size` bytes aligned to `alignment` (a power of two, at least 16), asked for from the
// code at `caller`; null when the heap has none or the ceiling refuses it (`*refused` then says
// which).
LUART_API void* luart_counted_allocate(size_t size, size_t alignment, const void* caller, bool* refused);
// Frees a block of luart_counted_allocate; null does nothing.
LUART_API void luart_counted_free(void* block);
}
