// Lifeline.h - how an operation of a list's layout or generator learns what the script handlers it
// fired did to the object: let it go (the list view replaced or dropped it, a script collected it)
// or finalized it or bound it anew.
// An operation that fires handlers and goes on afterwards takes a Hold when it starts. After each
// handler it asks the hold whether the object still lives (Lives: it was not retired) and, for a
// walk over what the binding gave (the list, the generator of a layout), whether it is still bound
// as it was when the hold was taken (Holds: not finalized or initialized anew since), and stops
// acting when it is not. The object is never freed under the operation: a deletion a handler causes
// waits for a safe point (DeferredDelete.h). A copied object gets a lifeline of its own. UI thread
// only.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"

namespace tessel7 {

class TESSEL7_API Lifeline {
 public:
  class Hold {
   public:
    explicit Hold(const Lifeline& lifeline) : m_lifeline(lifeline), m_binding(lifeline.m_binding) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // The object lives: its operation may go on with its own state.
    bool Lives() const { return !m_lifeline.m_owner.LifeEnded(); }
    // It lives, and its binding is the one the hold was taken under.
    bool Holds() const { return Lives() && m_lifeline.m_binding == m_binding; }

   private:
    const Lifeline& m_lifeline;
    unsigned m_binding;
  };

  // The lifeline of `owner`, the object it is a member of.
  explicit Lifeline(const ostrim::Lifetime& owner) : m_owner(owner) {}
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  // The object was initialized or finalized: holds taken before no longer hold.
  void Rebind() { ++m_binding; }

 private:
  const ostrim::Lifetime& m_owner;
  unsigned m_binding = 0;
};

}  // namespace tessel7
