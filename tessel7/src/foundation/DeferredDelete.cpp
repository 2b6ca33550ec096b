// DeferredDelete.cpp - the queue of deletions waiting for a safe point.
#include "tessel7/foundation/DeferredDelete.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "luart/ceiling.h"

namespace ostrim {

int DeferredDelete::s_open = 0;
size_t DeferredDelete::s_waiting = 0;
size_t DeferredDelete::s_rooms = 0;
size_t DeferredDelete::s_flushed = 0;
uint64_t DeferredDelete::s_serial = 0;
DeferredDelete::Hold::Innermost DeferredDelete::s_innermost{0, 0};

namespace {

struct Entry {
  void* object;
  void (*destroy)(void*);
  uint64_t made;  // the stamp of an object a script made that owns none, else 0

  void Destroy() const { destroy(object); }
};

// The queue (kept, so that its storage is reused). Its capacity never shrinks and covers what is
// queued and every room made: a flush deletes the entries in place and empties it once it is done.
std::vector<Entry>& Queue() {
  static auto* queue = new std::vector<Entry>();  // never destroyed: objects may go at exit
  return *queue;
}

}  // namespace

namespace {

// Room for `more` entries beyond those queued and the rooms made, grown as push_back grows it.
void MakeRoom(size_t rooms, size_t more) {
  std::vector<Entry>& queue = Queue();
  const size_t wanted = queue.size() + rooms + more;
  if (queue.capacity() < wanted) queue.reserve(std::max(wanted, 2 * queue.capacity()));
}

}  // namespace

DeferredDelete::Room::Room() {
  if (s_open == 0) return;
  const luart::Unrefused unrefused;
  MakeRoom(s_rooms, 1);
  ++s_rooms;
  m_made = true;
}

DeferredDelete::Room::Room(Kept) {
  const luart::Unrefused unrefused;
  MakeRoom(s_rooms, 1);
  ++s_rooms;
  m_made = true;
}

DeferredDelete::Room::~Room() {
  if (m_made) --s_rooms;
}

void DeferredDelete::Run(void* object, void (*destroy)(void*), Room* room, uint64_t made) {
  const Entry entry{object, destroy, made};
  if (room != nullptr && room->m_made) {
    room->m_made = false;
    --s_rooms;
  } else if (s_open != 0) {
    const luart::Unrefused unrefused;
    MakeRoom(s_rooms, 1);
  }
  if (s_open == 0) {
    entry.Destroy();
    return;
  }
  // A deletion is never refused: the object has left everything already.
  Queue().push_back(entry);
  ++s_waiting;
}

void DeferredDelete::Drain() {
  const int open = s_open;
  s_open = 0;
  Flush();
  s_open = open;
}

void DeferredDelete::FreeWhatIsSafe() {
  if (s_open == 0) {
    Flush();
    return;
  }
  // Only right inside a call into scripts: no engine call above it is under way.
  const Hold::Innermost innermost = s_innermost;
  if (innermost.serial == 0 || innermost.open != s_open || s_waiting == 0) return;
  // What waits on keeps its order; the batch leaves the queue before any of it is deleted, since
  // the destructors may queue more.
  std::vector<Entry>& queue = Queue();
  const auto first = std::stable_partition(queue.begin() + static_cast<ptrdiff_t>(s_flushed), queue.end(),
                                           [&innermost](const Entry& entry) { return entry.made < innermost.serial; });
  if (first == queue.end()) return;
  std::vector<Entry> batch;
  try {
    batch.assign(first, queue.end());
  } catch (const std::bad_alloc&) {
    return;  // without memory for the batch they wait for the safe point
  }
  queue.erase(first, queue.end());
  s_waiting -= batch.size();
  const luart::Unrefused unrefused;
  for (const Entry& entry : batch) entry.Destroy();
}

void DeferredDelete::Flush() {
  // Inside an engine call (a flush under way included) this is no safe point.
  if (s_open > 0) return;
  // Deletions that the destructors cause (handlers they fire, children they delete) wait behind.
  // The entries are deleted where they are, the queue emptied at the end, so that the room made for
  // deletions to come stays made through the flush. A destructor that drains the queue (a handler it
  // fires calls quit()) works through what waits after it, never again through what went before.
  // Destructors are engine work nothing refuses (the flush may end a refusing engine call).
  const luart::Unrefused unrefused;
  ++s_open;
  std::vector<Entry>& queue = Queue();
  while (s_flushed < queue.size()) {
    const Entry entry = queue[s_flushed++];
    --s_waiting;
    entry.Destroy();
  }
  queue.clear();
  s_flushed = 0;
  --s_open;
}

}  // namespace ostrim
