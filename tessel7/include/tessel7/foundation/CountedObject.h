// CountedObject.h - the engine's intrusive reference count.
// Objects shared between holders (scene-file nodes and the file data behind them, and later the
// libraries and characters) derive from this base and are held through boost::intrusive_ptr. The
// count starts at 0, changes atomically, and the holder that brings it back to 0 deletes the object
// through its virtual destructor.
#pragma once

#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"

class TESSEL7_API CountedObject {
 public:
  CountedObject() = default;
  CountedObject(const CountedObject&) : m_count(0) {}
  CountedObject& operator=(const CountedObject&) { return *this; }
  virtual ~CountedObject() = default;

  int32_t ReferenceCount() const { return m_count.load(std::memory_order_relaxed); }

  friend void intrusive_ptr_add_ref(const CountedObject* object) {
    object->m_count.fetch_add(1, std::memory_order_relaxed);
  }
  friend void intrusive_ptr_release(const CountedObject* object) {
    if (object->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
  }

 private:
  mutable std::atomic<int32_t> m_count{0};
};
