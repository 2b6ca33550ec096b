// SwigRuntimeClasses.cpp - the binding runtime's class metatables and their metamethods: the
// metatable of each class with its member tables (filled from the class records and its bases on
// first use), reading and writing members, the member a script meant when it names one the class
// does not have, collecting a handle, and comparing two.
#include "tessel7/script/SwigRuntime.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "luart/boundary.h"
#include "luart/ceiling.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/foundation/NearestName.h"

#include "SwigRuntimeDetail.h"

using namespace swig_detail;

namespace {

constexpr const char* kClassTable = "SWIG";
const char kEqualsKey = 0;  // registry key (its address) of the state's swig_equals

void AssertStack(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\swig\\tessel7luabindings.cpp", line);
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

}  // namespace

namespace swig_detail {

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

}  // namespace swig_detail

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
  const SwigObject* object = SwigObjectAt(L, index);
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
  const SwigObject* object = SwigObjectAt(L, 1);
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
  if (!SwigObjectAt(L, 1)) {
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
  const SwigObject* object = SwigObjectAt(L, 1);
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
  const SwigObject* a = SwigObjectAt(L, 1);
  const SwigObject* b = SwigObjectAt(L, 2);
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
