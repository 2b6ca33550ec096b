// AssetList.h - a typed child list over a vector that its asset owns.
// Scripts and events run by a list's own update may attach and detach the list's elements, so
// while the list updates, additions and removals are only recorded; they are applied once the pass
// is over, additions in request order (one whose reference has gone in the meantime is appended),
// then removals. An element added during a pass is first updated in the next pass; an element
// whose removal is requested during a pass is still updated in it when it comes later. A removal
// applied after the pass gets no OnDetached, but the element's attachment is released (its names
// leave the name index, its context goes), so nothing finds it there any more and nothing of the
// tree stays held by it; one whose life ended meanwhile (an ancestor was retired) is not applied.
// An element retired or destroyed during a pass is taken out at once (Discard). A pass stops at
// once when a script run by it retired the list's owner; what was recorded meanwhile is still
// applied, so elements added to the owner go with it.
// Every walk through which scripts may run (the update's pass, attaching, detaching, releasing the
// attachments) goes over a copy of the elements taken when it starts; an element that leaves the
// list meanwhile (taken out at once, retired, destroyed) leaves every copy under way too, so no walk
// reaches an element that has gone, whenever its memory is freed.
// An asset makes its lists with RegisterAssetList (defined at the end of this file).
// Each element knows the list that holds it from the moment the list takes it (a pending addition
// included) until the list lets it go, so its retirement can take it out (Asset.h).
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "tessel7/foundation/Debug.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/IAssetList.h"

namespace tessel7 {

template <class T>
class AssetList : public IAssetList {
 public:
  // The vector stays the owner's.
  AssetList(Asset* owner, std::vector<T*>* elements) : m_pOwner(owner), m_pElements(elements) {}
  AssetList(const AssetList&) = delete;
  AssetList& operator=(const AssetList&) = delete;

  bool IsUpdating() const { return m_Updating; }

  Asset* Owner() const override { return m_pOwner; }
  void AppendElements(std::vector<Asset*>& out) const override {
    out.insert(out.end(), m_pElements->begin(), m_pElements->end());
  }
  size_t ElementCount() const noexcept override { return m_pElements->size(); }
  Asset* ElementAt(size_t index) const noexcept override { return (*m_pElements)[index]; }

  // Each addition takes its room before the element is held, so that an addition the process has
  // no memory for leaves the element where it was.
  bool Add(Asset* element) override {
    if (m_Updating)
      m_PendingAdditions.push_back({Cast(element), nullptr, false});
    else
      m_pElements->push_back(Cast(element));
    Hold(element);
    return true;
  }
  bool AddBefore(Asset* reference, Asset* element) override { return Insert(reference, element, true); }
  bool AddAfter(Asset* reference, Asset* element) override { return Insert(reference, element, false); }

  bool Remove(Asset* element) override {
    if (m_Updating) {
      m_PendingRemovals.insert(Cast(element));
      return false;
    }
    auto found = std::find(m_pElements->begin(), m_pElements->end(), Cast(element));
    if (found == m_pElements->end()) return false;
    m_pElements->erase(found);
    LetGo(element);
    LeaveWalks(Cast(element));
    return true;
  }

  void Discard(Asset* element) override {
    LetGo(element);
    T* const target = Cast(element);
    m_pElements->erase(std::remove(m_pElements->begin(), m_pElements->end(), target), m_pElements->end());
    LeaveWalks(target);
    m_PendingRemovals.erase(target);
    m_PendingAdditions.erase(std::remove_if(m_PendingAdditions.begin(), m_PendingAdditions.end(),
                                            [target](const Pending& p) { return p.element == target; }),
                             m_PendingAdditions.end());
    for (Pending& p : m_PendingAdditions)
      if (p.reference == target) p.reference = nullptr;  // appended when applied
  }

  bool Contains(Asset* element) const override {
    return std::find(m_pElements->begin(), m_pElements->end(), Cast(element)) != m_pElements->end();
  }

  bool OnAttached(const ObjectContext& context) override {
    AssertNotUpdating();
    Walk walk(*this);
    for (T* element : walk.elements)
      if (element != nullptr && !element->OnAttached(context)) return false;
    return true;
  }

  bool OnDetached() override {
    AssertNotUpdating();
    Walk walk(*this);
    for (T* element : walk.elements)
      if (element != nullptr && !element->OnDetached()) return false;
    return true;
  }

  void ReleaseAttachments() override {
    Walk walk(*this);
    for (T* element : walk.elements)
      if (element != nullptr) element->ReleaseAttachment();
  }

  void DropAttachments() override {
    for (T* element : *m_pElements)
      if (element->IsAttached() || element->IsDetaching()) element->DropAttachment();
  }

  void EnableUpdate(bool enable) override {
    for (T* element : *m_pElements) element->EnableUpdate(enable);
  }

  void Update(UpdateContext& context) override {
    if (m_Updating) Debug::AssertFailure(u"m_Updating == false", u".\\src\\AssetLists", __LINE__);
    // Nothing to update and, outside a pass, nothing pending: most lists of most objects are empty.
    if (m_pElements->empty() && !m_Updating) return;
    const bool wasUpdating = m_Updating;
    {
      Walk pass(*this);
      const std::vector<T*>& elements = pass.elements;
      m_Updating = true;
      for (size_t i = 0; i < elements.size(); ++i) {
        PrefetchAhead(elements, i, [](const T& element) { element.PrefetchForUpdate(); });
        if (elements[i] == nullptr) continue;
        elements[i]->Update(context);
        if (m_pOwner->LifeEnded()) break;  // an element's update retired this list's owner
      }
    }
    m_Updating = wasUpdating;
    if (!m_Updating) ApplyPending();
  }

  bool FindFirst(const Bstrlib::BString& name, Asset*& out) override {
    for (T* element : *m_pElements)
      if (element->FindFirst(name, out)) return true;
    return false;
  }

 private:
  struct Pending {
    T* element;
    T* reference;  // null: a plain append
    bool before;
  };

  // A walk under way over a copy of the elements, made when it starts; walks nest (a script run by
  // one starts another), innermost first.
  struct Walk {
    explicit Walk(AssetList& list) : list(list), elements(*list.m_pElements), outer(list.m_pWalks) {
      list.m_pWalks = this;
    }
    ~Walk() { list.m_pWalks = outer; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    AssetList& list;
    std::vector<T*> elements;  // null where an element left
    Walk* outer;
  };

  static T* Cast(Asset* element) { return static_cast<T*>(element); }

  // The element left the list at once: no walk under way reaches it any more.
  void LeaveWalks(T* element) {
    for (Walk* walk = m_pWalks; walk != nullptr; walk = walk->outer)
      std::replace(walk->elements.begin(), walk->elements.end(), element, static_cast<T*>(nullptr));
  }

  void Hold(Asset* element) { element->m_pHoldingList = this; }
  void LetGo(Asset* element) {
    if (element->m_pHoldingList == this) element->m_pHoldingList = nullptr;
  }

  void AssertNotUpdating() const {
    if (m_Updating) Debug::AssertFailure(u"m_Updating == false", u".\\src\\AssetLists", __LINE__);
  }

  bool Insert(Asset* reference, Asset* element, bool before) {
    if (m_Updating) {
      m_PendingAdditions.push_back({Cast(element), Cast(reference), before});
      Hold(element);
      return true;
    }
    auto found = std::find(m_pElements->begin(), m_pElements->end(), Cast(reference));
    if (found == m_pElements->end()) return false;
    m_pElements->insert(before ? found : found + 1, Cast(element));
    Hold(element);
    return true;
  }

  void ApplyPending() {
    // Room for every addition first: the elements waiting are held already, and none may be left
    // out of the list half-way.
    m_pElements->reserve(m_pElements->size() + m_PendingAdditions.size());
    const std::vector<Pending> additions = std::move(m_PendingAdditions);
    const std::set<T*> removals = std::move(m_PendingRemovals);
    m_PendingAdditions.clear();
    m_PendingRemovals.clear();
    for (const Pending& p : additions)
      if (p.reference == nullptr || !Insert(p.reference, p.element, p.before)) m_pElements->push_back(p.element);
    // An element whose life ended while its removal waited went with an ancestor that a script
    // retired meanwhile: it stays, so that the ancestor's deletion deletes it.
    for (T* element : removals)
      if (!element->LifeEnded() && Remove(element)) element->ReleaseAttachment();
  }

  Asset* m_pOwner;
  std::vector<T*>* m_pElements;
  Walk* m_pWalks = nullptr;  // the walks under way, innermost first
  bool m_Updating = false;
  std::vector<Pending> m_PendingAdditions;
  std::set<T*> m_PendingRemovals;  // applied in ascending pointer order
};

template <class T>
bool Asset::RegisterAssetList(const char16_t* typeName, std::vector<T*>* elements) {
  const auto empty = [](const void* vector) { return static_cast<const std::vector<T*>*>(vector)->empty(); };
  return AddAssetList(ListEntry{typeName, 0, elements, empty, std::make_unique<AssetList<T>>(this, elements)});
}

}  // namespace tessel7
