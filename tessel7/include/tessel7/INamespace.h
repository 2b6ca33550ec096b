// INamespace.h - the name index in which scene objects register their instance names.
// A movie clip makes one for its subtree when its context has none, and hands it down through
// ObjectContext copies, which hold it: each copy counts once, and the release of the last deletes
// it. The index's operations (register, unregister and find by name) come with its
// implementations. UI thread only: the count is not atomic.
#pragma once

#include <cstdint>

#include "tessel7/Export.h"

namespace tessel7 {

class TESSEL7_API INamespace {
 public:
  virtual ~INamespace() = default;
  INamespace(const INamespace&) = delete;
  INamespace& operator=(const INamespace&) = delete;

  uint32_t ReferenceCount() const { return m_References; }

  friend void intrusive_ptr_add_ref(INamespace* space) { ++space->m_References; }
  friend void intrusive_ptr_release(INamespace* space) {
    if (--space->m_References == 0) delete space;
  }

 protected:
  INamespace() = default;

 private:
  uint32_t m_References = 0;
};

}  // namespace tessel7
