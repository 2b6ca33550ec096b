// SwigRuntime.h - the core of the binding runtime: how engine objects live inside script states.
// Type records describe the native pointer types that cross into scripts; class records describe
// the bound classes (script name, constructor, destructor, methods, attributes, bases). A bound
// object is a full userdata laid out as SwigObject, given the metatable of its class. Class
// metatables live in the registry table "SWIG" of each state, keyed by class name, and are made at
// the first push of an object of the class; their member tables (".get", ".set", ".fn") are filled
// from the class record and its bases at the first member access. Every metatable's "__eq" is the
// state's one swig_equals function, so objects pushed under different types compare equal when they
// hold the same pointer. Names are UTF-16 here and UTF-8 inside scripts. UI thread only.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "tessel7/Export.h"

struct SwigClassRecord;
struct SwigTypeInfo;

// Up-casts a pointer of a derived type to the list's type (null stays null).
typedef void* (*SwigConverter)(void* pointer);

// One entry of a type's cast list: a type whose objects may be passed where the list's type is
// expected. The list holds the type itself (no converter) and one entry per derived class; the
// entry matched last stands at the head.
struct SwigCastEntry {
  SwigTypeInfo* type;
  SwigConverter converter;
  SwigCastEntry* next;
  SwigCastEntry* prev;
};

struct SwigTypeInfo {
  const char16_t* name;         // "_p_tessel7__Node": the key of the type
  const char16_t* displayName;  // "tessel7::Node *"; alternatives separated by "|"; may be null
  SwigTypeInfo* (*dynamicCast)(void** pointer);  // never called
  SwigCastEntry* cast;
  SwigClassRecord* classRecord;  // null for types that cross only as plain pointers
  int ownsClassRecord;
};

struct SwigMethodEntry {
  const char16_t* name;  // null ends a table
  lua_CFunction function;
};

struct SwigAttributeEntry {
  const char16_t* name;  // null ends a table
  lua_CFunction getter;
  lua_CFunction setter;  // SwigImmutableSet for a read-only attribute
};

struct SwigClassRecord {
  const char16_t* name;  // the script name of the class and the key of its metatable
  SwigTypeInfo** type;
  lua_CFunction constructor;         // null when scripts cannot create the class
  void (*destructor)(void* object);  // deletes a script-owned object when it is collected
  SwigMethodEntry* methods;
  SwigAttributeEntry* attributes;
  SwigClassRecord** bases;     // direct bases, null-terminated
  const char16_t** baseNames;  // display names of the bases' pointer types, parallel to `bases`
  SwigTypeInfo** scriptTypeSlot;  // the engine class's own type-record pointer, or null
};

// The record of one script module's types; modules known to a process form a ring.
struct SwigModule {
  SwigTypeInfo** types;
  int size;
  SwigModule* next;
  SwigTypeInfo** initialTypes;
  SwigCastEntry** initialCasts;
  void* clientData;
};

// The full userdata of every bound object.
struct SwigObject {
  SwigTypeInfo* type;
  int32_t own;  // non-zero: the script deletes the object when the userdata is collected
  void* ptr;
  SwigObject* owner;  // a dependent object's owner, kept alive through ownerRef
  int32_t ownerRef;
  void (*deleter)(void* context);  // called instead of the class destructor when set
  void* deleterContext;
};

// Pushes an object typed by `type`: a new SwigObject with the class metatable when the type has a
// class record. A null pointer (or a null type) pushes nil and returns null. Pushes exactly one
// value.
TESSEL7_API SwigObject* SwigPushObject(lua_State* L, void* pointer, SwigTypeInfo* type, int own,
                                       void (*deleter)(void*), void* deleterContext);

// Converts the value at `index` to a pointer of type `type` (null accepts any bound object): 0 and
// the pointer written on success, nil giving null; -1 on a mismatch, the pointer left as it was.
// Flag kSwigDisown clears the object's own flag once it matched.
constexpr int kSwigDisown = 1;
TESSEL7_API int SwigConvertPointer(lua_State* L, int index, void** pointer, SwigTypeInfo* type, int flags);

// Pushes the class metatable of a class record, making it when missing.
TESSEL7_API void SwigGetClassMetatable(lua_State* L, SwigClassRecord* classRecord);
// With the metatable of the object at `index` on top of the stack, pushes its member table
// (".get", ".set" or ".fn"), filling the tables on first use; nil when the object has no class.
TESSEL7_API void SwigGetMemberTable(lua_State* L, int index, const char* tableName);

// The metamethods of every class metatable.
TESSEL7_API int SwigClassIndex(lua_State* L);
TESSEL7_API int SwigClassNewIndex(lua_State* L);
TESSEL7_API int SwigClassCollect(lua_State* L);
// The setter of read-only attributes: raises "This variable is immutable" when called.
TESSEL7_API int SwigImmutableSet(lua_State* L);

// swig_equals (a, b): true when both are bound objects holding the same pointer (types are not
// compared); no value when either is not a userdata.
TESSEL7_API int swig_equals(lua_State* L);
// Pushes the state's one swig_equals function (made on first use and kept in the registry).
TESSEL7_API void SwigPushEquals(lua_State* L);
