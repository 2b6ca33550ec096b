// SwigRuntime.cpp - the script functions of the binding runtime (swig_type, swig_disown) and what
// fits none of its other parts: the errors its wrappers raise (an argument refused, no overload
// matching, no memory), each said where the script made it, and the memory door wrappers pass.
// The other parts: bound objects (SwigRuntimeObjects.cpp), class metatables and their metamethods
// (SwigRuntimeClasses.cpp), the ring of module records (SwigRuntimeModules.cpp) and constants
// (SwigRuntimeConstants.cpp); what they share is in SwigRuntimeDetail.h.
#include "tessel7/script/SwigRuntime.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "luart/boundary.h"
#include "luart/ceiling.h"
#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/foundation/DeferredDelete.h"

#include "SwigRuntimeDetail.h"

using namespace swig_detail;

namespace {

// The names of the overload dispatchers, for their error text.
std::unordered_map<lua_CFunction, std::u16string>& DispatcherNames() {
  static std::unordered_map<lua_CFunction, std::u16string> names;
  return names;
}

// The native function running at `level` (ar filled for it), or null.
lua_CFunction NativeAt(lua_State* L, int level, lua_Debug* ar) {
  if (!lua_getstack(L, level, ar) || !lua_getinfo(L, "f", ar)) return nullptr;
  const lua_CFunction function = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return function;
}

// The name a member metamethod running at `ar` was asked for (its argument 2), or "".
std::string KeyAt(lua_State* L, lua_Debug* ar) {
  std::string key;
  if (lua_getlocal(L, ar, 2)) {
    if (lua_type(L, -1) == LUA_TSTRING) key = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  return key;
}

// The name of `function` as a member of the class of the object at index 1 (a method rather than
// an attribute whose getter it is too), or as an overload dispatcher: for a wrapper the script
// called without naming it (pcall(object.Method, ...)).
std::string NameOfRunning(lua_State* L, lua_CFunction function) {
  const SwigObject* object = SwigObjectAt(L, 1);
  std::u16string method, attribute;
  if (object && object->type && object->type->classRecord)
    ForEachMember(object->type->classRecord, true, [&](const char16_t* member, lua_CFunction f, bool isMethod) {
      std::u16string& name = isMethod ? method : attribute;
      if (name.empty() && f == function) name = member;
    });
  std::u16string name = method.empty() ? attribute : method;
  if (name.empty())
    if (const std::u16string* dispatcher = SwigDispatcherName(function)) name = *dispatcher;
  return platform::Utf16ToUtf8(name);
}

// "Invalid argument 2 to 'Color' of GLESSprite2D 'Full' (Color expected, got string)", said where the
// script called; `expected` may be empty. The object of an attribute is named, and so is that of a
// method called on an engine object when a later argument is refused.
[[noreturn]] void RaiseInvalid(lua_State* L, int argumentNumber, const std::string& expected) {
  const RefusedCall call = FindRefusedCall(L);
  std::string text = Where(L, call.callerLevel) + "Invalid argument " + std::to_string(argumentNumber);
  if (!call.name.empty()) {
    text += " to '" + call.name + "'";
    const std::string object = call.member            ? ObjectNamed(L, 1)
                               : argumentNumber > 1 ? luart::DescribeValue(L, 1)
                                                    : std::string();
    if (!object.empty()) text += " of " + object;
  }
  text += " (";
  if (!expected.empty()) text += expected + " expected, ";
  Raise(L, text + "got " + GivenKind(L, argumentNumber) + ")");
}

}  // namespace

namespace swig_detail {

// Raises the text (pushed already, or pushed here) as a script error as it is: the errors a script
// made say their place themselves (Where).
[[noreturn]] int Raise(lua_State* L, const char* text) {
  if (text != lua_tostring(L, -1)) lua_pushstring(L, text);
  lua_error(L);
  std::abort();  // not reached: lua_error does not return
}

[[noreturn]] void Raise(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  lua_error(L);
  std::abort();  // not reached: lua_error does not return
}

// A type as scripts know it: its class's name, else its display name, else its key.
std::string ScriptTypeName(const SwigTypeInfo* type) {
  if (!type) return "userdata";
  return platform::Utf16ToUtf8(type->classRecord ? type->classRecord->name
                               : type->displayName ? type->displayName
                                                   : type->name);
}

// What a script gave at `index`, as Lua's own argument errors name it: its type, a bound object by
// its class.
std::string GivenKind(lua_State* L, int index) {
  if (lua_isnone(L, index)) return "no value";
  const SwigObject* object = SwigObjectAt(L, index);
  if (!object) return luaL_typename(L, index);
  const std::string name = ScriptTypeName(object->type);
  if (!Gone(L, index, object)) return name;
  return (std::string("AEIOUaeiou").find(name.empty() ? 'x' : name[0]) != std::string::npos ? "an " : "a ") + name +
         " that was deleted";
}

// The place of the call at stack `level`, as luaL_where gives it: "file:line: " for a script
// function, "" for a native one (pcall) or none.
std::string Where(lua_State* L, int level) {
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) return std::string();
  return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
}

RefusedCall FindRefusedCall(lua_State* L) {
  lua_Debug ar;
  const lua_CFunction running = NativeAt(L, 0, &ar);
  if (running == &IndexFilled || running == &SwigClassIndex) return {KeyAt(L, &ar), 1, true};  // a getter in place
  lua_Debug outer;
  const lua_CFunction caller = NativeAt(L, 1, &outer);
  if (caller == &IndexFilled || caller == &SwigClassIndex || caller == &SwigClassNewIndex)
    return {KeyAt(L, &outer), 2, true};
  RefusedCall call;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name)
    call.name = ar.name;
  else if (running)
    call.name = NameOfRunning(L, running);
  return call;
}

// The object at `index` for a message: what the engine says of it ("GLESText 'Title'"), else its
// class; "" for a handle whose object is gone.
std::string ObjectNamed(lua_State* L, int index) {
  const SwigObject* object = SwigObjectAt(L, index);
  if (!object || Gone(L, index, object)) return std::string();
  const std::string described = luart::DescribeValue(L, index);
  return described.empty() ? ScriptTypeName(object->type) : described;
}

}  // namespace swig_detail

int swig_type(lua_State* L) {
  const SwigObject* object = SwigObjectAt(L, 1);
  if (!object) {
    lua_pushstring(L, luaL_typename(L, 1));
    return 1;
  }
  if (object->type && object->type->displayName)
    luart::PushUtf16(L, object->type->displayName);
  else
    lua_pushstring(L, "userdata (unknown type)");
  return 1;
}

int swig_disown(lua_State* L) {
  if (SwigObject* object = SwigObjectAt(L, 1)) LetGo(L, 1, object);
  return 0;
}

void SwigRaiseInvalidArgument(lua_State* L, int argumentNumber, const SwigTypeInfo* expected) {
  RaiseInvalid(L, argumentNumber, expected ? ScriptTypeName(expected) : std::string());
}

void SwigRaiseArgumentOfKind(lua_State* L, int argumentNumber, const char* kind) {
  RaiseInvalid(L, argumentNumber, kind);
}

namespace {

// The state's heap and the sum after the last full collection a door ran that made no room: a door
// of that state collects again once the heap has grown by an eighth since (the new garbage may be
// worth it), or something was given back.
struct FutileCollection {
  void* state = nullptr;  // the state's allocator data: the same for all its threads
  int kilobytes = 0;
  size_t sum = 0;
};

thread_local FutileCollection t_futile;

// Whether `bytes` more fit under the ceiling, room made first when they do not.
bool MakeRoom(lua_State* L, size_t bytes) {
  if (luart::Fits(bytes)) return true;
  // What the scripts let go of and waits for deletion goes first, as far as it safely can.
  ostrim::DeferredDelete::FreeWhatIsSafe();
  if (luart::Fits(bytes)) return true;
  void* state = nullptr;
  lua_getallocf(L, &state);
  if (state == t_futile.state && lua_gc(L, LUA_GCCOUNT, 0) < t_futile.kilobytes + t_futile.kilobytes / 8 &&
      luart::MemoryInUse() >= t_futile.sum)
    return false;
  lua_gc(L, LUA_GCCOLLECT, 0);
  ostrim::DeferredDelete::FreeWhatIsSafe();
  if (luart::Fits(bytes)) return true;
  t_futile = FutileCollection{state, lua_gc(L, LUA_GCCOUNT, 0), luart::MemoryInUse()};
  return false;
}

// The room the engine's copies of the string arguments at the top of L's stack take.
size_t StringRoom(lua_State* L) {
  size_t room = 0;
  for (int index = 1, top = lua_gettop(L); index <= top; ++index) {
    if (lua_type(L, index) != LUA_TSTRING) continue;
    size_t length = 0;
    lua_tolstring(L, index, &length);
    room += 4 * length;
  }
  return room;
}

}  // namespace

void SwigMemoryDoor(lua_State* L) {
  if (!MakeRoom(L, StringRoom(L))) SwigRaiseOutOfMemory(L);
}

void SwigRaiseOutOfMemory(lua_State* L) {
  // The message is the engine's own work: the ceiling refuses none of it.
  const luart::Unrefused raising;
  const RefusedCall call = FindRefusedCall(L);
  std::string text = Where(L, call.callerLevel) + "not enough memory";
  if (!call.name.empty()) text += " for '" + call.name + "'";
  if (const std::string object = ObjectNamed(L, 1); !object.empty()) text += " of " + object;
  text += " (" + luart::HeldAgainstLimit() + ")";
  Raise(L, text);
}

void SwigNameDispatcher(lua_CFunction dispatcher, std::u16string name) {
  DispatcherNames()[dispatcher] = std::move(name);
}

const std::u16string* SwigDispatcherName(lua_CFunction function) {
  const auto found = DispatcherNames().find(function);
  return found != DispatcherNames().end() ? &found->second : nullptr;
}

void SwigRaiseNoMatch(lua_State* L, lua_CFunction dispatcher) {
  const std::u16string* name = SwigDispatcherName(dispatcher);
  Raise(L, Where(L, FindRefusedCall(L).callerLevel) + "No matching function for overloaded '" +
               platform::Utf16ToUtf8(name ? *name : std::u16string()) + "'");
}
