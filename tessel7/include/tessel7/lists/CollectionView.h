// CollectionView.h - how a generator sees its collection.
// The view holds one reference to the collection, repeats its notifications as its own and
// answers its reset with CollectionReset followed, when there are entries, by ItemsAdded (0,
// count). Binding another collection does the same, so a listener of the view always hears the
// whole new contents. Without a collection the view has no entries. UI thread only.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ICollection.h"

namespace tessel7 {

template <class T>
class TESSEL7_API CollectionView : public ICollectionNotify {
 public:
  using CollectionPtr = boost::intrusive_ptr<ICollection<T>>;

  CollectionView() = default;
  CollectionView(const CollectionView&) = delete;
  CollectionView& operator=(const CollectionView&) = delete;
  ~CollectionView() override { Follow(false); }

  int GetCount() const override { return m_Collection ? m_Collection->GetCount() : 0; }
  // The collection's entry (an empty one without a collection).
  const T& GetItem(int index) const {
    static const T kEmpty{};
    return m_Collection ? m_Collection->GetItem(index) : kEmpty;
  }

  // The same collection again does nothing.
  void SetCollection(ICollection<T>* collection) {
    if (collection == m_Collection.get()) return;
    Follow(false);
    m_Collection = collection;  // the new reference is added before the old one goes
    Follow(true);
    AnnounceContents();
  }
  CollectionPtr GetCollection() const { return m_Collection; }

 private:
  void Follow(bool on) {
    if (m_Collection)
      m_Collection->Listen(this, on, &CollectionView::OnAdded, &CollectionView::OnRemoved, &CollectionView::OnReplaced,
                           &CollectionView::OnMoved, &CollectionView::AnnounceContents);
  }
  void OnAdded(int index, int count) { ItemsAdded.Fire(index, count); }
  void OnRemoved(int index, int count) { ItemsRemoved.Fire(index, count); }
  void OnReplaced(int index, int count) { ItemsReplaced.Fire(index, count); }
  void OnMoved(int from, int to, int count) { ItemsMoved.Fire(from, to, count); }
  void AnnounceContents() {
    CollectionReset.Fire();
    const int count = GetCount();
    if (count > 0) ItemsAdded.Fire(0, count);
  }

  CollectionPtr m_Collection;
};

}  // namespace tessel7
