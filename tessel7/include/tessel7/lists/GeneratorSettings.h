// GeneratorSettings.h - what the random-access and the sequential item generators share of their
// interface: the cleanup settings (force, the nesting delay hints, the most items pending and the
// idle delay), and the life cycle: initializing binds the link to the list, finalizing resets the
// generator and unbinds it. Turning the force on and the last delay hint off each ask the
// generator for a cleanup; what that does is the generator's own, as are the source and lines its
// failures are traced with. The most items pending and the idle delay are bounded: at most 1000
// items wait for the cleanup, for at most 10 seconds after the list came to rest; a setting past a
// bound (or below 0) is taken as the bound (or 0). `Interface` is the generator interface
// implemented on top. UI thread only.
#pragma once

#include <algorithm>

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/GeneratorLink.h"

namespace tessel7 {

template <class Interface>
class GeneratorSettings : public Interface {
 public:
  static constexpr int kMostItemsPendingCleanup = 1000;
  static constexpr int kLongestCleanupIdleDelay = 10000;  // milliseconds

  // Where a generator traces the faults of its life cycle: its source, the lines of Initialize's
  // check, of the binding's checks (see GeneratorLink::Bind) and of Finalize's check, and the trace
  // of a host without a dispatcher.
  struct Traces {
    const char16_t* source;
    int initializeLine;
    int bindLine;
    int finalizeLine;
    const char16_t* noDispatcher;
  };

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
  void SetMaximumItemsPendingCleanup(int count) override {
    m_MaximumItemsPendingCleanup = std::clamp(count, 0, kMostItemsPendingCleanup);
  }
  int GetCleanupIdleDelay() override { return m_CleanupIdleDelay; }
  void SetCleanupIdleDelay(int milliseconds) override {
    m_CleanupIdleDelay = std::clamp(milliseconds, 0, kLongestCleanupIdleDelay);
  }
  bool IsInitialized() override { return m_Initialized; }
  // A second Initialize finalizes the first binding (traced as "!m_Initialized").
  void Initialize(IItemHost* host, Platform* platform, Library* library) override {
    if (m_Initialized) {
      Debug::AssertFailure(u"!m_Initialized", m_Traces.source, m_Traces.initializeLine);
      Finalize();
    }
    m_Link.Bind(host, platform, library, m_Traces.source, m_Traces.bindLine, m_Traces.noDispatcher);
    m_Initialized = true;
    this->m_Lifeline.Rebind();
  }
  // Without Initialize, traced as "m_Initialized", and done all the same. Operations under way (a
  // handler of theirs finalized the generator) stop touching it.
  void Finalize() override {
    if (!m_Initialized) Debug::AssertFailure(u"m_Initialized", m_Traces.source, m_Traces.finalizeLine);
    this->m_Lifeline.Rebind();
    this->Reset();
    m_Link.Unbind();  // withdraws a posted pass while the host is known
    m_Initialized = false;
  }

 protected:
  explicit GeneratorSettings(const Traces& traces) : m_Traces(traces) {}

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
  unsigned m_BoundsSaid = 0;  // what the list bounds cut, said once (ListBounds)

 private:
  Traces m_Traces;
};

}  // namespace tessel7
