// IAssetList.h - one typed list of an asset's children, as the asset sees it.
// Every asset keeps a table of such lists, one per child type ("Behavior", "GLESTexture", "Node"),
// and attaches, detaches, updates and searches its children list by list. The asset picks the
// list by the child's type tags before it calls the list, so a list takes any asset it is handed
// as one of its element type. AssetList.h implements it over a vector of the owner's.
#pragma once

#include <vector>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/ObjectContext.h"

namespace tessel7 {

class Asset;
class UpdateContext;

class TESSEL7_API IAssetList {
 public:
  virtual ~IAssetList();

  // The asset whose children the list holds.
  virtual Asset* Owner() const = 0;
  // Appends the elements, in order, to `out` (those waiting to be added after a pass not among them).
  virtual void AppendElements(std::vector<Asset*>& out) const = 0;
  // The elements one by one, without a copy (those waiting to be added not among them).
  virtual size_t ElementCount() const noexcept = 0;
  virtual Asset* ElementAt(size_t index) const noexcept = 0;

  // Appends (deferred while the list updates); true.
  virtual bool Add(Asset* element) = 0;
  // Inserts next to the reference (deferred while the list updates: true); false when the
  // reference is not in the list.
  virtual bool AddBefore(Asset* reference, Asset* element) = 0;
  virtual bool AddAfter(Asset* reference, Asset* element) = 0;
  // Erases; false when absent, and while the list updates (the removal then happens after the
  // pass, see AssetList.h).
  virtual bool Remove(Asset* element) = 0;
  // Takes the element out at once, also in the middle of a pass: for an element being destroyed.
  virtual void Discard(Asset* element) = 0;
  virtual bool Contains(Asset* element) const = 0;
  // Each element's OnAttached with a copy of the context, up to the first that fails.
  virtual bool OnAttached(const ObjectContext& context) = 0;
  // Each element's OnDetached, up to the first that fails.
  virtual bool OnDetached() = 0;
  // Each element's ReleaseAttachment (Asset.h): names and contexts dropped without notifications.
  virtual void ReleaseAttachments() = 0;
  // Each attached element's DropAttachment (Asset.h), over the list as it is: no copy is made.
  virtual void DropAttachments() = 0;
  virtual void EnableUpdate(bool enable) = 0;
  virtual void Update(UpdateContext& context) = 0;
  // Each element's FindFirst; the first found wins.
  virtual bool FindFirst(const Bstrlib::BString& name, Asset*& out) = 0;
};

}  // namespace tessel7
