// Lifeline.h - how a list's layout or generator stays sound while the script handlers that its own
// work fires finalize, replace or delete it.
// An operation that fires handlers and goes on afterwards takes a Hold on its object's lifeline for
// its length. While a hold is out the object is busy: an owner letting it go calls Release, which
// deletes it at once when it is idle and otherwise when the last hold ends. After each handler the
// operation asks its hold whether the object is still bound as it was when the hold was taken (not
// finalized or bound anew since, not released, not deleted) and stops touching it when it is not.
// A copied object gets a lifeline of its own. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessel7/Export.h"

namespace tessel7 {

class TESSEL7_API Lifeline {
 public:
  class TESSEL7_API Hold {
   public:
    explicit Hold(const Lifeline& lifeline);
    // The last hold of a released object deletes it.
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // The object lives and is not released: its operation may go on with its own state.
    bool Lives() const;
    // It lives, and its binding is the one the hold was taken under: a walk over what the binding
    // gave (the list, the generator of a layout) may go on.
    bool Holds() const;

   private:
    std::shared_ptr<struct LifelineState> m_state;
    unsigned m_binding;
  };

  Lifeline();
  Lifeline(const Lifeline&);
  Lifeline& operator=(const Lifeline&) = delete;
  ~Lifeline();

  bool IsBusy() const;
  // The object was initialized or finalized: holds taken before no longer hold.
  void Rebind();
  // The owner lets the object go: `destroy` deletes it now when no hold is out, else when the last
  // one ends. Holds no longer hold from now on.
  void Release(std::function<void()> destroy);
  // The owner takes a released object back before it was deleted: it is not deleted after all.
  void Reclaim();

 private:
  std::shared_ptr<struct LifelineState> m_state;
};

}  // namespace tessel7
