// basic_event.h - the notifications engine objects give to each other.
// An event is a list of slots fired with the arguments of its signature, written as a function
// pointer type: ostrim::basic_event<void (*)(const char16_t*)>. Slots are engine functions and member
// functions (MemberSlot, through ConnectMember), or other events (an event is a slot of kind 3). The
// script floor's ostrim::event adds the face through which scripts connect their functions; the
// foundation's own events (the debug channel) have none, and know no script type.
// Events whose signature returns a value take a pointer to the caller's result variable as Fire's
// last argument: each live slot's answer is stored there in turn, so the last one stands; it is not
// touched when no slot is live.
//
// Firing walks the list in connection order. A slot connected during a firing is appended and
// called in the same firing (the connect writes "[Orvanta] connect event when calling" to the debug
// output); a slot disconnected during a firing is not called and no longer counted, and is removed
// when the outermost firing ends. A slot may fire the event again, disconnect anything, or destroy
// the event: the list lives until the firing that walks it is over.
//
// Events have no lock and belong to the thread that fires them, except those constructed with a
// lock: every operation of such an event holds it, and its slots run one at a time.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include <boost/container/small_vector.hpp>
#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "platform/debug.h"
#include "tessel7/foundation/detail/ISlot.h"
#include "tessel7/foundation/MemberSlot.h"

namespace ostrim {

template <class Signature>
class basic_event;

template <class R, class... Args>
class basic_event<R (*)(Args...)> : public detail::ISlot<R (*)(Args...)> {
 public:
  using Signature = R (*)(Args...);
  using Slot = detail::ISlot<Signature>;
  using CountCallback = detail::ISlot<void (*)(int)>;

  basic_event() = default;
  // An event that may be fired and changed from several threads.
  explicit basic_event(std::recursive_mutex* lock) : m_state(new State(lock)) {}
  // Holds a clone of every live slot of `other`, in order; not its connection-count callback.
  basic_event(const basic_event& other) : Slot() {
    auto guard = other.Lock();
    if (!other.m_state) return;
    if (other.m_state->lock) m_state.reset(new State(other.m_state->lock));
    for (const Listed& listed : other.m_state->slots)
      if (listed.live) Append(EnsureState(), Owned(listed.slot->clone()));
  }
  basic_event& operator=(const basic_event&) = delete;

  ~basic_event() override {
    auto guard = Lock();
    if (!m_state) return;
    const int before = CountLive();
    DisconnectAll();
    if (m_state->needsCleanup && m_state->depth == 0) RemoveDead(*m_state);
    if (m_state->countCallback && CountLive() != before) m_state->countCallback->invoke(CountLive());
    m_state.reset();  // a firing still walking the list keeps it until it ends
  }

  // Adds the slot and takes it over, or refuses it (false) when an equal live slot is there; the
  // caller then still owns it.
  bool Connect(Slot* slot) {
    return Add(*slot, [slot](State&) { return Owned(slot); });
  }

  // Removes the first slot equal to `slot` (which stays the caller's).
  void DisconnectSlot(const Slot& slot) {
    auto guard = Lock();
    if (!m_state) return;
    State& state = *m_state;
    for (auto it = state.slots.begin(); it != state.slots.end(); ++it) {
      if (!it->slot->equals(slot)) continue;
      if (state.depth > 0) {
        it->live = false;
        state.needsCleanup = true;
      } else {
        Erase(state, it);
      }
      NotifyCount();
      return;
    }
  }

  void DisconnectAll() {
    auto guard = Lock();
    if (!m_state) return;
    State& state = *m_state;
    if (state.depth > 0) {
      for (Listed& listed : state.slots) listed.live = false;
      if (!state.slots.empty()) state.needsCleanup = true;
    } else {
      state.slots.clear();
      state.listed.store(0, std::memory_order_relaxed);
    }
  }

  // Engine slots: `target` is a member function of Object (taking the event's arguments, or none)
  // or a function taking the object and the event's arguments.
  template <class Object, class Target>
  bool ConnectMember(Object* object, Target target) {
    const MemberSlot<Signature, Object, Target> member(object, target);
    return Add(member, [&member](State& state) { return MakeCopy(state, member); });
  }
  template <class Object, class Target>
  void DisconnectMember(Object* object, Target target) {
    DisconnectSlot(MemberSlot<Signature, Object, Target>(object, target));
  }

  template <class Result = R, std::enable_if_t<std::is_void_v<Result>, int> = 0>
  void Fire(Args... args) {
    Walk(nullptr, args...);
  }
  template <class Result = R, std::enable_if_t<!std::is_void_v<Result>, int> = 0>
  void Fire(Args... args, Result* result) {
    Walk(result, args...);
  }

  // True when no slot is listed. Safe on any thread for an event made with a lock.
  bool empty() const {
    const State* state = m_state.get();
    return !state || state->listed.load(std::memory_order_relaxed) == 0;
  }

  // Installs the callable told the number of live slots after each connect and disconnect (owned).
  void SetConnectionCountCallback(CountCallback* callback) {
    auto guard = Lock();
    EnsureState().countCallback.reset(callback);
  }

  // The event as a slot of another event.
  R invoke(Args... args) override {
    if constexpr (std::is_void_v<R>) {
      Fire(args...);
    } else {
      R result = R();
      Fire(args..., &result);
      return result;
    }
  }
  Slot* clone() const override { return new basic_event(*this); }
  int kind() const override { return Slot::kEvent; }
  bool equals(const Slot& other) const override { return &other == static_cast<const Slot*>(this); }

 protected:
  // The live slots, and whether a firing is under way, read under the event's lock.
  int ConnectedCount() const {
    auto guard = Lock();
    return CountLive();
  }
  bool Calling() const {
    auto guard = Lock();
    return m_state && m_state->depth > 0;
  }

 private:
  // Frees a slot the list owns. One made in its state's room is only destroyed, and the room is
  // free again.
  struct SlotDelete {
    bool* roomTaken = nullptr;
    void operator()(Slot* slot) const {
      if (!roomTaken) {
        delete slot;
        return;
      }
      slot->~Slot();
      *roomTaken = false;
    }
  };
  using Owned = std::unique_ptr<Slot, SlotDelete>;

  // A slot of the list, live while it is connected; one disconnected while the event fires stays
  // listed, not live, until the firing ends.
  struct Listed {
    Owned slot;
    bool live;
  };

  // Everything but the event's faces lives here, made at the first connection (at once for an
  // event with a lock), so that an event nothing listens to is two interfaces and a pointer. Most
  // events have one slot, an engine one: the state holds it in place, in its list and its room.
  struct State : boost::intrusive_ref_counter<State, boost::thread_safe_counter> {
    explicit State(std::recursive_mutex* lock) : lock(lock) {}
    std::recursive_mutex* const lock;
    std::unique_ptr<CountCallback> countCallback;
    alignas(std::max_align_t) unsigned char room[4 * sizeof(void*)];  // before `slots`, which frees into it
    bool roomTaken = false;
    boost::container::small_vector<Listed, 1> slots;
    std::atomic<size_t> listed{0};  // entries of `slots`, for the lock-free empty test
    int depth = 0;                  // firings under way (a slot may fire again)
    bool needsCleanup = false;      // slots were disconnected during a firing
  };

  using Iterator = typename decltype(State::slots)::iterator;

  // Counts a firing; the outermost one removes what was disconnected under it.
  class Firing {
   public:
    explicit Firing(State& state) : m_state(state) { ++m_state.depth; }
    ~Firing() {
      if (--m_state.depth == 0 && m_state.needsCleanup) RemoveDead(m_state);
    }
    Firing(const Firing&) = delete;
    Firing& operator=(const Firing&) = delete;

   private:
    State& m_state;
  };

  std::unique_lock<std::recursive_mutex> Lock() const {
    std::recursive_mutex* lock = m_state ? m_state->lock : nullptr;
    return lock ? std::unique_lock<std::recursive_mutex>(*lock) : std::unique_lock<std::recursive_mutex>();
  }

  State& EnsureState() {
    if (!m_state) m_state.reset(new State(nullptr));
    return *m_state;
  }

  // Appends the slot `make` gives for the state unless a live slot equals `slot`. The list has room
  // for it before the slot is taken over, so a failed allocation leaves the slot to the caller.
  template <class Make>
  bool Add(const Slot& slot, Make make) {
    auto guard = Lock();
    State& state = EnsureState();
    for (const Listed& existing : state.slots)
      if (existing.live && existing.slot->equals(slot)) return false;
    if (state.depth > 0) platform::DebugOutput(u"[Orvanta] connect event when calling\n");
    if (state.slots.size() == state.slots.capacity()) state.slots.reserve(2 * state.slots.capacity());
    Append(state, make(state));
    NotifyCount();
    return true;
  }

  // A copy of `slot` for the list, in the state's room when it fits there and the room is free.
  template <class Made>
  static Owned MakeCopy(State& state, const Made& slot) {
    if constexpr (sizeof(Made) <= sizeof(State::room) && alignof(Made) <= alignof(std::max_align_t)) {
      if (!state.roomTaken) {
        Slot* made = new (state.room) Made(slot);
        state.roomTaken = true;
        return Owned(made, SlotDelete{&state.roomTaken});
      }
    }
    return Owned(new Made(slot));
  }

  static void Append(State& state, Owned slot) {
    state.slots.push_back(Listed{std::move(slot), true});
    state.listed.fetch_add(1, std::memory_order_relaxed);
  }

  static Iterator Erase(State& state, Iterator it) {
    state.listed.fetch_sub(1, std::memory_order_relaxed);
    return state.slots.erase(it);
  }

  // One pass, however many went: the live slots close up in their order.
  static void RemoveDead(State& state) {
    const auto dead = std::remove_if(state.slots.begin(), state.slots.end(), [](const Listed& listed) { return !listed.live; });
    state.listed.fetch_sub(static_cast<size_t>(state.slots.end() - dead), std::memory_order_relaxed);
    state.slots.erase(dead, state.slots.end());
    state.needsCleanup = false;
  }

  int CountLive() const {
    int count = 0;
    if (m_state)
      for (const Listed& listed : m_state->slots) count += listed.live ? 1 : 0;
    return count;
  }

  void NotifyCount() {
    if (m_state && m_state->countCallback) m_state->countCallback->invoke(CountLive());
  }

  template <class ResultPointer>
  void Walk(ResultPointer result, Args... args) {
    auto guard = Lock();
    if (!m_state || m_state->slots.empty()) return;
    // The walk holds the list: a slot may destroy this event, which then only lets go of it.
    const boost::intrusive_ptr<State> keep = m_state;
    State& state = *keep;
    Firing firing(state);
    // By index: a slot connected by a call may move the list, and is reached as the size is read
    // after each call. Slots disconnected meanwhile stay listed until the firing ends.
    for (size_t i = 0; i < state.slots.size(); ++i) {
      const Listed& listed = state.slots[i];
      if (!listed.live) continue;
      Slot* slot = listed.slot.get();  // the slot itself stays put while the list moves
      if constexpr (std::is_void_v<R>) {
        slot->invoke(args...);
      } else {
        const R value = slot->invoke(args...);
        if (result) *result = value;
      }
    }
  }

  boost::intrusive_ptr<State> m_state;
};

}  // namespace ostrim
