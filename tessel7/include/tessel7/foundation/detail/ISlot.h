// ISlot.h - the base of everything an event can call.
// A slot is called with the event's arguments; `Signature` is the event's, written as a function
// pointer type (void (*)(const char16_t*)). Kinds: 1 an engine function or member function, 2 a
// script function, 3 another event.
#pragma once

namespace ostrim::detail {

template <class Signature>
class ISlot;

template <class R, class... Args>
class ISlot<R (*)(Args...)> {
 public:
  enum Kind { kMember = 1, kLua = 2, kEvent = 3 };

  virtual ~ISlot() = default;
  virtual R invoke(Args... args) = 0;
  // A new slot of the same kind and target, owned by the caller.
  virtual ISlot* clone() const = 0;
  virtual int kind() const = 0;
  // True when both denote the same target.
  virtual bool equals(const ISlot& other) const = 0;
};

}  // namespace ostrim::detail
