// GeneratorLink.h - what an item generator keeps of the list that initialized it: the host, the
// platform and the library, and the operation ID under which it posts its cleanup pass to the
// host's dispatcher, at most one pass at a time. A generator bound to no host, or to a host outside
// a movie (no dispatcher), posts nothing. Shared by the random-access and the sequential
// generators. UI thread only.
#pragma once

#include <utility>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/ThreadDispatcher.h"

namespace tessel7 {

class IItemHost;
class Library;
class Platform;

class TESSEL7_API GeneratorLink {
 public:
  static constexpr unsigned kNoOperation = ~0u;

  // Stores the three, a missing one traced as the assertion "pHost != NULL", "pPlatform != NULL"
  // or "pLibrary != NULL" of `source` at `line`, `line` + 1 and `line` + 2, and takes an operation
  // ID from the host's dispatcher; a host without one is traced with `noDispatcher`.
  void Bind(IItemHost* host, Platform* platform, Library* library, const char16_t* source, int line,
            const char16_t* noDispatcher);
  // Withdraws a posted pass and forgets the three.
  void Unbind();

  IItemHost* GetHost() const { return m_Host; }
  CThreadDispatcher* GetDispatcher() const;

  bool IsPending() const { return m_Pending; }
  // The posted pass has started: none is pending any more.
  void Ran() { m_Pending = false; }
  // Posts the pass (`f` called with `args`) unless one is pending or there is nowhere to post it;
  // true when it was posted.
  template <class F, class... Args>
  bool Post(F&& f, Args&&... args) {
    CThreadDispatcher* dispatcher = GetDispatcher();
    if (m_Pending || !dispatcher || m_OperationID == kNoOperation) return false;
    m_Pending = true;
    dispatcher->Post(m_OperationID, std::forward<F>(f), std::forward<Args>(args)...);
    return true;
  }
  // Withdraws a posted pass.
  void Cancel();

 private:
  IItemHost* m_Host = nullptr;
  Platform* m_Platform = nullptr;
  Library* m_Library = nullptr;
  unsigned m_OperationID = kNoOperation;
  bool m_Pending = false;
};

}  // namespace tessel7
