// RefCountBase.h - the count of engine objects shared between the engine and scripts.
// Collections handed to scripts carry this base: each holder (the engine, each script object)
// holds one reference, and the last release deletes the object through its virtual destructor. The
// count is atomic, so references may be released on any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "tessel7/foundation/Export.h"

namespace ostrim {

class TESSEL7_API RefCountBase {
 public:
  virtual ~RefCountBase();
  void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
  int32_t RefCount() const { return m_count.load(std::memory_order_relaxed); }

 private:
  friend void ReleaseRefCountedScriptObject(void* context);
  std::atomic<int32_t> m_count{0};
};

// The collection callback of counted script objects: `context` is the object's RefCountBase (null
// does nothing). Drops one reference; the last one deletes the object.
TESSEL7_API void ReleaseRefCountedScriptObject(void* context);

// For boost::intrusive_ptr over counted objects (found through the base's namespace).
inline void intrusive_ptr_add_ref(RefCountBase* object) { object->AddRef(); }
inline void intrusive_ptr_release(RefCountBase* object) { ReleaseRefCountedScriptObject(object); }

}  // namespace ostrim
