// SceneArena.cpp - the blocks, the header in front of each object that says where its memory came
// from, and the blocks kept between arenas.
#include "tessel7/scene/SceneArena.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <mutex>

#include "luart/ceiling.h"
#include "platform/memory.h"

namespace tessel7 {

namespace {

// In front of each object: its arena (null for the heap) and the bytes taken for it.
struct alignas(16) Header {
  SceneArena* arena;
  size_t bytes;
};
static_assert(sizeof(Header) == 16, "objects stay aligned to 16 bytes");

// The first block, and the most a block grows to (each new block is as large as the arena so far).
constexpr size_t kFirstBlock = size_t{256} << 10;
constexpr size_t kLargestBlock = size_t{32} << 20;

thread_local SceneArena* t_current = nullptr;
std::atomic<size_t> g_bytesInUse{0};

// An object in an arena begins at the start of a cache line, its header filling the end of the line
// before it, and what it takes is a whole number of lines. Where a class's members fall on lines is
// then the same for every object of it, so a block of members read together spans the fewest.
constexpr size_t kLine = SceneArena::kAlignment;
constexpr size_t kFirstHeader = kLine - sizeof(Header);

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) & ~(unit - 1); }

// Blocks given back by arenas that went, for the next ones: their memory is poisoned for the
// address sanitizer while it waits.
struct KeptBlocks {
  std::mutex lock;
  std::vector<std::pair<void*, size_t>> blocks;
  size_t bytes = 0;

  // A kept block of at least `least` bytes (the largest), or a new one of `wanted` bytes.
  std::pair<void*, size_t> Take(size_t least, size_t wanted) {
    {
      std::lock_guard<std::mutex> hold(lock);
      auto largest = std::max_element(blocks.begin(), blocks.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
      if (largest != blocks.end() && largest->second >= least) {
        const std::pair<void*, size_t> block = *largest;
        blocks.erase(largest);
        bytes -= block.second;
        return block;
      }
    }
    void* memory = platform::memory::AllocateBlock(wanted);
    if (memory) ASAN_POISON_MEMORY_REGION(memory, wanted);
    return {memory, memory ? wanted : 0};
  }

  // Keeps the blocks of an arena that went, which held `held` bytes in all: the kept blocks are
  // bounded by that (at least kKeptBytes, at most kMostKeptBytes), the older ones given back first.
  // Called as the arena is destroyed, so it allocates nothing that can throw: blocks there is no
  // room to keep are given back at once.
  template <class Blocks>
  void Give(const Blocks& given, size_t held) noexcept {
    const size_t bound = std::clamp(held, SceneArena::kKeptBytes, SceneArena::kMostKeptBytes);
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& block : given) {
      try {
        blocks.emplace_back(block.memory, block.size);
      } catch (const std::bad_alloc&) {
        ASAN_UNPOISON_MEMORY_REGION(block.memory, block.size);
        platform::memory::FreeBlock(block.memory, block.size);
        continue;
      }
      ASAN_POISON_MEMORY_REGION(block.memory, block.size);
      bytes += block.size;
    }
    size_t first = 0;
    for (; first < blocks.size() && bytes > bound; ++first) {
      bytes -= blocks[first].second;
      ASAN_UNPOISON_MEMORY_REGION(blocks[first].first, blocks[first].second);
      platform::memory::FreeBlock(blocks[first].first, blocks[first].second);
    }
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(first));
  }
};

KeptBlocks& Kept() {
  static KeptBlocks* kept = new KeptBlocks();  // never destroyed: arenas may go at exit
  return *kept;
}

// The object behind a header just made.
void* Object(Header* header, SceneArena* arena, size_t bytes) {
  header->arena = arena;
  header->bytes = bytes;
  return header + 1;
}

}  // namespace

SceneArena* SceneArena::Make() { return new SceneArena(); }

void SceneArena::Release() { Unreference(); }

SceneArena::~SceneArena() {
  luart::Release(m_reserved);
  Kept().Give(m_blocks, m_reserved);
}

void SceneArena::Unreference() {
  if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

SceneArena::Scope::Scope(SceneArena* arena) : m_previous(t_current) { t_current = arena; }

SceneArena::Scope::~Scope() { t_current = m_previous; }

void* SceneArena::Take(size_t bytes) {
  if (bytes > m_left) {
    // Room to record the block first: an arena that could not record a block takes none.
    if (m_blocks.size() == m_blocks.capacity()) {
      try {
        m_blocks.reserve(std::max<size_t>(4, 2 * m_blocks.size()));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    const size_t least = kFirstHeader + bytes;
    const size_t wanted = std::max(least, std::clamp(m_reserved, kFirstBlock, kLargestBlock));
    // The blocks count against the memory ceiling while the arena holds them: past it the object
    // comes from the heap, which the ceiling governs as it does every allocation.
    if (!luart::Hold(wanted)) return nullptr;
    const auto [memory, size] = Kept().Take(least, wanted);
    if (!memory) {
      luart::Release(wanted);
      return nullptr;
    }
    if (size > wanted)
      luart::HoldAnyway(size - wanted);
    else
      luart::Release(wanted - size);
    m_blocks.push_back({memory, size});
    m_reserved += size;
    m_next = static_cast<char*>(memory) + kFirstHeader;  // blocks begin on a page
    m_left = size - kFirstHeader;
  }
  void* taken = m_next;
  m_next += bytes;
  m_left -= bytes;
  ASAN_UNPOISON_MEMORY_REGION(taken, bytes);
  return taken;
}

void* SceneArena::Allocate(size_t size, const std::nothrow_t&) noexcept {
  if (SceneArena* arena = t_current) {
    const size_t bytes = RoundUp(sizeof(Header) + size, kLine);
    if (void* memory = arena->Take(bytes)) {
      arena->m_references.fetch_add(1, std::memory_order_relaxed);
      g_bytesInUse.fetch_add(bytes, std::memory_order_relaxed);
      return Object(static_cast<Header*>(memory), arena, bytes);
    }
  }
  const size_t bytes = sizeof(Header) + RoundUp(size, 16);
  void* memory = ::operator new(bytes, std::nothrow);
  return memory ? Object(static_cast<Header*>(memory), nullptr, bytes) : nullptr;
}

void* SceneArena::Allocate(size_t size) {
  void* object = Allocate(size, std::nothrow);
  if (!object) throw std::bad_alloc();
  return object;
}

void SceneArena::Free(void* object) noexcept {
  if (!object) return;
  Header* header = static_cast<Header*>(object) - 1;
  SceneArena* arena = header->arena;
  if (!arena) {
    ::operator delete(header);
    return;
  }
  g_bytesInUse.fetch_sub(header->bytes, std::memory_order_relaxed);
  ASAN_POISON_MEMORY_REGION(header, header->bytes);
  arena->Unreference();
}

size_t SceneArena::BytesInUse() { return g_bytesInUse.load(std::memory_order_relaxed); }

size_t SceneArena::KeptBytes() {
  std::lock_guard<std::mutex> hold(Kept().lock);
  return Kept().bytes;
}

}  // namespace tessel7
