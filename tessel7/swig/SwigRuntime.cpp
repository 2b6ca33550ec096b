// SwigRuntime.cpp - pushing and converting bound objects, class metatables and their metamethods.
#include "SwigRuntime.h"

#include "luart/boundary.h"
#include "tessel7/Debug.h"

namespace {

// Binds native objects to Lua. SwigPushObject wraps a pointer in a userdata whose metatable is
// shared by class name and kept in the registry; SwigConvertPointer turns the userdata back into a
// pointer of the wanted type. A new metatable holds no members: the first lookup makes
// SwigGetMemberTable fill .get, .set and .fn, which SwigClassIndex and SwigClassNewIndex search.
// SwigClassCollect ends an owned object when Lua collects its userdata.
constexpr const char* kClassTable = "SWIG";
const char kEqualsKey = 0;  // registry key (its address) of the state's swig_equals

void AssertStack(const char16_t* expression, int line) {
  Debug::AssertFailure(expression, u".\\swig\\tessel7luabindings.cpp", line);
}

// Later pushes shift what a negative index means, so it is fixed first: with 5 values on the
// stack, -1 becomes 5. Pseudo-indices such as the registry pass unchanged.
int Absolute(lua_State* L, int index) { return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index; }

// The bound object at `index`, or null when the value is not a full userdata.
SwigObject* ObjectAt(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TUSERDATA ? static_cast<SwigObject*>(lua_touserdata(L, index)) : nullptr;
}

// With a class metatable on top: metatable[name] = function, raw.
void SetRaw(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushstring(L, name);
  lua_pushcfunction(L, function);
  lua_rawset(L, -3);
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
  // Each recursive call leaves the stack as it found it, so the metatable is on top again for the
  // next base.
  const int metatable = lua_gettop(L);
  if (record->bases)
    for (SwigClassRecord** base = record->bases; *base; ++base) AddClassMembers(L, *base);

  if (record->attributes) {
    PushField(L, metatable, ".get");
    PushField(L, metatable, ".set");
    for (const SwigAttributeEntry* a = record->attributes; a->name; ++a) {
      luart::PushUtf16(L, a->name);
      lua_pushcfunction(L, a->getter);
      // From the top the stack is getter, name, .set, .get, so -4 is .get. For the setter's pair,
      // -3 is .set.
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
      // Methods with two leading underscores also go into the metatable itself, at -4. They can
      // replace a default such as __eq, and they supply the __getitem and __setitem looked up
      // below.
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

}  // namespace

SwigObject* SwigPushObject(lua_State* L, void* pointer, SwigTypeInfo* type, int own, void (*deleter)(void*),
                           void* deleterContext) {
  // One value is pushed on this path too, so the stack grows by one whatever the input.
  if (!pointer || !type) {
    lua_pushnil(L);
    return nullptr;
  }
  auto* object = static_cast<SwigObject*>(lua_newuserdata(L, sizeof(SwigObject)));
  *object = SwigObject{type, own, pointer, nullptr, 0, deleter, deleterContext};
  if (type->classRecord) {
    SwigGetClassMetatable(L, type->classRecord);
    if (lua_istable(L, -1))
      lua_setmetatable(L, -2);
    else
      lua_pop(L, 1);
  }
  return object;
}

// Returns 0 when accepted and -1 when refused, leaving *pointer unwritten. A nil is accepted as a
// null pointer, and a null type accepts any bound object without conversion.
int SwigConvertPointer(lua_State* L, int index, void** pointer, SwigTypeInfo* type, int flags) {
  if (lua_isnil(L, index)) {
    *pointer = nullptr;
    return 0;
  }
  SwigObject* object = ObjectAt(L, index);
  if (!object) return -1;
  SwigConverter converter = nullptr;
  if (type) {
    SwigCastEntry* entry = type->cast;
    while (entry && entry->type != object->type) entry = entry->next;
    if (!entry) return -1;
    if (entry != type->cast) {  // most recently matched first
      // Not being the head, entry has a predecessor. Matching C in the list A, B, C gives C, A, B.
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
  if (flags & kSwigDisown) object->own = 0;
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
    SetRaw(L, "__index", SwigClassIndex);
    SetRaw(L, "__newindex", SwigClassNewIndex);
    SetRaw(L, "__gc", SwigClassCollect);
    lua_pushstring(L, "__eq");
    // The classes share one function value, because some Lua versions call __eq only when both
    // operands have the same one.
    SwigPushEquals(L);
    lua_rawset(L, -3);
    luart::PushUtf16(L, classRecord->name);
    lua_pushvalue(L, -2);
    // From the top the stack is copy, name, metatable, class table, so -4 is the class table and
    // the metatable itself remains.
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

// Expects the metatable on top and pushes one value above it: the member table, or nil.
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
  // All three are made even if they stay empty: AddClassMembers writes into them, and their
  // presence stops a second fill.
  for (const char* name : {".get", ".set", ".fn"}) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, -3);
  }
  AddClassMembers(L, object->type->classRecord);
  PushField(L, -1, tableName);
}

// Tries a getter, then a method, then __getitem, so an attribute hides a method of the same name.
// With no match the script sees nil.
int SwigClassIndex(lua_State* L) {
  if (!ObjectAt(L, 1)) {
    AssertStack(u"lua_isuserdata(L,1)", __LINE__);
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
  return 0;
}

int SwigClassNewIndex(lua_State* L) {
  if (!ObjectAt(L, 1)) {
    AssertStack(u"lua_isuserdata(L,1)", __LINE__);
    return 0;
  }
  if (lua_getmetatable(L, 1)) {
    if (PushMember(L, 1, ".set", 2)) {
      // The marker setter is recognised by its address, so the error can name the member.
      if (lua_tocfunction(L, -1) == SwigImmutableSet)
        return luaL_error(L, "Attempt to set immutable variable: %s", lua_tostring(L, 2));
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
  lua_pushnil(L);  // not a writable member: an error without a message
  return lua_error(L);
}

int SwigClassCollect(lua_State* L) {
  SwigObject* object = ObjectAt(L, 1);
  if (!object) {
    AssertStack(u"lua_isuserdata(L,-1)", __LINE__);
    return 0;
  }
  // Drops the registry reference, so Lua may collect the owner once nothing else refers to it.
  if (object->owner) {
    luaL_unref(L, LUA_REGISTRYINDEX, object->ownerRef);
    object->owner = nullptr;
  }
  if (!object->own) return 0;
  // Cleared before the cleanup, so a second call does not destroy the object again. A deleter
  // replaces the class destructor and receives its own context, not ptr.
  object->own = 0;
  if (object->deleter)
    object->deleter(object->deleterContext);
  else if (object->type && object->type->classRecord && object->type->classRecord->destructor)
    object->type->classRecord->destructor(object->ptr);
  return 0;
}

int SwigImmutableSet(lua_State* L) { return luaL_error(L, "This variable is immutable"); }

// Each push makes a new userdata, so equality must compare the wrapped pointers instead.
int swig_equals(lua_State* L) {
  const SwigObject* a = ObjectAt(L, 1);
  const SwigObject* b = ObjectAt(L, 2);
  if (!a || !b) return 0;
  lua_pushboolean(L, a->ptr == b->ptr);
  return 1;
}

// Leaves the function on the stack either way: at first use, rawset takes the key and the copy,
// and the original remains.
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
