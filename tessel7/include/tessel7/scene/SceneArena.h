// SceneArena.h - the memory of the objects a scene's load makes, in few large blocks.
// A scene file of thousands of objects would otherwise take each object's memory from the heap one
// by one, and a process's first load pays for every fresh page of it as it is touched. While a
// movie loads, the assets made on its thread (Asset::operator new) go into the movie's arena:
// blocks that grow with what the arena holds (the larger ones laid out for the system's huge pages,
// platform/memory.h), filled one object after another, each from the start of a cache line. An
// object in an arena is destroyed alone like any other (its memory is kept, not reused), and the
// blocks go when the arena's maker has let go of it and its last object is gone, so an object that
// outlives its movie (a script holds it) stays valid. Blocks that go are kept for the next arena,
// so a scene loaded again, or the next one, starts on memory the process has already touched: up to
// what the arena that went last held (a scene as large as it needs no fresh memory when it is
// loaded again), at least kKeptBytes and at most kMostKeptBytes. When a smaller arena goes, what is
// kept beyond its size is given back, so the memory a large scene needed is not held idle once
// smaller scenes follow it. The blocks an arena holds count against the memory ceiling
// (luart/ceiling.h); the kept ones do not, being the process's and bounded apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API SceneArena {
 public:
  // Blocks kept for later arenas: at most the larger of kKeptBytes and what the arena that went
  // last held, and never more than kMostKeptBytes.
  static constexpr size_t kKeptBytes = size_t{64} << 20;
  static constexpr size_t kMostKeptBytes = size_t{256} << 20;
  // Every object in an arena begins at a multiple of this, a cache line.
  static constexpr size_t kAlignment = 64;

  // A new arena, held by its maker until Release.
  static SceneArena* Make();
  // The maker lets go: the blocks go once no object is left in the arena.
  void Release();

  // While it lives, the objects made on this thread go into the arena (scopes nest).
  class Scope {
   public:
    explicit Scope(SceneArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SceneArena* m_previous;
  };

  // The memory of one object of `size` bytes, from this thread's current arena, else from the heap
  // (as when the arena can't have a block). The first throws std::bad_alloc, the second answers
  // null, when the heap has none.
  static void* Allocate(size_t size);
  static void* Allocate(size_t size, const std::nothrow_t&) noexcept;
  // Gives back memory from Allocate, wherever it came from; null does nothing.
  static void Free(void* object) noexcept;

  // What the arenas of the process hold for their live objects, in bytes.
  static size_t BytesInUse();
  // What the blocks kept for later arenas hold, in bytes.
  static size_t KeptBytes();

  SceneArena(const SceneArena&) = delete;
  SceneArena& operator=(const SceneArena&) = delete;

 private:
  struct Block {
    void* memory;
    size_t size;
  };

  SceneArena() = default;
  ~SceneArena();
  // Room for `bytes` (whole lines), from the current block or a new one; null when no block
  // can be had.
  void* Take(size_t bytes);
  void Unreference();

  std::atomic<size_t> m_references{1};  // the maker's, and one for each live object
  std::vector<Block> m_blocks;
  char* m_next = nullptr;  // the free room of the last block
  size_t m_left = 0;
  size_t m_reserved = 0;  // the blocks' sizes
};

}  // namespace tessel7
