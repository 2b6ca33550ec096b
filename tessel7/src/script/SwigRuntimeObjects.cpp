// SwigRuntimeObjects.cpp - the binding runtime's bound objects: how an engine object becomes a
// handle (a userdata marked as made here, with its class metatable, its life and its owner), and
// how a handle converts back to the pointer a wrapper wants, or lets go of what it owns.
#include "tessel7/script/SwigRuntime.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/Lifetime.h"

#include "SwigRuntimeDetail.h"

using namespace swig_detail;

namespace {

// The registry keys (their addresses) of the weak set of the values made here whose type has no
// class (and so, as a rule, no metatable), and of the one metatable of handles of such types that
// hold something to let go of.
const char kClasslessKey = 0;
const char kHoldingKey = 0;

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

// The life that a handle of an object of this type holds of its own: the class's, if any.
ostrim::LifeFlag* ClassLife(void* pointer, SwigTypeInfo* type) {
  const SwigClassRecord* record = type ? type->classRecord : nullptr;
  ostrim::Lifetime* lifetime = record && record->lifetime ? record->lifetime(pointer) : nullptr;
  return lifetime ? lifetime->Flag() : nullptr;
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

}  // namespace

namespace swig_detail {

const char kBoundMark = 0;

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

// With a metatable on top: metatable[name] = function, raw.
void SetRaw(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushstring(L, name);
  lua_pushcfunction(L, function);
  lua_rawset(L, -3);
}

}  // namespace swig_detail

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
  SwigObject* object = SwigObjectAt(L, index);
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
