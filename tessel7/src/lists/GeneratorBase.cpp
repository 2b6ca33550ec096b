// GeneratorBase.cpp - the selection, recycling, hosting, destruction and cleanup scheduling that
// the item generators share.
#include "tessel7/lists/GeneratorBase.h"

#include <new>
#include <utility>

#include "platform/clock.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/IListItem.h"
#include "tessel7/scene/Asset.h"

#include "ListBounds.h"

namespace tessel7 {

namespace {

// How long one cleanup pass destroys items before it yields, unless too many wait.
constexpr uint32_t kCleanupSliceMs = 20;

}  // namespace

template <class Interface>
GeneratorBase<Interface>::GeneratorBase(const Traces& traces)
    : GeneratorSettings<Interface>(traces), m_LastLetGoTick(platform::TickCount()) {}

template <class Interface>
GeneratorBase<Interface>::~GeneratorBase() {
  this->m_Link.Cancel();
  for (IListItem* item : m_RecycledItems) ostrim::DeferredDelete::Discard(item);
}

// Items

template <class Interface>
void GeneratorBase<Interface>::Destroy(IListItem* item, Kind kind) {
  Lifeline::Hold hold(this->m_Lifeline);
  ListBounds::Work work;
  try {
    if (IItemHost* host = this->m_Link.GetHost()) host->UnhostItem(item);
    FireDestroyed(item, kind);
  } catch (const std::bad_alloc&) {
    // Cut off by the process running out of memory (the unhosting then dropped what was left of the
    // item's attachment): the item given up is still disposed of, never lost.
    ForgetSelectedItem(item);
    Dispose(item, kind, false);
    throw;
  }
  ForgetSelectedItem(item);
  Dispose(item, kind, hold.Holds() && !m_Resetting);
}

template <class Interface>
bool GeneratorBase<Interface>::AtMemoryCeiling() {
  if (!ListBounds::AtMemoryCeiling()) return false;
  ListBounds::Say(this->m_BoundsSaid, ListBounds::kMemory, this->m_Link.GetHost(), &ListBounds::MemorySpent);
  return true;
}

template <class Interface>
void GeneratorBase<Interface>::HostItem(IListItem* item) {
  if (IItemHost* host = this->m_Link.GetHost()) host->HostItem(item);
}

template <class Interface>
Asset* GeneratorBase<Interface>::HostedChild(Asset* object) const {
  IItemHost* list = this->m_Link.GetHost();
  const Asset* host = list ? list->GetHostObject() : nullptr;
  if (!object || !host) return nullptr;
  for (Asset* node : Asset::Lineage(object))
    if (node->GetParent() == host) return node;
  return nullptr;
}

// Recycling

template <class Interface>
void GeneratorBase<Interface>::SetRecycleItems(bool recycle) {
  if (recycle == m_RecycleItems) return;
  m_RecycleItems = recycle;
  if (!recycle) FreeRecycled();
}

template <class Interface>
IListItem* GeneratorBase<Interface>::TakeRecycled() {
  if (!m_RecycleItems || m_RecycledItems.empty()) return nullptr;
  IListItem* item = m_RecycledItems.back();
  m_RecycledItems.pop_back();
  return item;
}

template <class Interface>
void GeneratorBase<Interface>::FreeRecycled() {
  for (IListItem* item : std::exchange(m_RecycledItems, {})) Dispose(item, Kind::Entry, false);
}

// Selection

template <class Interface>
void GeneratorBase<Interface>::Deselect() {
  if (IListItem* item = std::exchange(m_SelectedItem, nullptr)) item->SetSelected(false);
}

template <class Interface>
void GeneratorBase<Interface>::ForgetSelectedItem(IListItem* item) {
  if (item && item == m_SelectedItem) Deselect();
}

// Cleanup

template <class Interface>
void GeneratorBase<Interface>::RequestCleanup() {
  if (this->m_ForceImmediateCleanup) {
    this->m_Link.Cancel();
    CleanupNow();
    return;
  }
  // However many passes run before the cleanup does (a script forcing them in a loop), no more
  // items wait than the most a setting allows.
  Lifeline::Hold hold(this->m_Lifeline);
  const bool tooMany = BoundPending();
  if (!hold.Holds() || this->m_Link.IsPending()) return;  // a destruction's handler let the generator go
  if (this->m_DelayCount > 0 && !tooMany) return;
  this->m_Link.Post(&GeneratorBase::RunCleanupPass, this);
}

template <class Interface>
void GeneratorBase<Interface>::RunCleanupPass() {
  Lifeline::Hold hold(this->m_Lifeline);
  this->m_Link.Ran();
  const uint32_t now = platform::TickCount();
  // At least one, then on for a slice of time or while too many wait.
  if (CleanupDue(now)) {
    while (hold.Holds() && DestroyNextPending() && (platform::TickCount() - now < kCleanupSliceMs || TooManyPending())) {
    }
  }
  if (hold.Holds() && HasPending()) RequestCleanup();
}

template <class Interface>
bool GeneratorBase<Interface>::IdleSince(uint32_t now) const {
  return now - m_LastLetGoTick > static_cast<uint32_t>(this->m_CleanupIdleDelay);
}

template <class Interface>
void GeneratorBase<Interface>::NoteLetGo() {
  m_LastLetGoTick = platform::TickCount();
}

template class GeneratorSettings<IItemGenerator>;
template class GeneratorSettings<ISequentialItemGenerator>;
template class GeneratorBase<IItemGenerator>;
template class GeneratorBase<ISequentialItemGenerator>;

}  // namespace tessel7
