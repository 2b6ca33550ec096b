// GeneratorBase.h - what the random-access and the sequential item generators share of their
// work: the selected item, the entry items kept for reuse, hosting an item in the list, the steps
// of an item's destruction, the memory check before an item is made, and the scheduling of the
// cleanup: forced at once, bounded, posted to the host's dispatcher at most once at a time, held
// back by the delay hints, a pass destroying for a slice of time (longer while too many wait) and
// posting itself again while items wait. Which items wait, in what order they go and how each kind
// is freed or kept is the generator's own: it answers the questions below. `Interface` is the
// generator interface implemented on top; the instances are IItemGenerator and
// ISequentialItemGenerator. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/GeneratorSettings.h"
#include "tessel7/lists/IItemGenerator.h"
#include "tessel7/lists/ISequentialItemGenerator.h"

namespace tessel7 {

class Asset;
class IListItem;

template <class Interface>
class GeneratorBase : public GeneratorSettings<Interface> {
 public:
  using Traces = typename GeneratorSettings<Interface>::Traces;

  GeneratorBase(const GeneratorBase&) = delete;
  GeneratorBase& operator=(const GeneratorBase&) = delete;
  // Cancels a posted cleanup pass and frees the entry items still kept for reuse.
  ~GeneratorBase() override;

  int GetSelectedIndex() override { return m_SelectedIndex; }
  bool GetRecycleItems() override { return m_RecycleItems; }
  // Turning it off frees the entry items kept for reuse.
  void SetRecycleItems(bool recycle) override;

 protected:
  // The kinds of item a generator makes: entry items (the only ones RecycleItems keeps), the head
  // and tail items of a random-access generator, the group headers of a sequential one.
  enum class Kind { Entry, Head, Tail, Header };

  explicit GeneratorBase(const Traces& traces);

  // What a generator answers of its own.
  // Fires the destroyed event of an item of that kind.
  virtual void FireDestroyed(IListItem* item, Kind kind) = 0;
  // Frees the item, or keeps it for reuse when `mayKeep` and its kind is being recycled.
  virtual void Dispose(IListItem* item, Kind kind, bool mayKeep) = 0;
  // Destroys every waiting item at once (ForceImmediateCleanup).
  virtual void CleanupNow() = 0;
  // Destroys at once the waiting items past the most that may wait; true when more wait than the
  // delay hints may hold the cleanup back for.
  virtual bool BoundPending() = 0;
  // Whether a pass that starts at `now` destroys anything.
  virtual bool CleanupDue(uint32_t now) = 0;
  // Destroys the next waiting item; false when none waits.
  virtual bool DestroyNextPending() = 0;
  // Whether a pass goes on past its slice of time.
  virtual bool TooManyPending() = 0;
  // Whether items still wait for a pass.
  virtual bool HasPending() = 0;

  // Destroys an item taken out of the generator's records: out of the list before its handlers run
  // (so that whatever they do to the list cannot leave the item in it while it is freed), its
  // destroyed event, forgotten as the selected item, then freed or kept (a generator reset or let
  // go by the handlers keeps nothing for reuse).
  void Destroy(IListItem* item, Kind kind);
  // Destroys at once when forced; otherwise bounds the waiting items and posts a pass unless one is
  // posted, the hints delay it, or a destruction's handler let the generator go.
  void RequestCleanup() override;
  // Whether the list has been idle for CleanupIdleDelay at `now` since an item was last let go.
  bool IdleSince(uint32_t now) const;
  // An item was let go: the idle time starts anew.
  void NoteLetGo();

  // Whether the scripts hold all the memory they may, said once: no item is made then.
  bool AtMemoryCeiling();
  // An entry item kept for reuse, taken back; null when recycling is off or none is kept.
  IListItem* TakeRecycled();
  // Frees the entry items kept for reuse.
  void FreeRecycled();
  // Puts the item in the list (with a host).
  void HostItem(IListItem* item);
  // The node on the object's parent chain whose parent is the host's node, or null.
  Asset* HostedChild(Asset* object) const;
  // Deselects the selected item and forgets it (the index stays).
  void Deselect();
  // Deselects and forgets the item when it is the selected one.
  void ForgetSelectedItem(IListItem* item);

  int m_SelectedIndex = -1;
  IListItem* m_SelectedItem = nullptr;
  bool m_RecycleItems = false;
  std::vector<IListItem*> m_RecycledItems;
  bool m_Resetting = false;  // realizing is refused meanwhile

 private:
  void RunCleanupPass();

  uint32_t m_LastLetGoTick;
};

extern template class TESSEL7_API GeneratorSettings<IItemGenerator>;
extern template class TESSEL7_API GeneratorSettings<ISequentialItemGenerator>;
extern template class TESSEL7_API GeneratorBase<IItemGenerator>;
extern template class TESSEL7_API GeneratorBase<ISequentialItemGenerator>;

}  // namespace tessel7
