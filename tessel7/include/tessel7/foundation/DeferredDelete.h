// DeferredDelete.h - deletions that wait until no engine code can still be working on the object.
// Scripts delete things while the engine is in the middle of them: a handler collects the node
// whose input is being dispatched, replaces the layout whose pass fired it, detaches the edit box
// whose change notification it answers. Every such deletion goes through here. The caller first
// makes the object leave what it belongs to and read as gone (Lifetime::Retire); its memory is freed
// at a safe point, when the outermost engine call under way has returned:
//
// - a Scope is an engine call from outside: the movie's frame step, input and loading, the
//   engine's window procedures, a script's call of a bound operation, a movie's destruction (the
//   host opens none of its own). Its end, when no other Scope or Hold is open, is a safe point:
//   what waits is deleted then, in the order it was queued (deletions that those destructors cause
//   wait their turn behind them).
// - a Hold is a call out of the engine into scripts. Deletions requested meanwhile wait too, but its
//   end is no safe point: the engine code that made the call goes on with its objects.
//
// With neither open, a deletion is done at once.
//
// Inside a call into scripts (a handler, while the frame step waits for it), what the handler's
// scripts let go of waits for the frame's end, and counts against the memory ceiling meanwhile. The
// door of the ceiling (a script's call of a bound operation) frees the part of it that no engine
// code can be working on before it refuses (FreeWhatIsSafe). The engine code below the innermost
// call into scripts under way holds only objects that existed when that call began; what it reaches
// after the call it finds through the trees and WeakLinks, which an object leaves as it is retired.
// So an object the scripts of that call made themselves (a bound call made it for the script:
// SwigObject's serial), and whose deletion deletes no other object (Lifetime::OwnsNone: no child
// that might be older), is on no engine code's stack once its handle is collected, provided no
// engine call was opened above that call into scripts and is still under way (which would be an
// engine call running a script without a Hold). Each Hold takes a serial as it opens; an object
// made now is stamped with the newest serial given (MadeNow); an entry queued with a stamp is
// freed at the door when its stamp is no older than the innermost Hold's and only that Hold's
// Scopes and Holds below it are open. Every other entry waits for the safe point. What waits when a Hold ends outside any Scope (an
// engine operation called directly, as tests do) is deleted at the next safe point. A Scope is also
// an engine call of the memory ceiling (luart/ceiling.h), one per entry: a Scope nested in another
// with no script run between opens no second call (a script's call of a bound operation opens its
// own). What the engine allocates inside it counts against the ceiling until it is freed, also
// while its deletion waits, so the queue holds no more than the ceiling lets scenes make. Every way a run ends empties the queue
// before the plug-ins whose code the objects may use unload: a movie's destruction is a Scope and
// ends with what waits deleted, the engine's stop (tessel7Deinitialize) flushes, and a script's
// quit(), which ends the process from inside an engine call, drains it first (Drain). UI thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "luart/ceiling.h"
#include "tessel7/foundation/Export.h"

namespace ostrim {

class TESSEL7_API DeferredDelete {
 public:
  // A script's call of a bound operation is a refusing engine call: a holding its maker refuses
  // for the memory ceiling inside it raises (luart/ceiling.h).
  enum Refusing { kRefusing };

  class TESSEL7_API Scope {
   public:
    Scope() { ++s_open; }
    explicit Scope(Refusing) : m_call(true) { ++s_open; }
    // A call left by an exception (a script error unwinding) is no safe point: what waits, waits on.
    ~Scope() {
      if (--s_open == 0 && s_waiting != 0 && std::uncaught_exceptions() == 0) Flush();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // The engine call of the memory ceiling that the scope is (inside the entry's call when nested).
    const luart::EngineCall& Call() const { return m_call; }

   private:
    luart::EngineCall m_call;
  };

  class TESSEL7_API Hold {
   public:
    Hold() : m_outer(s_innermost) { s_innermost = Innermost{++s_serial, ++s_open}; }
    ~Hold() {
      --s_open;
      s_innermost = m_outer;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    struct Innermost {
      uint64_t serial;  // the Hold's serial (0: no Hold open)
      int open;         // the Scopes and Holds open with it, itself included
    };
    friend class DeferredDelete;
    Innermost m_outer;  // the Hold it is inside of
  };

  // Room in the queue for one deletion, made before an object is given up (released, retired), so
  // that queueing it allocates nothing: without memory the object would be neither deleted nor
  // queued. Made while deletions wait; room not used is given back as it goes.
  // Kept room is made whether deletions wait now or not, and stays through the safe points until
  // it is used: for an object that a destructor gives up (a window sprite's record, which its native
  // window's handler may still be using), kept by the object itself from when it is made.
  enum Kept { kKept };
  class TESSEL7_API Room {
   public:
    Room();  // throws std::bad_alloc, making none, without memory
    explicit Room(Kept);  // the same
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

   private:
    friend class DeferredDelete;
    bool m_made = false;
  };

  // Runs `destroy` on the object now, or at the next safe point while a Scope or Hold is open,
  // queued into the room given (else into room it makes).
  // `made`, when not 0, is the stamp (MadeNow) of an object made by a script that owns no other
  // object (Lifetime::OwnsNone): it may be freed at a door (FreeWhatIsSafe).
  static void Run(void* object, void (*destroy)(void*), Room* room = nullptr, uint64_t made = 0);
  template <class T>
  static void Delete(T* object, Room* room = nullptr) {
    if (object != nullptr) Run(object, [](void* p) { delete static_cast<T*>(p); }, room);
  }
  template <class T>
  static void Delete(std::unique_ptr<T> object) {
    Delete(object.release());
  }
  // Retires the object (Lifetime::Retire: it reads as gone at once) and deletes it as Delete does.
  template <class T>
  static void Discard(T* object, Room* room = nullptr) {
    if (object == nullptr) return;
    if (room == nullptr) {
      Room made;  // before the object's retirement, which may queue deletions of its own
      Discard(object, &made);
      return;
    }
    object->Retire();
    Delete(object, room);
  }

  // At a safe point (no Scope or Hold open), deletes everything waiting, and what those deletions
  // queue in turn, until nothing waits; elsewhere it does nothing.
  static void Flush();
  // For a process about to end from inside an engine call (a script's quit()): deletes everything
  // waiting as Flush does, whatever calls are under way, since none of them will go on.
  static void Drain();
  // The door's room (a script's call of a bound operation, before it does anything): at a safe
  // point, Flush; inside a call into scripts, deletes the waiting objects that no engine code can be
  // working on (the header's note), and what those deletions queue waits. Allocates nothing that
  // can throw, raises nothing.
  static void FreeWhatIsSafe();
  // The stamp of an object made now, for Run.
  static uint64_t MadeNow() { return s_serial; }
  // Whether a deletion requested now would wait.
  static bool Deferring() { return s_open > 0; }
  // How many deletions wait.
  static size_t Waiting() { return s_waiting; }

 private:
  static int s_open;         // Scopes and Holds under way
  static size_t s_waiting;   // queued deletions
  static size_t s_rooms;     // room made in the queue for deletions to come
  static size_t s_flushed;   // the entries at the queue's head that a flush under way has deleted
  static uint64_t s_serial;  // the serial of the newest Hold
  static Hold::Innermost s_innermost;
};

}  // namespace ostrim
