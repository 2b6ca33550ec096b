// ListEvents.h - the events of list layouts, item generators and observable collections.
// Layouts, generators and collections announce changes and consult scripts through these event
// types; each owner declares its events as members of the types below and lets scripts reach them
// as read-only attributes. The node and list-item classes are parameters, so that every shape can
// be instantiated wherever those classes are complete (TileLayout uses SelectorHook<Node>).
//
// Query hooks (the "Extend..." events) let scripts replace what the owner would compute. The owner
// hands out-parameters on an answer variable and on a handled flag that starts false (AskHook,
// OfferHook), and takes the answer only when a handler set the flag; otherwise its own default
// stands. Every handler runs and may write; the last write stands. A handler that fails has its
// error traced; whatever it wrote before failing stays. Two questions of a sequential generator
// are answered by return value instead: "ExtendCanCreateHeaders" and the group function. Their
// handlers' return values are read by truth (only nil, false and no value are false; 0 is true),
// the last handler's answer stands (one that fails answers false) and false stands when no
// handler is connected.
//
// Script functions receive integers as numbers, vectors as "Vector3F" objects of their own (a
// handler that changes one leaves the owner's vector as it was), nodes and items as borrowed
// objects, collection entries as their script values, and out-parameters as objects valid during
// the call.
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/script/event.h"
#include "tessel7/script/LuaObjectRef.h"
#include "tessel7/script/out_param.h"

namespace tessel7 {
class IListItem;
}  // namespace tessel7

// The record of the script class of an item variable handed to handlers ("out_paramIListItemp"),
// one per process: declared here, where every shape that hands one out is, so that no user makes a
// record of its own.
template <>
TESSEL7_API SwigTypeInfo* out_param<tessel7::IListItem*>::s_pvSwigType;

namespace ostrim {

// No arguments: a layout's "onMomentumFinish", "onLowMomentum" and "onUpdateLayout", a
// collection's "CollectionReset".
using NotifyEvent = event<void (*)()>;
// First index and count of a change ("ItemsAdded", "ItemsRemoved", "ItemsReplaced"), or the
// previous and new selected index ("SelectedIndexChanged", -1 for none).
using RangeEvent = event<void (*)(int, int)>;
// "ItemsMoved": three integers.
using MoveEvent = event<void (*)(int, int, int)>;

// "ExtendShowSelector", "ExtendHideSelector": the selection node and the handled flag.
template <class Node>
using SelectorHook = event<void (*)(Node*, out_param<bool>)>;
// "ExtendGetRealizedViewport": origin and extent, changed in place, and a handled flag.
using ViewportHook = event<void (*)(out_param<Vector3F>, out_param<Vector3F>, out_param<bool>)>;
// "ExtendGetPositionAtPoint", "ExtendGetScaleAtPoint", "ExtendGetRotationAtPoint": item index, the
// two vectors of the item's place, the answer and the handled flag.
using PointHook = event<void (*)(unsigned, const Vector3F&, const Vector3F&, out_param<Vector3F>, out_param<bool>)>;
// "ExtendGetOpacityAtPoint": as PointHook, answering an opacity.
using OpacityHook = event<void (*)(unsigned, const Vector3F&, const Vector3F&, out_param<float>, out_param<bool>)>;
// "OnItemArranged": item index, item node and the two vectors of its place.
template <class Node>
using ItemArrangedEvent = event<void (*)(unsigned, Node*, const Vector3F&, const Vector3F&)>;

// A list item appeared or went ("ItemDestroyed", "HeadItemCreated", "HeaderDestroyed" and their
// like; also a list item's "OnSelected" and "OnDeselected").
template <class Item>
using ItemEvent = event<void (*)(Item*)>;
// "ExtendCanCreateHeaders": no arguments, answering whether the list may show group headers.
using CanCreateHeadersHook = event<bool (*)()>;
// "ExtendInternalGetItemSize", "ExtendInternalGetHeaderSize": viewport size, item size, header
// size, realized index, the answer and the handled flag.
using SizeHook =
    event<void (*)(const Vector3F&, const Vector3F&, const Vector3F&, int, out_param<Vector3F>, out_param<bool>)>;

// The events of a generator over collection entries of type T (int, Bstrlib::BString or
// LuaObjectRef) making items of class Item:
//   Created: "ItemCreated" of an item generator (entry, item);
//   SequentialCreated: "ItemCreated" and "HeaderCreated" of a sequential generator;
//   DumpData: "ItemDumpData" (entry, item);
//   GroupFunction: the group test of two entries, answering true where a group boundary lies
//   between them;
//   CreateHook: "ExtendInternalCreateNode" and "ExtendInternalCreateHeader" (entry, the item to
//   make, the handled flag).
// Entries handed by pointer may be null; the script then receives 0 or nil.
template <class T, class Item>
struct GeneratorEvents;

template <class Item>
struct GeneratorEvents<int, Item> {
  using Created = event<void (*)(const int*, Item*)>;
  using SequentialCreated = event<void (*)(const int&, Item*)>;
  using DumpData = event<void (*)(const int*, Item*)>;
  using GroupFunction = event<bool (*)(int, int)>;
  using CreateHook = event<void (*)(const int&, out_param<Item*>, out_param<bool>)>;
};

template <class Item>
struct GeneratorEvents<Bstrlib::BString, Item> {
  using Created = event<void (*)(const Bstrlib::BString&, Item*)>;
  using DumpData = Created;
};

template <class Item>
struct GeneratorEvents<LuaObjectRef, Item> {
  using SequentialCreated = event<void (*)(const LuaObjectRef&, Item*)>;
  using DumpData = event<void (*)(const LuaObjectRef*, Item*)>;
  using GroupFunction = event<bool (*)(LuaObjectRef, LuaObjectRef)>;
  using CreateHook = event<void (*)(const LuaObjectRef&, out_param<Item*>, out_param<bool>)>;
};

// Fires a query hook with `arguments`, then out-parameters on an answer that starts at `initial`
// and on a handled flag that starts false. Returns the answer when a handler set the flag, else
// `fallback`. T is named when the initial value does not say it: AskHook<IListItem*>(hook, nullptr,
// nullptr, entry).
template <class T, class Hook, class... Arguments>
T AskHook(Hook& hook, const T& initial, const T& fallback, const Arguments&... arguments) {
  T answer = initial;
  bool handled = false;
  hook.Fire(arguments..., out_param<T>(&answer), out_param<bool>(&handled));
  return handled ? answer : fallback;
}

// Fires a hook that may take over the owner's work with `arguments` and a handled flag that
// starts false. Returns whether a handler set the flag (the owner then leaves the work undone).
template <class Hook, class... Arguments>
bool OfferHook(Hook& hook, const Arguments&... arguments) {
  bool handled = false;
  hook.Fire(arguments..., out_param<bool>(&handled));
  return handled;
}

// Fires an event answering bool: the last handler's answer, false without a handler
// ("ExtendCanCreateHeaders", the group function).
template <class Hook, class... Arguments>
bool AskBool(Hook& hook, const Arguments&... arguments) {
  bool answer = false;
  hook.Fire(arguments..., &answer);
  return answer;
}

// Asks "ExtendCanCreateHeaders".
inline bool AskCanCreateHeaders(CanCreateHeadersHook& hook) { return AskBool(hook); }

}  // namespace ostrim
