// Lifetime.h - whether an engine object still lives, for those that hold it without owning it.
// Scripts keep handles of engine objects that the engine may delete (a node the script collected
// deletes its children, a list view deletes the layout it replaces), and the engine's own loops call
// out to scripts that may delete what the loop holds. Both keep the object's life flag: it reads
// false from the moment the object's destruction begins, so a handle that outlived its object fails
// as an ordinary script error and a loop stops touching what has gone.
//
// An object that may be destroyed while such holders remain derives from Lifetime. Its life ends when
// the destruction of its most derived class begins, for the classes that call out to scripts while
// they are destroyed (EndLife, first thing in their destructors), and at the latest when Lifetime's
// own destructor runs. The flag is made on first use, so an object nobody watched costs no block.
// A copy is another object, with a life of its own. UI thread only: the counts are not atomic.
#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/Export.h"

namespace ostrim {

class TESSEL7_API LifeFlag {
 public:
  LifeFlag(const LifeFlag&) = delete;
  LifeFlag& operator=(const LifeFlag&) = delete;

  // True while the object lives.
  explicit operator bool() const { return m_alive; }

  friend void intrusive_ptr_add_ref(LifeFlag* flag) { ++flag->m_references; }
  friend void intrusive_ptr_release(LifeFlag* flag);

 private:
  friend class Lifetime;
  explicit LifeFlag(bool alive) : m_alive(alive) {}

  uint32_t m_references = 0;
  bool m_alive;
};

TESSEL7_API void intrusive_ptr_release(LifeFlag* flag);  // the last release deletes the flag

using LifeRef = boost::intrusive_ptr<LifeFlag>;

class TESSEL7_API Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) noexcept {}
  Lifetime& operator=(const Lifetime&) noexcept { return *this; }

  // The object's flag (`if (!*alive)` once it has gone).
  LifeRef AliveFlag() const;
  // The flag itself, held by the object (never null).
  LifeFlag* Flag() const;
  bool LifeEnded() const { return m_ended; }

 protected:
  ~Lifetime();
  // Ends the object's life: every holder sees it gone from now on. Idempotent.
  void EndLife();

 private:
  mutable LifeRef m_flag;
  bool m_ended = false;
};

// A pointer to an object that the holder does not own: null once the object's life has ended.
// T derives from Lifetime.
template <class T>
class WeakLink {
 public:
  WeakLink() = default;
  explicit WeakLink(T* object) : m_object(object), m_life(object ? object->AliveFlag() : LifeRef()) {}

  T* get() const { return m_life && *m_life ? m_object : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* m_object = nullptr;
  LifeRef m_life;
};

}  // namespace ostrim
