// MemberSlot.h - an event slot that calls engine code.
// Two shapes: a function called with an object pointer and the event's arguments
// (R (*)(Object*, Args...)), and a member function called on the object, either with the event's
// arguments or with none (the arguments are dropped). Two member slots are equal when they call
// the same target on the same object.
#pragma once

#include <type_traits>

#include "tessel7/foundation/detail/ISlot.h"

namespace ostrim {

template <class Signature, class Object, class Target>
class MemberSlot;

template <class R, class... Args, class Object, class Target>
class MemberSlot<R (*)(Args...), Object, Target> : public detail::ISlot<R (*)(Args...)> {
 public:
  using Slot = detail::ISlot<R (*)(Args...)>;

  MemberSlot(Object* object, Target target) : m_object(object), m_target(target) {}

  R invoke(Args... args) override {
    if constexpr (!std::is_member_function_pointer_v<Target>) {
      return static_cast<R>(m_target(m_object, args...));
    } else if constexpr (std::is_invocable_v<Target, Object*, Args...>) {
      return static_cast<R>((m_object->*m_target)(args...));
    } else {
      return static_cast<R>((m_object->*m_target)());
    }
  }

  Slot* clone() const override { return new MemberSlot(m_object, m_target); }
  int kind() const override { return Slot::kMember; }

  bool equals(const Slot& other) const override {
    if (other.kind() != Slot::kMember) return false;
    const auto* same = dynamic_cast<const MemberSlot*>(&other);
    return same && same->m_object == m_object && same->m_target == m_target;
  }

 private:
  Object* m_object;
  Target m_target;
};

}  // namespace ostrim
