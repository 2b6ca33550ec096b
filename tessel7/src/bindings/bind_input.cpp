// bind_input.cpp - the script classes of the movie's input objects: the key record "Key", the
// keyboard "Keyboard" with its two events, the pointer "Mouse" with its four events and last
// position, and the scopes of the key and button constants. Every scene sees its movie's own
// keyboard and pointer as the globals "Keyboard" and "Mouse" (borrowed), which hide the
// constructors of the same names; a state without a scene may make further ones, which nothing
// fires.
// Also the raw window message "WMMessage" that gesture handlers receive: its four fields read and
// write as boxes of the types HWND, UINT, WPARAM and LPARAM, script values without members that
// hold one word each; a script can only copy a field out of one record into another. A box lives
// inside its script value and goes with it.
#include <cstdint>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/KeyboardEvent.h"
#include "tessel7/scene/Mouse.h"
#include "tessel7/scene/MouseButton.h"
#include "tessel7/scene/MouseButtonEvent.h"
#include "tessel7/scene/WMMessage.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Key;
using tessel7::Keyboard;
using tessel7::Mouse;
using tessel7::WMMessage;

// The scope of the key codes (KeyCode_A...), which the engine keeps as plain integers.
enum class KeyCode : int32_t {};

// The box types, one per field (the window's is the module's).
struct MessageBox {};
struct WParamBox {};
struct LParamBox {};

// The field as a new box; the word is kept in the place of the object pointer, so reading the box
// back gives the word itself.
template <class Box, class Word, Word WMMessage::*Member>
int GetField(lua_State* L) {
  const WMMessage* message = detail::ArgReader<const WMMessage&, word::Object>::Read(L, 1);
  void* word = nullptr;
  if constexpr (std::is_pointer_v<Word>)
    word = message->*Member;
  else
    word = reinterpret_cast<void*>(static_cast<uintptr_t>(message->*Member));
  SwigPushValueCopy(L, &word, sizeof word, TypeSlot<Box>::type);
  return 1;
}

// Copies the word out of the box at argument 2, which must be a box of the field's type.
template <class Box, class Word, Word WMMessage::*Member>
int SetField(lua_State* L) {
  WMMessage* message = detail::ArgReader<WMMessage&, word::Object>::Read(L, 1);
  void* word = nullptr;
  if (lua_isnil(L, 2) || SwigConvertPointer(L, 2, &word, TypeSlot<Box>::type, 0) != 0)
    SwigRaiseInvalidArgument(L, 2, TypeSlot<Box>::type);
  if constexpr (std::is_pointer_v<Word>)
    message->*Member = static_cast<Word>(word);
  else
    message->*Member = static_cast<Word>(reinterpret_cast<uintptr_t>(word));
  return 0;
}

template <class Box, class Word, Word WMMessage::*Member>
AttributeRow FieldRow(const char16_t* name) {
  return {name, &GuardedNative<&GetField<Box, Word, Member>>, &GuardedNative<&SetField<Box, Word, Member>>};
}

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<Key>(u"Key", u"_p_tessel7__Key", u"tessel7::Key *")
                 .Constructors<Constructor<Key>>()
                 .Attributes({
                     Attribute<&Key::Code>(u"Code"),
                     Attribute<&Key::Char>(u"Char"),
                     Attribute<&Key::Repeat>(u"Repeat"),
                 }));
  module.Add(ClassTable<Keyboard>(u"Keyboard", u"_p_tessel7__Keyboard", u"tessel7::Keyboard *")
                 .Note("In a scene the global `Keyboard` is the movie's keyboard, a ready object, not this "
                       "constructor: connect to it (`Keyboard.onKeyDown:connect(f)`); calling it (`Keyboard()`) is "
                       "an error.")
                 .Constructors<Constructor<Keyboard>>()
                 .Attributes({
                     Attribute<&Keyboard::onKeyDown>(u"onKeyDown")
                         .Note("handler(key): any key went down (a Key), before the focused node hears it"),
                     Attribute<&Keyboard::onKeyUp>(u"onKeyUp")
                         .Note("handler(key): any key came up"),
                 }));
  module.Add(ClassTable<Mouse>(u"Mouse", u"_p_tessel7__Mouse", u"tessel7::Mouse *")
                 .Note("In a scene the global `Mouse` is the movie's pointer, a ready object, not this "
                       "constructor: read it (`Mouse.x`) and connect to it; calling it (`Mouse()`) is an error.")
                 .Constructors<Constructor<Mouse>>()
                 .Methods({
                     Method<&Mouse::GetX>(u"GetX"),
                     Method<&Mouse::GetY>(u"GetY"),
                 })
                 .Attributes({
                     Attribute<&Mouse::GetX>(u"x")
                         .Note("the last pointer position in window pixels, from the left"),
                     Attribute<&Mouse::GetY>(u"y")
                         .Note("the same, from the top (downward)"),
                     Attribute<&Mouse::onDown>(u"onDown")
                         .Note("handler(state): the pointer went down (state 1) at Mouse.x, Mouse.y, before any node "
                               "hears it"),
                     Attribute<&Mouse::onUp>(u"onUp")
                         .Note("handler(state): the pointer came up (state 2; 1 when a swipe ended)"),
                     Attribute<&Mouse::onDoubleClick>(u"onDoubleClick")
                         .Note("handler(state): never fired by the player's input"),
                     Attribute<&Mouse::onMove>(u"onMove")
                         .Note("handler(state): the pointer moved (state 0)"),
                 }));
  module.Add(Enumeration<tessel7::KeyboardEvent::Value>(u"KeyboardEvent", u"_p_tessel7__KeyboardEvent",
                                                        u"tessel7::KeyboardEvent *"));
  module.Add(Enumeration<KeyCode>(u"KeyCode", u"_p_tessel7__KeyCode", u"tessel7::KeyCode *"));
  module.Add(Enumeration<tessel7::MouseButtonEvent::Value>(u"MouseButtonEvent", u"_p_tessel7__MouseButtonEvent",
                                                           u"tessel7::MouseButtonEvent *"));
  module.Add(Enumeration<tessel7::MouseButton::Value>(u"MouseButton", u"_p_tessel7__MouseButton",
                                                      u"tessel7::MouseButton *"));
  module.Add(PlainType<WindowBox>(u"_p_HWND", u"HWND *"));
  module.Add(PlainType<MessageBox>(u"_p_UINT", u"UINT *"));
  module.Add(PlainType<WParamBox>(u"_p_WPARAM", u"WPARAM *"));
  module.Add(PlainType<LParamBox>(u"_p_LPARAM", u"LPARAM *"));
  module.Add(ClassTable<WMMessage>(u"WMMessage", u"_p_WMMessage", u"WMMessage *")
                 .Attributes({
                     FieldRow<WindowBox, platform::window::Handle, &WMMessage::hWnd>(u"hWnd"),
                     FieldRow<MessageBox, uint32_t, &WMMessage::msg>(u"msg"),
                     FieldRow<WParamBox, uintptr_t, &WMMessage::wParam>(u"wParam"),
                     FieldRow<LParamBox, intptr_t, &WMMessage::lParam>(u"lParam"),
                 }));
  return true;
}();

}  // namespace
