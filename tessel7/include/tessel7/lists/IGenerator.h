// IGenerator.h - what every item generator offers, whatever the way its items are addressed.
// A generator is an observable collection of items (GetCount is the number of items). Items that
// leave the view are virtualized: they wait in a pending set until a cleanup pass, posted to the
// list's dispatcher, finds the list idle for CleanupIdleDelay milliseconds or more than
// MaximumItemsPendingCleanup waiting. HintDelayVirtualization holds the cleanup back until the
// matching HintEnableVirtualization (they nest); ForceImmediateCleanup destroys at once. The list
// view initializes a generator with itself as host, and finalizes it (which resets it) when it
// drops it, and deletes it. Its operations that fire script handlers hold its lifeline, so that
// they stop once a handler finalized, replaced or dropped it; its life (Lifetime.h) tells the
// script handles that kept it once it is gone. UI thread only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/lists/Lifeline.h"

namespace tessel7 {

class IItemHost;
class Library;
class Platform;

class TESSEL7_API IGenerator : public ICollectionNotify, public ostrim::Lifetime {
 public:
  virtual bool GetForceImmediateCleanup() = 0;
  // True also destroys every pending item at once.
  virtual void SetForceImmediateCleanup(bool force) = 0;
  virtual void HintDelayVirtualization() = 0;
  virtual void HintEnableVirtualization() = 0;
  virtual int GetMaximumItemsPendingCleanup() = 0;
  virtual void SetMaximumItemsPendingCleanup(int count) = 0;
  virtual int GetCleanupIdleDelay() = 0;
  virtual void SetCleanupIdleDelay(int milliseconds) = 0;
  // Hands the entry and the item of a realized index to "ItemDumpData"; false when there is none.
  virtual bool RequestItemDataDump(unsigned index) = 0;
  virtual bool IsInitialized() = 0;
  virtual void Initialize(IItemHost* host, Platform* platform, Library* library) = 0;
  virtual void Finalize() = 0;

 protected:
  IGenerator() : m_Lifeline(*this) {}
  IGenerator(const IGenerator& other) : ICollectionNotify(other), Lifetime(other), m_Lifeline(*this) {}

  Lifeline m_Lifeline;
};

}  // namespace tessel7
