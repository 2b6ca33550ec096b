// SwigRuntime.cpp - pushing and converting bound objects, class metatables and their metamethods,
// the ring of module records, constants, and the script functions of the runtime.
#include "tessel7/script/SwigRuntime.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "luart/boundary.h"
#include "luart/ceiling.h"
#include "luart/limits.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/fixed.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/NearestName.h"

namespace {

constexpr const char* kClassTable = "SWIG";
constexpr const char* kModuleKey = "swig_runtime_data_type_pointer3";
const char kEqualsKey = 0;  // registry key (its address) of the state's swig_equals

void AssertStack(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\swig\\tessel7luabindings.cpp", line);
}

int Absolute(lua_State* L, int index) { return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index; }

// The mark every class metatable carries (its address, at index kMarkIndex), the registry key
// (its address) of the weak set of the values made here whose type has no class (and so, as a rule,
// no metatable), and that of the one metatable of handles of such types that hold something to let
// go of.
const char kBoundMark = 0;
constexpr int kMarkIndex = 1;
const char kClasslessKey = 0;
const char kHoldingKey = 0;

void PushKey(lua_State* L, const char& key) { lua_pushlightuserdata(L, const_cast<char*>(&key)); }

SwigObject* ObjectAt(lua_State* L, int index) { return SwigObjectAt(L, index); }

// The userdata at `index` when this runtime made it and it has `smallest` bytes or more: it carries
// a marked metatable, or it has no metatable and is listed in the classless set.
SwigObject* MadeHereAt(lua_State* L, int index, size_t smallest) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  index = Absolute(L, index);
  void* block = lua_touserdata(L, index);
  if (lua_objlen(L, index) < smallest) return nullptr;
  bool made;
  if (lua_getmetatable(L, index)) {
    lua_rawgeti(L, -1, kMarkIndex);
    made = lua_touserdata(L, -1) == &kBoundMark;
  } else {
    PushKey(L, kClasslessKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return nullptr;
    }
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    made = lua_toboolean(L, -1) != 0;
  }
  lua_pop(L, 2);
  return made ? static_cast<SwigObject*>(block) : nullptr;
}

// The bound object at `index` with all its fields (a packed value has only the head).
SwigObject* WholeObjectAt(lua_State* L, int index) {
  SwigObject* object = MadeHereAt(L, index, sizeof(SwigObject));
  return object && lua_objlen(L, index) == sizeof(SwigObject) ? object : nullptr;
}

// Whether the handle at `index` (a bound object or packed value) holds an object the engine deleted.
bool Gone(lua_State* L, int index, const SwigObject* object) {
  if (lua_objlen(L, index) != sizeof(SwigObject)) return false;  // a packed value: no life
  return object->life && !*object->life;
}

// The life that a handle of an object of this type holds of its own: the class's, if any.
ostrim::LifeFlag* ClassLife(void* pointer, SwigTypeInfo* type) {
  const SwigClassRecord* record = type ? type->classRecord : nullptr;
  ostrim::Lifetime* lifetime = record && record->lifetime ? record->lifetime(pointer) : nullptr;
  return lifetime ? lifetime->Flag() : nullptr;
}

// The handle at `index` no longer owns its object. A life it made for the object (SwigKeptLifeAt)
// ends: whoever owns the object now would not end it when the object goes.
void LetGo(lua_State* L, int index, SwigObject* object) {
  if (object->own && object->life && *object->life && WholeObjectAt(L, index) == object &&
      !ClassLife(object->ptr, object->type)) {
    ostrim::EndLife(*object->life);
    intrusive_ptr_release(object->life);
    object->life = nullptr;
  }
  object->own = 0;
}

// Pushes the weak set of classless values, making it when missing.
void PushClassless(lua_State* L) {
  PushKey(L, kClasslessKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  PushKey(L, kClasslessKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// With a metatable on top: metatable[name] = function, raw.
void SetRaw(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushstring(L, name);
  lua_pushcfunction(L, function);
  lua_rawset(L, -3);
}

// Pushes the metatable of handles whose type has no class but that hold something to let go of (a
// copy they own, a life): marked, with "__gc" and "__eq" and no members, so that reading one is the
// script error it is on any other such handle. Made when missing.
void PushHoldingMetatable(lua_State* L) {
  PushKey(L, kHoldingKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  PushKey(L, kBoundMark);
  lua_rawseti(L, -2, kMarkIndex);
  SetRaw(L, "__gc", SwigClassCollect);
  lua_pushstring(L, "__eq");
  SwigPushEquals(L);
  lua_rawset(L, -3);
  PushKey(L, kHoldingKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Gives the new userdata on top the class metatable of its type; one of a type without a class the
// holding metatable when it `holds` something to let go of, else it is listed as classless.
void MarkMadeHere(lua_State* L, SwigTypeInfo* type, bool holds = false) {
  if (type && type->classRecord) {
    SwigGetClassMetatable(L, type->classRecord);
    lua_setmetatable(L, -2);
    return;
  }
  if (holds) {
    PushHoldingMetatable(L);
    lua_setmetatable(L, -2);
    return;
  }
  PushClassless(L);
  lua_pushvalue(L, -2);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Pushes the handle. Every handle that owns its object or holds a life has a "__gc" that lets go of
// it: its class's, or, for a type without a class, the holding metatable's.
SwigObject* PushHandle(lua_State* L, void* pointer, SwigTypeInfo* type, int own, void (*deleter)(void*),
                       void* deleterContext, ostrim::LifeFlag* life) {
  if (!pointer || !type) {
    lua_pushnil(L);
    return nullptr;
  }
  auto* object = static_cast<SwigObject*>(lua_newuserdata(L, sizeof(SwigObject)));
  *object = SwigObject{type, 0, pointer, nullptr, 0, deleter, deleterContext, nullptr, 0};
  MarkMadeHere(L, type, own != 0 || life != nullptr);
  // Only once "__gc" is there to let go of them.
  object->own = own;
  object->life = life;
  if (life) intrusive_ptr_add_ref(life);
  return object;
}

// The life of an object reached through the handle at `ownerIndex`: its own, else the owner's.
ostrim::LifeFlag* ReachedLife(lua_State* L, void* pointer, SwigTypeInfo* type, int ownerIndex) {
  ostrim::LifeFlag* life = pointer ? ClassLife(pointer, type) : nullptr;
  return life ? life : SwigLifeAt(L, ownerIndex);
}

// Pushes field `name` of the table at `table` (raw).
void PushField(lua_State* L, int table, const char* name) {
  table = Absolute(L, table);
  lua_pushstring(L, name);
  lua_rawget(L, table);
}

// With the metatable on top: adds the members of a class and of its bases (bases first, so a class
// replaces the members it defines again).
void AddClassMembers(lua_State* L, const SwigClassRecord* record) {
  const int metatable = lua_gettop(L);
  if (record->bases)
    for (SwigClassRecord** base = record->bases; *base; ++base) AddClassMembers(L, *base);

  if (record->attributes) {
    PushField(L, metatable, ".get");
    PushField(L, metatable, ".set");
    for (const SwigAttributeEntry* a = record->attributes; a->name; ++a) {
      luart::PushUtf16(L, a->name);
      lua_pushcfunction(L, a->getter);
      lua_rawset(L, -4);
      if (!a->setter) continue;
      luart::PushUtf16(L, a->name);
      lua_pushcfunction(L, a->setter);
      lua_rawset(L, -3);
    }
    lua_pop(L, 2);
  }
  if (record->methods) {
    PushField(L, metatable, ".fn");
    for (const SwigMethodEntry* m = record->methods; m->name; ++m) {
      luart::PushUtf16(L, m->name);
      lua_pushcfunction(L, m->function);
      lua_rawset(L, -3);
      if (m->name[0] == u'_' && m->name[1] == u'_') {
        luart::PushUtf16(L, m->name);
        lua_pushcfunction(L, m->function);
        lua_rawset(L, -4);
      }
    }
    lua_pop(L, 1);
  }
}

// With the metatable on top: the function `name` of member table `table` for the key at `key`,
// pushed when it is a native function (true); nothing pushed otherwise.
bool PushMember(lua_State* L, int object, const char* table, int key) {
  SwigGetMemberTable(L, object, table);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_iscfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Compares a searched name with one alternative of a display name, blanks ignored on both sides.
bool SameIgnoringBlanks(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == u' ') ++i;
    while (j < b.size() && b[j] == u' ') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

bool MatchesDisplayName(const char16_t* displayName, std::u16string_view name) {
  if (!displayName) return false;
  std::u16string_view rest(displayName);
  for (;;) {
    const size_t bar = rest.find(u'|');
    if (SameIgnoringBlanks(rest.substr(0, bar), name)) return true;
    if (bar == std::u16string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

// The modules whose types are filled (once per module and process).
std::set<const SwigModule*>& FilledModules() {
  static std::set<const SwigModule*> modules;
  return modules;
}

bool InRing(SwigModule* start, const SwigModule* module) {
  SwigModule* m = start;
  do {
    if (m == module) return true;
    m = m->next;
  } while (m && m != start);
  return false;
}

// The record of that name in the modules of the ring other than `module`, or null.
SwigTypeInfo* FindInOtherModules(SwigModule* module, const char16_t* name) {
  return module->next == module ? nullptr : SwigFindTypeInModules(module->next, module, name);
}

void AddCastEntry(SwigTypeInfo* type, SwigCastEntry* entry) {
  entry->prev = nullptr;
  entry->next = type->cast;
  if (type->cast) type->cast->prev = entry;
  type->cast = entry;
}

void FillTypes(SwigModule* module) {
  for (int i = 0; i < module->size; ++i) {
    SwigTypeInfo* own = module->initialTypes[i];
    SwigTypeInfo* represented = FindInOtherModules(module, own->name);
    if (represented) {
      if (own->classRecord) represented->classRecord = own->classRecord;
    } else {
      represented = own;
    }
    for (SwigCastEntry* entry = module->initialCasts[i]; entry->type; ++entry) {
      if (SwigTypeInfo* elsewhere = FindInOtherModules(module, entry->type->name)) entry->type = elsewhere;
      if (represented != own) {
        bool present = false;
        for (SwigCastEntry* e = represented->cast; e && !present; e = e->next) present = e->type == entry->type;
        if (present) continue;
      }
      AddCastEntry(represented, entry);
    }
    module->types[i] = represented;
  }
  module->types[module->size] = nullptr;
}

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

// The names of the overload dispatchers, for their error text.
std::unordered_map<lua_CFunction, std::u16string>& DispatcherNames() {
  static std::unordered_map<lua_CFunction, std::u16string> names;
  return names;
}

// The last member a script read from a bound object and did not find (so read as nil): where the
// script read it (its state, function and line), the name and the object's class. Only that path
// records it, so reading a member that exists costs nothing more; the error handler asks for it
// when a script error names a field read as nil (SwigMemberMeant).
struct MissedMember {
  lua_State* state = nullptr;
  const void* function = nullptr;
  int line = -1;
  std::string name;
  const SwigClassRecord* record = nullptr;
};
thread_local MissedMember t_missedMember;

// The script function running at `level` (as a pointer, to tell it from others) and its line.
bool ScriptPlace(lua_State* L, int level, const void** function, int* line) {
  lua_Debug ar;
  if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "fl", &ar)) return false;
  *function = lua_topointer(L, -1);
  lua_pop(L, 1);
  *line = ar.currentline;
  return true;
}

// Within a metamethod of the object at index 1, whose member named at index 2 was not found.
void NoteMissedMember(lua_State* L, const SwigObject* object) {
  if (!object->type || !object->type->classRecord || lua_type(L, 2) != LUA_TSTRING) return;
  MissedMember missed;
  if (!ScriptPlace(L, 1, &missed.function, &missed.line)) return;
  missed.state = L;
  missed.name = lua_tostring(L, 2);
  missed.record = object->type->classRecord;
  t_missedMember = std::move(missed);
}

// Calls `visit` with each member of the class, its bases' included, but not its metamethods: the
// attributes, then (with `methods`) the methods, each with its name, its function (a getter's) and
// whether it is a method.
template <class Visit>
void ForEachMember(const SwigClassRecord* record, bool methods, Visit&& visit) {
  if (record->bases)
    for (SwigClassRecord** base = record->bases; *base; ++base) ForEachMember(*base, methods, visit);
  if (record->attributes)
    for (const SwigAttributeEntry* a = record->attributes; a->name; ++a) visit(a->name, a->getter, false);
  if (methods && record->methods)
    for (const SwigMethodEntry* m = record->methods; m->name; ++m)
      if (!(m->name[0] == u'_' && m->name[1] == u'_')) visit(m->name, m->function, true);
}

// Names other libraries give a member, each group with the members of that meaning here: a script
// that knows std::vector or Lua's tables asks a collection for its size or appends to it.
constexpr std::u16string_view kSameMeaning[][6] = {
    {u"GetCount", u"size", u"count", u"length", u"len", u"getn"},
    {u"push_back", u"append", u"push", u"add", u"pushback"},
};

// The member of the class that the name written may have meant: the nearest name (reads may mean
// methods, writes only attributes), else a member of the same meaning (kSameMeaning).
std::u16string MemberMeant(const SwigClassRecord* record, std::u16string_view written, bool methods) {
  NearestName nearest(written);
  ForEachMember(record, methods, [&nearest](const char16_t* name, lua_CFunction, bool) { nearest.Offer(name); });
  if (!nearest.Best().empty()) return nearest.Best();
  for (const auto& group : kSameMeaning) {
    if (std::find(std::begin(group), std::end(group), written) == std::end(group)) continue;
    for (const std::u16string_view meant : group) {
      bool found = false;
      ForEachMember(record, methods,
                    [&](const char16_t* name, lua_CFunction, bool) { found = found || meant == name; });
      if (found && meant != written) return std::u16string(meant);
    }
  }
  return std::u16string();
}

// The "__index" of a class whose member tables are filled. Its upvalue maps each member name to
// the method (a native function) or to the getter (its address, a light userdata; getters come
// before methods of the same name), so that one lookup serves either; the getter is called in
// place, with the object alone. Anything else takes the general path. The object itself (whatever
// value the caller gave) is checked by the getter, or by the method when the script calls it.
int IndexFilled(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  switch (lua_type(L, -1)) {
    case LUA_TFUNCTION:
      return 1;
    case LUA_TLIGHTUSERDATA: {
      const auto getter = reinterpret_cast<lua_CFunction>(lua_touserdata(L, -1));
      lua_settop(L, 2);  // the getter reads the object alone; the name stays for its errors
      return getter(L) > 0 ? 1 : 0;
    }
    default:
      lua_pop(L, 1);
      return SwigClassIndex(L);
  }
}

// With a metatable whose member tables are filled on top: pushes the upvalue of IndexFilled.
void PushMemberIndex(lua_State* L) {
  const int metatable = lua_gettop(L);
  lua_newtable(L);
  const int members = lua_gettop(L);
  for (const char* name : {".fn", ".get"}) {
    PushField(L, metatable, name);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      if (lua_iscfunction(L, -1)) {
        lua_pushvalue(L, -2);
        if (name[1] == 'g')
          lua_pushlightuserdata(L, reinterpret_cast<void*>(lua_tocfunction(L, -2)));
        else
          lua_pushvalue(L, -2);
        lua_rawset(L, members);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

// With the handle `object` on top: the value at `ownerIndex` (absolute) is kept from collection as
// long as the handle lives.
void HoldOwner(lua_State* L, SwigObject* object, int ownerIndex) {
  if (!object->type->classRecord) {
    // No class, no "__gc" to drop a registry reference: the object's environment holds the owner,
    // and both are collected together.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, ownerIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return;
  }
  lua_pushvalue(L, ownerIndex);
  object->ownerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  object->owner = static_cast<SwigObject*>(lua_touserdata(L, ownerIndex));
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
  const SwigObject* object = ObjectAt(L, index);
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
  const SwigObject* object = ObjectAt(L, 1);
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

// The call a wrapper refuses, found on the stack: the member the script read or wrote (the name
// asked of the member metamethod that ran the wrapper) or the name it called the wrapper by, and
// the level of the script's call.
struct RefusedCall {
  std::string name;
  int callerLevel = 1;
  bool member = false;  // an attribute read or written: the object at index 1 is named too
};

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
  const SwigObject* object = ObjectAt(L, index);
  if (!object || Gone(L, index, object)) return std::string();
  const std::string described = luart::DescribeValue(L, index);
  return described.empty() ? ScriptTypeName(object->type) : described;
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

SwigObject* SwigObjectAt(lua_State* L, int index) {
  return MadeHereAt(L, index, offsetof(SwigObject, ptr) + sizeof(void*));
}

SwigObject* SwigPushObject(lua_State* L, void* pointer, SwigTypeInfo* type, int own, void (*deleter)(void*),
                           void* deleterContext) {
  return PushHandle(L, pointer, type, own, deleter, deleterContext, pointer ? ClassLife(pointer, type) : nullptr);
}

SwigObject* SwigPushMadeHandle(lua_State* L, void* pointer, SwigTypeInfo* type, void (*deleter)(void*)) {
  // Until the handle holds it, a failure (no script memory left for the handle) deletes it here.
  std::unique_ptr<void, void (*)(void*)> made(pointer, deleter);
  SwigObject* object = PushHandle(L, pointer, type, 1, deleter, pointer, nullptr);
  if (object) made.release();
  return object;
}

SwigObject* SwigPushLiving(lua_State* L, void* pointer, SwigTypeInfo* type, int own, ostrim::LifeFlag* life) {
  return PushHandle(L, pointer, type, own, nullptr, nullptr, life);
}

SwigObject* SwigPushReached(lua_State* L, void* pointer, SwigTypeInfo* type, int ownerIndex) {
  SwigObject* object = PushHandle(L, pointer, type, 0, nullptr, nullptr, ReachedLife(L, pointer, type, ownerIndex));
  if (object && !object->life && WholeObjectAt(L, ownerIndex)) HoldOwner(L, object, ownerIndex);
  return object;
}

ostrim::LifeFlag* SwigLifeAt(lua_State* L, int index) {
  const SwigObject* object = WholeObjectAt(L, index);
  return object ? object->life : nullptr;
}

ostrim::LifeFlag* SwigKeptLifeAt(lua_State* L, int index) {
  SwigObject* object = WholeObjectAt(L, index);
  if (!object) return nullptr;
  if (!object->life && object->own && object->ptr) object->life = ostrim::NewLife().detach();
  return object->life;
}

int SwigConvertPointer(lua_State* L, int index, void** pointer, SwigTypeInfo* type, int flags) {
  SwigObject* object = ObjectAt(L, index);
  if (!object) {
    if (!lua_isnil(L, index)) return -1;
    *pointer = nullptr;
    return 0;
  }
  if (Gone(L, index, object)) return -1;
  SwigConverter converter = nullptr;
  if (type) {
    SwigCastEntry* entry = type->cast;
    while (entry && entry->type != object->type) entry = entry->next;
    if (!entry) return -1;
    if (entry != type->cast) {  // most recently matched first
      entry->prev->next = entry->next;
      if (entry->next) entry->next->prev = entry->prev;
      entry->prev = nullptr;
      entry->next = type->cast;
      type->cast->prev = entry;
      type->cast = entry;
    }
    converter = entry->converter;
  }
  // Ownership passes only with an object that was accepted: a refused one keeps its owner.
  if (flags & kSwigDisown) LetGo(L, index, object);
  *pointer = converter ? converter(object->ptr) : object->ptr;
  return 0;
}

void SwigGetClassMetatable(lua_State* L, SwigClassRecord* classRecord) {
  lua_getfield(L, LUA_REGISTRYINDEX, kClassTable);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kClassTable);
  }
  luart::PushUtf16(L, classRecord->name);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, ".type");
    luart::PushUtf16(L, classRecord->name);
    lua_rawset(L, -3);
    PushKey(L, kBoundMark);
    lua_rawseti(L, -2, kMarkIndex);
    SetRaw(L, "__index", SwigClassIndex);
    SetRaw(L, "__newindex", SwigClassNewIndex);
    SetRaw(L, "__gc", SwigClassCollect);
    lua_pushstring(L, "__eq");
    SwigPushEquals(L);
    lua_rawset(L, -3);
    luart::PushUtf16(L, classRecord->name);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

void SwigGetMemberTable(lua_State* L, int index, const char* tableName) {
  index = Absolute(L, index);
  if (!lua_istable(L, -1)) {
    AssertStack(u"lua_istable(L,-1)", __LINE__);
    lua_pushnil(L);
    return;
  }
  PushField(L, -1, tableName);
  if (lua_istable(L, -1)) return;
  const SwigObject* object = ObjectAt(L, index);
  if (!object) AssertStack(u"lua_isuserdata(L,index)", __LINE__);
  if (!object || !object->type || !object->type->classRecord) return;  // the nil stays
  lua_pop(L, 1);
  for (const char* name : {".get", ".set", ".fn"}) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, -3);
  }
  AddClassMembers(L, object->type->classRecord);
  // From now on members are read through the filled tables directly.
  PushMemberIndex(L);
  lua_pushcclosure(L, IndexFilled, 1);
  lua_pushstring(L, "__index");
  lua_insert(L, -2);
  lua_rawset(L, -3);
  PushField(L, -1, tableName);
}

// The metamethods take any userdata that is not a bound object (a packed value, another library's
// value handed to them directly) for one without members; anything else is a fault of the caller.
int SwigClassIndex(lua_State* L) {
  const luart::Unrefused unrefused;  // not under the exception guard: never refused
  const SwigObject* object = ObjectAt(L, 1);
  if (!object) {
    if (!lua_isuserdata(L, 1)) AssertStack(u"lua_isuserdata(L,1)", __LINE__);
    return 0;
  }
  if (!lua_getmetatable(L, 1)) return 0;
  if (PushMember(L, 1, ".get", 2)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  if (PushMember(L, 1, ".fn", 2)) return 1;
  lua_pushstring(L, "__getitem");
  lua_rawget(L, -2);
  if (lua_iscfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  NoteMissedMember(L, object);
  return 0;
}

std::u16string SwigMemberMeant(lua_State* L, std::u16string_view error) {
  // Lua names a value read as nil by how the script got it: "field 'name'" or "method 'name'".
  constexpr std::u16string_view kNil = u" (a nil value)";
  if (error.size() < kNil.size() || error.substr(error.size() - kNil.size()) != kNil) return {};
  error.remove_suffix(kNil.size() + 1);  // up to the name's end, before its closing quote
  const size_t open = error.rfind(u'\'');
  if (open == std::u16string_view::npos) return {};
  const std::u16string_view kind = error.substr(0, open);
  if (!(kind.size() >= 6 && kind.substr(kind.size() - 6) == u"field ") &&
      !(kind.size() >= 7 && kind.substr(kind.size() - 7) == u"method "))
    return {};
  const MissedMember& missed = t_missedMember;
  const void* function = nullptr;
  int line = -1;
  if (missed.state != L || !missed.record || !ScriptPlace(L, 1, &function, &line) || function != missed.function ||
      line != missed.line || platform::Utf8ToUtf16(missed.name) != error.substr(open + 1))
    return {};
  return MemberMeant(missed.record, error.substr(open + 1), true);
}

int SwigClassNewIndex(lua_State* L) {
  const luart::Unrefused unrefused;  // not under the exception guard: never refused
  if (!ObjectAt(L, 1)) {
    if (!lua_isuserdata(L, 1)) AssertStack(u"lua_isuserdata(L,1)", __LINE__);
    return 0;
  }
  if (lua_getmetatable(L, 1)) {
    if (PushMember(L, 1, ".set", 2)) {
      if (lua_tocfunction(L, -1) == SwigImmutableSet)
        return Raise(L, lua_pushfstring(L, "%sAttempt to set immutable variable: %s", Where(L, 1).c_str(),
                                        lua_tostring(L, 2)));
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 3);
      lua_call(L, 2, 0);
      return 0;
    }
    lua_pushstring(L, "__setitem");
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
      return 0;
    }
  }
  // Not a member the object has: said where the script wrote it, with the member meant.
  const SwigObject* object = ObjectAt(L, 1);
  const std::string named = ObjectNamed(L, 1);
  std::string text = Where(L, 1) + (named.empty() ? ScriptTypeName(object->type) : named) + " has no member ";
  if (lua_type(L, 2) == LUA_TSTRING) {
    text += "'" + std::string(lua_tostring(L, 2)) + "' to write";
    const std::u16string written = platform::Utf8ToUtf16(lua_tostring(L, 2));
    const std::u16string meant = object->type && object->type->classRecord
                                     ? MemberMeant(object->type->classRecord, written, false)
                                     : std::u16string();
    if (!meant.empty()) text += " (did you mean " + platform::Utf16ToUtf8(meant) + "?)";
  } else {
    text += std::string("to write at a ") + luaL_typename(L, 2) + " key";
  }
  Raise(L, text);
}

int SwigClassCollect(lua_State* L) {
  const luart::Unrefused unrefused;  // not under the exception guard: never refused
  SwigObject* object = WholeObjectAt(L, 1);
  if (!object) {
    if (!lua_isuserdata(L, 1)) AssertStack(u"lua_isuserdata(L,-1)", __LINE__);
    return 0;
  }
  if (object->owner) {
    luaL_unref(L, LUA_REGISTRYINDEX, object->ownerRef);
    object->owner = nullptr;
  }
  // An object the engine deleted (a child its parent took along) is not deleted again.
  ostrim::LifeRef life(object->life, false);
  object->life = nullptr;
  if (!object->own || (life && !*life)) {
    object->own = 0;
    return 0;
  }
  object->own = 0;
  // The object goes at once for every holder; its memory when no engine code can be working on it.
  if (object->deleter) {
    ostrim::DeferredDelete::Run(object->deleterContext, object->deleter);
  } else if (const SwigClassRecord* record = object->type ? object->type->classRecord : nullptr;
             record && record->destructor) {
    ostrim::Lifetime* lifetime = record->lifetime ? record->lifetime(object->ptr) : nullptr;
    if (lifetime) lifetime->Retire();
    // An object the script made that owns none may go at a door before the call into scripts ends.
    const uint64_t made = lifetime && lifetime->OwnsNone() ? object->made : 0;
    ostrim::DeferredDelete::Run(object->ptr, record->destructor, nullptr, made);
  }
  if (life) ostrim::EndLife(*life);  // a life the handle made for the object
  // A script may call "__gc" itself and keep the value: from now on it holds no object.
  object->ptr = nullptr;
  object->type = nullptr;
  return 0;
}

int SwigImmutableSet(lua_State* L) { return Raise(L, "This variable is immutable"); }

int swig_equals(lua_State* L) {
  const SwigObject* a = ObjectAt(L, 1);
  const SwigObject* b = ObjectAt(L, 2);
  if (!a || !b) return 0;
  lua_pushboolean(L, a->ptr == b->ptr && !Gone(L, 1, a) && !Gone(L, 2, b));
  return 1;
}

void SwigPushEquals(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kEqualsKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_iscfunction(L, -1)) return;
  lua_pop(L, 1);
  lua_pushcfunction(L, swig_equals);
  lua_pushlightuserdata(L, const_cast<char*>(&kEqualsKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void SWIG_Lua_NewDepPointerObj(lua_State* L, void* pointer, SwigTypeInfo* type) {
  if (!lua_isuserdata(L, 1)) Raise(L, lua_pushfstring(L, "SWIG_Lua_NewDepPointerObj: invalid object at index %d", 1));
  if (SwigObject* object = PushHandle(L, pointer, type, 0, nullptr, nullptr, ReachedLife(L, pointer, type, 1)))
    HoldOwner(L, object, 1);
}

void SwigPushValueCopy(lua_State* L, const void* bytes, int length, SwigTypeInfo* type) {
  if (!bytes || length < 0) {
    Debug::AssertFailure(u"ptr", u".\\swig\\tessel7luabindings.cpp", __LINE__);
    lua_pushnil(L);
    return;
  }
  // {type, own} then the bytes, laid out as the head of a bound object; never of a bound object's
  // size, so that no packed value is taken for one.
  const size_t head = offsetof(SwigObject, ptr);
  size_t size = head + static_cast<size_t>(length);
  if (size == sizeof(SwigObject)) ++size;
  auto* box = static_cast<unsigned char*>(lua_newuserdata(L, size));
  auto* object = reinterpret_cast<SwigObject*>(box);
  object->type = type;
  object->own = 0;
  std::memcpy(box + head, bytes, static_cast<size_t>(length));
  MarkMadeHere(L, type);
}

void* SwigMustGetPointer(lua_State* L, int index, SwigTypeInfo* type, int flags, int argumentNumber,
                         const char16_t* functionName) {
  void* pointer = nullptr;
  if (SwigConvertPointer(L, index, &pointer, type, flags) == 0) return pointer;
  Raise(L, Where(L, FindRefusedCall(L).callerLevel) + "Error in " +
               platform::Utf16ToUtf8(functionName ? functionName : u"") + ", expected a " +
               platform::Utf16ToUtf8(type && type->displayName ? type->displayName : u"void*") +
               " at argument number " + std::to_string(argumentNumber) + " (got " + GivenKind(L, index) + ")\n");
}

SwigModule* SwigGetModule(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kModuleKey);
  auto* module = lua_islightuserdata(L, -1) ? static_cast<SwigModule*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return module;
}

SwigTypeInfo* SwigFindTypeInModules(SwigModule* start, SwigModule* end, const char16_t* name) {
  if (!start || !name) return nullptr;
  const std::u16string_view key(name);
  SwigModule* module = start;
  do {
    int low = 0, high = module->size - 1;
    while (low <= high && module->types) {
      const int middle = (low + high) / 2;
      SwigTypeInfo* type = module->types[middle];
      if (!type) break;
      const int order = key.compare(type->name);
      if (order == 0) return type;
      if (order < 0)
        high = middle - 1;
      else
        low = middle + 1;
    }
    module = module->next;
  } while (module && module != end);
  return nullptr;
}

SwigTypeInfo* SwigFindType(SwigModule* start, SwigModule* end, const char16_t* name) {
  if (SwigTypeInfo* type = SwigFindTypeInModules(start, end, name)) return type;
  if (!start || !name) return nullptr;
  SwigModule* module = start;
  do {
    for (int i = 0; module->types && i < module->size && module->types[i]; ++i)
      if (MatchesDisplayName(module->types[i]->displayName, name)) return module->types[i];
    module = module->next;
  } while (module && module != end);
  return nullptr;
}

void SwigInitModule(lua_State* L, SwigModule* module) {
  if (!module->next) module->next = module;
  SwigModule* published = SwigGetModule(L);
  if (!published) {
    lua_pushlightuserdata(L, module);
    lua_setfield(L, LUA_REGISTRYINDEX, kModuleKey);
  } else if (!InRing(published, module)) {
    // A module alone in its ring joins after the published one.
    module->next = published->next;
    published->next = module;
  }
  if (!FilledModules().insert(module).second) return;
  FillTypes(module);
}

void SwigShareClassRecords(SwigTypeInfo* type, SwigClassRecord* classRecord) {
  type->classRecord = classRecord;
  for (SwigCastEntry* entry = type->cast; entry; entry = entry->next)
    if (!entry->converter && entry->type && !entry->type->classRecord) SwigShareClassRecords(entry->type, classRecord);
}

void SwigInstallConstants(lua_State* L, const SwigConstant* constants) {
  const int table = lua_gettop(L);
  for (const SwigConstant* c = constants; c && c->kind != kSwigEnd; ++c) {
    luart::PushUtf16(L, c->name);
    switch (c->kind) {
      case kSwigInteger:
        lua_pushnumber(L, c->intValue);
        break;
      case kSwigFloat:
        luart::PushFixed(L, ostrim::FixedFromFloat(static_cast<float>(c->doubleValue)).raw());
        break;
      case kSwigString:
        luart::PushUtf16(L, static_cast<const char16_t*>(c->pointerValue));
        break;
      case kSwigPointer:
        SwigPushObject(L, const_cast<void*>(c->pointerValue), c->type ? *c->type : nullptr, 0, nullptr, nullptr);
        break;
      case kSwigPacked:
        SwigPushValueCopy(L, c->pointerValue, c->intValue, c->type ? *c->type : nullptr);
        break;
      case kSwigCharacter: {
        const char16_t character = static_cast<char16_t>(c->intValue & 0xFFFF);
        luart::PushUtf16(L, std::u16string_view(&character, 1));
        break;
      }
      default:
        lua_pushnil(L);
        break;
    }
    lua_rawset(L, table);
  }
}

int swig_type(lua_State* L) {
  const SwigObject* object = ObjectAt(L, 1);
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
  if (SwigObject* object = ObjectAt(L, 1)) LetGo(L, 1, object);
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
