// Lifetime.h - whether an engine object still lives, for those that hold it without owning it.
// Scripts keep handles of engine objects that the engine may delete (a node the script collected
// deletes its children, a list view deletes the layout it replaces), and engine objects keep
// pointers to others that a script may delete (a node's camera, the focused object). Both keep the
// object's life flag: it reads false from the moment the object is retired or its destruction
// begins, so a handle that outlived its object fails as an ordinary script error, a WeakLink reads
// null, and a loop stops acting for what has gone.
//
// One rule holds for everything a script deletes: the object is retired at once (Retire: its life
// ends and it leaves what it belongs to, a scene object its tree), and its memory is freed at a safe
// point (DeferredDelete.h), when no engine code can still be working on it. Engine code that calls
// out to scripts therefore never finds its object freed under it; it asks LifeEnded only where it
// must stop acting for an object that has gone.
//
// Which check, where. After code calls out (fires an event, runs a handler or a script), it asks:
// - LifeEnded (or reads its WeakLink) when it goes on acting for one object, its own or one it
//   holds: "does it still live?". It says nothing of where the object is now.
// - A Lifeline hold (lists/Lifeline.h), taken once as the operation starts, when the object's
//   handlers may also rebind what the operation walks (a layout's generator, a generator's list):
//   Lives() as LifeEnded, and Holds() "still bound as when I began?".
// - A membership recheck (the item is still in the run, the node still listed, the child still under
//   this parent: look it up again) when it goes on with another object it found in a container that
//   a handler may have changed: a live object may have moved, and an index or iterator kept across
//   the call may name something else.
// None of them guards memory: nothing a script deletes is freed before the safe point.
//
// Failures, where an exception can come from and what must survive it. Limits (the memory ceiling,
// the clock) refuse only at doors, before any state changes, so inside engine work the exceptions
// left are a real out-of-memory (std::bad_alloc from any allocation, the standard library's
// included) and the errors a protected script call catches itself. What must survive one:
// - the process: no destructor and no noexcept function allocates what can throw. What one must
//   queue or record on its way out has its room made ahead, when the thing it gives back is taken
//   (a texture name's place in the deletion queue, an atlas cell's span, an arena's block record),
//   or it gives back without allocating;
// - the state: each operation allocates before it changes anything (a list makes room for the
//   child before it holds it; a generator inserts its records before it moves others), or undoes
//   what it did; a walk that is cut off (an attach, a detach) still leaves every object in one
//   place, attached whole or not at all, so that it can be attached again and nothing names a
//   parent, clip or movie it has left (Asset::DropAttachment);
// - what was given up: an object released is queued (its queue's room made first), never lost;
// - the C libraries: no C++ exception crosses their frames; their callbacks say what they must in
//   fixed buffers before they jump.
// The failure then reaches the bound call's boundary, which tells the script.
//
// The flag is made on first use, so an object nobody watched costs no block. A copy is another
// object, with a life of its own. UI thread only: the counts are not atomic.
#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"

namespace ostrim {

class TESSEL7_API LifeFlag {
 public:
  LifeFlag(const LifeFlag&) = delete;
  LifeFlag& operator=(const LifeFlag&) = delete;

  // True while the object lives.
  explicit operator bool() const { return m_alive; }

  friend void intrusive_ptr_add_ref(LifeFlag* flag) { ++flag->m_references; }
  friend void intrusive_ptr_release(LifeFlag* flag);
  friend boost::intrusive_ptr<LifeFlag> NewLife();
  friend void EndLife(LifeFlag& flag);

 private:
  friend class Lifetime;
  explicit LifeFlag(bool alive) : m_alive(alive) {}

  uint32_t m_references = 0;
  bool m_alive;
};

TESSEL7_API void intrusive_ptr_release(LifeFlag* flag);  // the last release deletes the flag

using LifeRef = boost::intrusive_ptr<LifeFlag>;

// A life that no Lifetime object holds, alive until EndLife: for a holder that owns an object whose
// class has no life of its own (a script's handle of an object it made) and must tell others when
// the object goes.
TESSEL7_API LifeRef NewLife();
TESSEL7_API void EndLife(LifeFlag& flag);

class TESSEL7_API Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) noexcept {}
  Lifetime& operator=(const Lifetime&) noexcept { return *this; }

  // The object's flag, for a holder that may outlive the object.
  LifeRef AliveFlag() const;
  // The flag itself, held by the object (never null).
  LifeFlag* Flag() const;
  bool LifeEnded() const { return m_ended; }

  // Ends the object's life ahead of its deletion, which waits for a safe point: every holder sees
  // it gone from now on. Kinds that belong to something (a tree) leave it here too. Idempotent.
  virtual void Retire();
  // Whether deleting the object deletes no other engine object (it owns no node, behaviour, clip or
  // event a script or the engine could be working on). Said by the classes that know it; an object
  // that says so, made by a script inside a call into scripts still under way and then dropped, may
  // be freed before that call ends (DeferredDelete::FreeWhatIsSafe).
  virtual bool OwnsNone() const { return false; }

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
  // Whether the link holds this life flag (null: holds none), read without touching the flag: for a
  // loop that keeps a link to what it is given each time and renews it only when that changes.
  bool Holds(const LifeFlag* life) const { return m_life.get() == life; }

 private:
  T* m_object = nullptr;
  LifeRef m_life;
};

}  // namespace ostrim
