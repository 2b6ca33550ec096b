// GeneratorSettings.h - what the random-access and the sequential item generators share of their
// interface: the cleanup settings (force, the nesting delay hints, the most items pending and the
// idle delay), whether the generator is initialized, and the link to the list that initialized
// it. Turning the force on and the last delay hint off each ask the generator for a cleanup; what
// that does is the generator's own. `Interface` is the generator interface implemented on top.
// UI thread only.
#pragma once

#include "tessel7/GeneratorLink.h"

namespace tessel7 {

template <class Interface>
class GeneratorSettings : public Interface {
 public:
  // IGenerator
  bool GetForceImmediateCleanup() override { return m_ForceImmediateCleanup; }
  void SetForceImmediateCleanup(bool force) override {
    m_ForceImmediateCleanup = force;
    if (force) RequestCleanup();
  }
  void HintDelayVirtualization() override { ++m_DelayCount; }
  void HintEnableVirtualization() override {
    if (--m_DelayCount > 0) return;
    m_DelayCount = 0;
    RequestCleanup();
  }
  int GetMaximumItemsPendingCleanup() override { return m_MaximumItemsPendingCleanup; }
  void SetMaximumItemsPendingCleanup(int count) override { m_MaximumItemsPendingCleanup = count; }
  int GetCleanupIdleDelay() override { return m_CleanupIdleDelay; }
  void SetCleanupIdleDelay(int milliseconds) override { m_CleanupIdleDelay = milliseconds; }
  bool IsInitialized() override { return m_Initialized; }

 protected:
  GeneratorSettings() = default;

  // Destroys the pending items at once when forced, else posts a cleanup pass when one is due.
  virtual void RequestCleanup() = 0;

  bool IsCleanupPending() const { return m_Link.IsPending(); }
  IItemHost* GetHost() const { return m_Link.GetHost(); }

  bool m_Initialized = false;
  GeneratorLink m_Link;  // the host, platform and library, and the posted cleanup pass
  int m_DelayCount = 0;
  bool m_ForceImmediateCleanup = false;
  int m_MaximumItemsPendingCleanup = 10;
  int m_CleanupIdleDelay = 1000;
};

}  // namespace tessel7
