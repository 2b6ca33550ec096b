// IListLayout.h - the layout of a list whose generator reaches its items by index.
// The list view initializes the layout once it has both a generator and the layout, finalizes it
// before dropping either, and has it perform a layout pass on each update while it is initialized.
// In between the layout holds the generator and the host without owning them. Initialize with a
// null generator or host traces the assertion and leaves the layout unbound; a second Initialize
// traces "!m_Initialized" and finalizes the first binding before the new one is made. UI thread
// only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/lists/ILayout.h"

namespace tessel7 {

class IItemGenerator;
class IItemHost;

class TESSEL7_API IListLayout : public ILayout {
 public:
  virtual bool IsInitialized() = 0;
  // Connects to the generator's events and requests a layout.
  virtual void Initialize(IItemGenerator* generator, IItemHost* host) = 0;
  // Disconnects from the generator, resets it, requests a layout and forgets generator and host;
  // traces "m_Initialized" on a layout that is not initialized.
  virtual void Finalize() = 0;
  // The index of the item under a point of the list's own coordinates (y upward, the viewport's
  // top-left corner at the origin), or -1.
  virtual int GetIndexAtPoint(float x, float y) = 0;

 protected:
  IListLayout() = default;
  IListLayout(const IListLayout& other) = default;
};

}  // namespace tessel7
