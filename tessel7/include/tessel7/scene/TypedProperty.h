// TypedProperty.h - the value, change event and animation shared by the typed properties.
// A property of value type T (its keyframe blend's Value) keeps:
//   - `value`, set through Set, which fires `changed` only when the value differs;
//   - `keyframes`, read from the scene file when the property is animatable and "Animated"; the
//     value then follows them frame by frame and `changed` fires on every update;
//   - at most one script-started interpolation from a start to an end value over a number of
//     frames after a delay, along an easing curve; when it ends the value takes the end value, the
//     completion function (if any) is called with its argument, and `changed` fires.
// Every running interpolation counts once in the animation count of the property's list, so the
// list keeps updating; a property outside any list counts nowhere. Each kind of property decides
// what its change event carries (FireChanged). A property costs its value and little more: its
// event, keyframes and interpolation take memory only once they are used. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include <lua.hpp>

#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/Easing.h"
#include "tessel7/scene/IDeserializerNode.h"
#include "tessel7/scene/KeyframeTrack.h"
#include "tessel7/scene/PropertyBase.h"
#include "tessel7/scene/UpdateContext.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace property_names {
inline constexpr uint32_t kAnimated = NameHash(u"Animated");
inline constexpr uint32_t kValue = NameHash(u"Value");
}  // namespace property_names

// A running interpolation.
template <class T>
struct InterpolationRecord {
  T start{};
  T end{};
  int32_t duration = 0;  // frames
  int32_t delay = 0;     // frames still to wait
  int32_t step = 0;      // frames done
  int32_t easing = 0;    // an Interpolate kind
  ostrim::LuaObjectRef onComplete;
  ostrim::LuaObjectRef completeArgument;
};

template <class Blend, class Signature>
class TypedProperty : public PropertyBase {
 public:
  using Value = typename Blend::Value;
  using ChangedEvent = ostrim::event<Signature>;

  TypedProperty() : value() {}
  explicit TypedProperty(const Value& initial) : value(initial) {}
  // Copies the value, the keyframes and whether they drive it. The copy gets no connections, no
  // interpolation and no list: it counts into no list until one adds it.
  TypedProperty(const TypedProperty& other)
      : PropertyBase(other), animated(other.animated), value(other.value), keyframes(other.keyframes) {}
  ~TypedProperty() override = default;

  const Value& Get() const { return value; }
  void Set(const Value& newValue) {
    if (newValue == value) return;
    value = newValue;
    FireChanged();
  }
  void Set(const TypedProperty& other) { Set(other.value); }

  // Starts, or restarts, an interpolation from `start` to `end` over `frames` frames after `delay`
  // frames. A restart keeps its place in the animation count.
  void Interpolate(const Value& start, const Value& end, int32_t frames, int32_t delay, int32_t easing,
                   const ostrim::LuaObjectRef& onComplete = ostrim::LuaObjectRef(),
                   const ostrim::LuaObjectRef& completeArgument = ostrim::LuaObjectRef()) {
    if (!animation) {
      animation.reset(new (std::nothrow) InterpolationRecord<Value>());
      if (!animation) return;
      if (!counted && animationCounter != nullptr) {
        counted = true;
        ++*animationCounter;
      }
    }
    InterpolationRecord<Value>& record = *animation;
    record.start = start;
    record.end = end;
    record.duration = frames;
    record.delay = delay;
    record.step = 0;
    record.easing = easing;
    record.onComplete = onComplete;
    record.completeArgument = completeArgument;
  }

  // Drops the interpolation where it stands: no completion call, no event.
  void ClearInterpolate() {
    animation.reset();
    Uncount();
  }

  bool IsAnimated() const override { return animated; }

  // Moves a running interpolation's count to the new list.
  void SetAnimationCounter(int32_t* counter) override {
    Uncount();
    animationCounter = counter;
    if (animation && animationCounter != nullptr) {
      counted = true;
      ++*animationCounter;
    }
  }

  void Update(tessel7::UpdateContext& context, int32_t frame) override {
    if (animation) {
      InterpolationRecord<Value>& record = *animation;
      if (record.delay > 0 && --record.delay > 0) {
        context.m_bMoreUpdatesWanted = true;
        return;
      }
      if (record.duration != 0 && record.step <= record.duration) {
        keyframes.InterpolateValue(record.step, record.duration, record.start, record.end, record.easing, value);
        ++record.step;
        context.m_bMoreUpdatesWanted = true;
      } else {
        value = record.end;
        const ostrim::LuaObjectRef onComplete = record.onComplete;
        const ostrim::LuaObjectRef completeArgument = record.completeArgument;
        animation.reset();
        Uncount();
        // The completion function may retire this property's owner; it is freed only later.
        CallCompletion(onComplete, completeArgument);
      }
      FireChanged();
    } else if (animated && keyframes.GetValueAt(frame, value)) {
      FireChanged();
    }
  }

  void Load(IDeserializerNode& node) override {
    bool flag;
    if (animatable && node.GetBool(property_names::kAnimated, flag)) animated = flag;
    if (animated) {
      if (!keyframes.Load(node)) return;
      if (animationCounter != nullptr) ++*animationCounter;
    } else if (!Blend::Read(node, property_names::kValue, value)) {
      return;
    }
    FireChanged();
  }

  // The flags first, where they share a word with the base's.
  bool animated = false;
  bool counted = false;
  ChangedEvent changed;
  Value value;
  KeyframeTrack<Blend> keyframes;
  std::unique_ptr<InterpolationRecord<Value>> animation;
  int32_t* animationCounter = nullptr;

  // Fires `changed` with what this kind of property hands its slots, whether or not anything
  // changed (scripts storing one component of a value fire it so).
  virtual void FireChanged() = 0;

 private:
  void Uncount() {
    if (counted && animationCounter != nullptr) --*animationCounter;
    counted = false;
  }

  // Calls a script function with its argument (nil when empty) through the protected call.
  static void CallCompletion(const ostrim::LuaObjectRef& function, const ostrim::LuaObjectRef& argument) {
    const ostrim::LuaObjectProxy* proxy = function.GetProxy();
    if (!function.IsLive() || proxy->type != LUA_TFUNCTION) return;
    lua_State* L = proxy->state;
    LuaContext* context = LuaContext::Of(L);
    if (context == nullptr || !context->IsOwnerThread()) return;
    const auto push = [&](lua_State* state) {
      function.Push(state);
      argument.Push(state);
      return 1;
    };
    if (LuaProtectedCall(context, push, 0) != 0) lua_pop(L, 1);
  }
};
