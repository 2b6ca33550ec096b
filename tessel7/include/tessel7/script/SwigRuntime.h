// SwigRuntime.h - the binding runtime: how engine objects live inside script states.
// Type records describe the native pointer types that cross into scripts; class records describe
// the bound classes (script name, constructor, destructor, methods, attributes, bases). Each script
// module (the engine's, the album's) has a module record of its types; the modules opened in a
// state form one ring, published in its registry under "swig_runtime_data_type_pointer3", and a
// type that several modules declare is represented by one record, so objects cross between their
// wrappers. A bound
// object is a full userdata laid out as SwigObject, given the metatable of its class. Class
// metatables live in the registry table "SWIG" of each state, keyed by class name, and are made at
// the first push of an object of the class; their member tables (".get", ".set", ".fn") are filled
// from the class record and its bases at the first member access. Every metatable's "__eq" is the
// state's one swig_equals function, so objects pushed under different types compare equal when they
// hold the same pointer. Names are UTF-16 here and UTF-8 inside scripts. UI thread only.
//
// Handles are weak where the engine may delete what they hold: a class whose objects have a life of
// their own (Lifetime.h: assets, layouts, generators) says so in its class record, and each handle
// of such an object holds the object's life flag; a handle of an object reached through another
// (a node's property or event) holds that owner's flag. Once the engine has deleted the object,
// the handle converts to nothing (a wrapper raises "Invalid argument %d"), compares equal to
// nothing else, and collecting it deletes nothing, even when the script owned the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"

struct SwigClassRecord;
struct SwigTypeInfo;

namespace ostrim {
class LifeFlag;
class Lifetime;
}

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
  // The life of an object of the class (its flag, and its retirement when a script deletes it), or
  // null when its objects have no life of their own; a null function for classes whose objects
  // never have one.
  ostrim::Lifetime* (*lifetime)(void* object) = nullptr;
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

// One record of a module's constant table; a record of kind 0 ends the table.
enum SwigConstantKind : int32_t {
  kSwigEnd = 0,
  kSwigInteger = 1,
  kSwigFloat = 2,
  kSwigString = 3,
  kSwigPointer = 4,
  kSwigPacked = 5,
  kSwigCharacter = 6,
};
struct SwigConstant {
  int32_t kind;
  const char16_t* name;
  int32_t intValue;      // the integer, the character (low 16 bits) or the packed value's length
  double doubleValue;
  const void* pointerValue;  // the string (UTF-16), the object or the packed bytes
  SwigTypeInfo** type;       // the type of an object or packed value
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
  ostrim::LifeFlag* life;  // one reference, or null: the object's life as the handle sees it
  uint64_t made;  // for an object a bound call made for the script, when (DeferredDelete::MadeNow); else 0
};

// The bound object or packed value at `index`, or null for any other value: a userdata made by this
// runtime (marked by its class metatable, or, for a type without a class, listed weakly in the
// state's registry when it was pushed, or marked by the one metatable of those that own their object
// or hold a life) that holds at least the head {type, own} and a pointer. Only
// those three fields may be read through it: a packed value's pointer is the first bytes of its
// copy, and it has no further fields. Userdata of other libraries are never taken for one.
TESSEL7_API SwigObject* SwigObjectAt(lua_State* L, int index);

// Pushes an object typed by `type`: a new SwigObject with the class metatable when the type has a
// class record, holding the object's life when its class has one. A null pointer (or a null type)
// pushes nil and returns null. Pushes exactly one value.
TESSEL7_API SwigObject* SwigPushObject(lua_State* L, void* pointer, SwigTypeInfo* type, int own,
                                       void (*deleter)(void*), void* deleterContext);

// Pushes an object a bound call made for the script, of a type without a class (a collection's
// entry, copied for the script), which the script owns: such a type names no destructor, so the
// call gives the object's `deleter`, which the handle's "__gc" calls. The handle may hold a life for
// those that keep the object past the call, as a class's may. A null pointer pushes nil; a null
// type does too, and deletes the object. For a bound call's result only: it may raise.
TESSEL7_API SwigObject* SwigPushMadeHandle(lua_State* L, void* pointer, SwigTypeInfo* type, void (*deleter)(void*));

// SwigPushObject with the handle holding `life` (null: none) instead of the class's own: for an
// object whose life was taken while it lived (a list of children kept by a script).
TESSEL7_API SwigObject* SwigPushLiving(lua_State* L, void* pointer, SwigTypeInfo* type, int own,
                                       ostrim::LifeFlag* life);
// Pushes an engine object the script borrows (not owned), reached through the bound object at
// `ownerIndex` (absolute): the handle holds the object's own life, or, for a class without one (a
// property, an event), the life the owner's handle holds, so it goes with the owner. An owner whose
// handle holds no life either (a collection the script made) is kept from collection as long as
// the handle lives, as a dependent object's.
TESSEL7_API SwigObject* SwigPushReached(lua_State* L, void* pointer, SwigTypeInfo* type, int ownerIndex);
// The life held by the handle at `index`; null for any other value and for a handle without one.
TESSEL7_API ostrim::LifeFlag* SwigLifeAt(lua_State* L, int index);
// The life to keep with the object of the handle at `index` for a holder that keeps the object past
// the call (an item of a list): the handle's own, or, for an object the script owns whose class has
// no life, one made for the handle now and ended when the handle lets go of the object (deletes or
// disowns it). Null for a packed value and for a handle that neither owns nor follows its object.
TESSEL7_API ostrim::LifeFlag* SwigKeptLifeAt(lua_State* L, int index);

// Pushes a dependent object: not owned, keeping the bound object at argument 1 of the running call
// alive as long as it lives, and going with it when the engine deletes that one (as
// SwigPushReached). Raises "SWIG_Lua_NewDepPointerObj: invalid object at index 1" when argument 1
// is not a userdata.
TESSEL7_API void SWIG_Lua_NewDepPointerObj(lua_State* L, void* pointer, SwigTypeInfo* type);
// Pushes a packed value: a userdata holding the type, own 0 and a copy of `length` bytes, with the
// class metatable when the type has a class record. A null source is refused with an assertion
// report and pushes nil.
TESSEL7_API void SwigPushValueCopy(lua_State* L, const void* bytes, int length, SwigTypeInfo* type);

// Converts the value at `index` to a pointer of type `type` (null accepts any bound object): 0 and
// the pointer written on success, nil giving null; -1 on a mismatch or a handle whose object the
// engine deleted, the pointer left as it was.
// Flag kSwigDisown clears the object's own flag once it matched.
constexpr int kSwigDisown = 1;
TESSEL7_API int SwigConvertPointer(lua_State* L, int index, void** pointer, SwigTypeInfo* type, int flags);
// SwigConvertPointer, raising "Error in <function>, expected a <type> at argument number <n> (got
// <what>)\n" on a mismatch instead of returning, where the script called it (as the errors of
// wrappers below).
TESSEL7_API void* SwigMustGetPointer(lua_State* L, int index, SwigTypeInfo* type, int flags, int argumentNumber,
                                     const char16_t* functionName);

// The module record published in the state's registry, or null.
TESSEL7_API SwigModule* SwigGetModule(lua_State* L);
// The type of that name (the key, "_p_..."), searched by halves in the sorted types of each module
// of the ring from `start` up to, not including, `end` (the whole ring when they are the same).
TESSEL7_API SwigTypeInfo* SwigFindTypeInModules(SwigModule* start, SwigModule* end, const char16_t* name);
// SwigFindTypeInModules, then a scan of every type of the ring comparing `name` with each
// "|"-separated alternative of its display name, blanks ignored.
TESSEL7_API SwigTypeInfo* SwigFindType(SwigModule* start, SwigModule* end, const char16_t* name);
// Publishes the module in the state, or links it into the ring published there. The first call for
// a module fills its `types`: a type that another module of the ring already declares keeps that
// module's record (taking over this module's class record when it has one), and this module's cast
// entries join the representing record's list.
TESSEL7_API void SwigInitModule(lua_State* L, SwigModule* module);
// Gives the class record to the type and, through its cast entries without a converter, to the
// records of the same type in other modules that have none yet.
TESSEL7_API void SwigShareClassRecords(SwigTypeInfo* type, SwigClassRecord* classRecord);
// Stores the constants into the table on the stack top with raw sets (integers as plain numbers).
TESSEL7_API void SwigInstallConstants(lua_State* L, const SwigConstant* constants);

// Pushes the class metatable of a class record, making it when missing.
TESSEL7_API void SwigGetClassMetatable(lua_State* L, SwigClassRecord* classRecord);
// With the metatable of the object at `index` on top of the stack, pushes its member table
// (".get", ".set" or ".fn"), filling the tables on first use; nil when the object has no class.
TESSEL7_API void SwigGetMemberTable(lua_State* L, int index, const char* tableName);

// The errors of wrappers, each said where the script called the wrapper, as Lua's own errors are:
// the file and line of the script's call when a script function made it ("guide.lua:4: "; nothing
// when a native function such as pcall did). "Invalid argument %d" with the argument's position
// (the object of a method being argument 1), then in Lua's form the member refused, what it takes
// (the class of `expected`, when given) and what it got: "guide.lua:4: Invalid argument 2 to
// 'Interpolate' (Vector3 expected, got string)"; the member of an attribute read or written names
// the object too ("Invalid argument 2 to 'Color' of GLESSprite2D 'Full' (Color expected, got
// string)"), and a handle whose object the engine deleted is "a <class> that was deleted". An overload
// dispatcher's "No matching function for overloaded '<name>'" with the name given to it
// (Class_method, new_Class or the function's own).
[[noreturn]] TESSEL7_API void SwigRaiseInvalidArgument(lua_State* L, int argumentNumber,
                                                       const SwigTypeInfo* expected = nullptr);
// The same for a value of another kind where a number or a string is read: "Invalid argument 2 to
// 'SetTexture' of GLESSprite2D 'BigAvatar' (string expected, got table)", `kind` naming what was read.
[[noreturn]] TESSEL7_API void SwigRaiseArgumentOfKind(lua_State* L, int argumentNumber, const char* kind);
TESSEL7_API void SwigNameDispatcher(lua_CFunction dispatcher, std::u16string name);
// The name given to a dispatcher; null for a function that is none.
TESSEL7_API const std::u16string* SwigDispatcherName(lua_CFunction function);
[[noreturn]] TESSEL7_API void SwigRaiseNoMatch(lua_State* L, lua_CFunction dispatcher);
// The memory ceiling's door at a wrapper's entry (luart/ceiling.h), before the call changes
// anything: the sum and the room the engine's copies of the string arguments take (four bytes for
// each of theirs: UTF-16, and the engine's own copy) must fit under the ceiling. When they do not,
// room is made first (what waits for deletion is freed when no engine call is under way, and the
// state's collector runs a full collection, unless one made no room and since then nothing was
// given back and the state's heap grew by less than an eighth), and if they still do not the call
// raises "not enough memory" (SwigRaiseOutOfMemory).
TESSEL7_API void SwigMemoryDoor(lua_State* L);
// "not enough memory", said where the script called the wrapper, with the member or function
// refused, the object of a method, and the sum against the ceiling: "guide.lua:4: not enough
// memory for 'SetString' of GLESText 'Title' (the scene holds 64.1 MB of its 64 MB limit)".
[[noreturn]] TESSEL7_API void SwigRaiseOutOfMemory(lua_State* L);

// The metamethods of every class metatable. A member that "__index" does not find reads as nil; one
// that "__newindex" can't write is refused where the script wrote it, naming the object, the member
// and the one meant when a member of its class is near ("guide.lua:3: GLESText 'Title' has no member
// 'Strng' to write (did you mean String?)"); a read-only one too ("Attempt to set immutable
// variable: <name>").
TESSEL7_API int SwigClassIndex(lua_State* L);
TESSEL7_API int SwigClassNewIndex(lua_State* L);
TESSEL7_API int SwigClassCollect(lua_State* L);
// The setter of read-only attributes: raises "This variable is immutable" when called.
TESSEL7_API int SwigImmutableSet(lua_State* L);

// For the error handler of a script error that names a field or method read as nil ("... attempt to
// index field 'onUpdat' (a nil value)"): the member of a bound object's class (its bases' included)
// that the script may have meant, one or two edits from that name (NearestName.h), or else the one
// that has the meaning other libraries give that name (a collection's GetCount for "size"); empty
// when the name was not read from a bound object, or when none of its class's members is meant. It
// is exact:
// "__index" records the last member it did not find with the object's class and where the script
// read it (state, function and line), and this answers only for that name read at the error's own
// place. Only that failed read records anything, so a member found costs nothing more.
TESSEL7_API std::u16string SwigMemberMeant(lua_State* L, std::u16string_view error);

// swig_type (value): the display name of a bound object's type ("userdata (unknown type)" without
// one), else the script type's name.
TESSEL7_API int swig_type(lua_State* L);
// swig_disown (object): the script no longer deletes the object.
TESSEL7_API int swig_disown(lua_State* L);
// swig_equals (a, b): true when both are bound objects holding the same pointer (types are not
// compared) and neither object has gone; no value when either is not a userdata.
TESSEL7_API int swig_equals(lua_State* L);
// Pushes the state's one swig_equals function (made on first use and kept in the registry).
TESSEL7_API void SwigPushEquals(lua_State* L);
