// DeferredDelete.cpp - the queue of deletions waiting for a safe point.
#include "tessel7/DeferredDelete.h"

#include <utility>
#include <vector>

namespace ostrim {

int DeferredDelete::s_open = 0;
size_t DeferredDelete::s_waiting = 0;

namespace {

struct Entry {
  void* object;
  void (*destroy)(void*);
};

// The queue, and the one a flush works through (kept, so that their storage is reused).
std::vector<Entry>& Queue() {
  static auto* queue = new std::vector<Entry>();  // never destroyed: objects may go at exit
  return *queue;
}

}  // namespace

void DeferredDelete::Run(void* object, void (*destroy)(void*)) {
  if (s_open == 0) {
    destroy(object);
    return;
  }
  Queue().push_back({object, destroy});
  ++s_waiting;
}

void DeferredDelete::Flush() {
  // Inside an engine call (a flush under way included) this is no safe point.
  if (s_open > 0) return;
  // Deletions that the destructors cause (handlers they fire, children they delete) wait behind.
  ++s_open;
  static auto* batch = new std::vector<Entry>();
  while (!Queue().empty()) {
    batch->swap(Queue());
    s_waiting -= batch->size();
    for (const Entry& entry : *batch) entry.destroy(entry.object);
    batch->clear();
  }
  --s_open;
}

}  // namespace ostrim
