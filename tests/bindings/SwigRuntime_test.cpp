// Tests of the binding runtime's core: pushing objects with their class metatables, members read
// and written through the metatables, equality across types, conversions along cast lists, and
// collection of owned objects, handles of types without a class among them. The classes and their
// records are made here.
#include <gtest/gtest.h>

#include <string>

#include "luart/state.h"
#include "script/PooledState.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/script/SwigRuntime.h"
#include "tessel7/script/SwigScriptObject.h"

namespace {

// Counts destroyed Base objects, those inside a Derived included. The fixture sets it to 0 before
// each test.
int g_deleted = 0;

struct Base {
  virtual ~Base() { ++g_deleted; }
  int value = 1;
};
// Takes up room in front of Base within Derived, so a conversion that forgets to move the pointer
// gives a wrong address.
struct Other {
  virtual ~Other() = default;
  int padding[4] = {};
};
struct Derived : Other, Base {};  // Base is not at offset 0

// Declared ahead because the functions, class records and cast entries below take the addresses of
// these records, which in turn point back to them.
extern SwigTypeInfo g_baseType, g_derivedType, g_otherType;

// Fetches argument 1 as a Base and moves the address if it was pushed as a Derived. nil converts
// successfully to null, so the pointer is tested as well. luaL_error doesn't return, so callers
// can use the result unchecked.
Base* SelfBase(lua_State* L) {
  void* self = nullptr;
  if (SwigConvertPointer(L, 1, &self, &g_baseType, 0) != 0 || !self) luaL_error(L, "Invalid argument %d", 1);
  return static_cast<Base*>(self);
}
int GetValue(lua_State* L) {
  lua_pushnumber(L, SelfBase(L)->value);
  return 1;
}
int SetValue(lua_State* L) {
  SelfBase(L)->value = static_cast<int>(lua_tonumber(L, 2));
  return 0;
}
int Describe(lua_State* L) {
  lua_pushfstring(L, "base %d", SelfBase(L)->value);
  return 1;
}
// Never looks at its arguments, so its fixed text shows which entry was found and not which object
// was passed.
int DescribeDerived(lua_State* L) {
  lua_pushstring(L, "derived");
  return 1;
}
// The key is at index 2, behind the object, and comes back in the text to show that the lookup
// ended here.
int GetItem(lua_State* L) {
  lua_pushfstring(L, "item %s", lua_tostring(L, 2));
  return 1;
}
// The pointer must be a Base address, as void* carries no type. The virtual destructor then
// deletes a derived object properly.
void DeleteBase(void* object) { delete static_cast<Base*>(object); }
int g_othersDeleted = 0;
void DeleteOther(void* object) {
  delete static_cast<Other*>(object);
  ++g_othersDeleted;
}
// The step through Derived is needed: only from there does the compiler know the offset of Base. A
// direct cast from void* to Base would keep the address unchanged.
void* DerivedToBase(void* pointer) { return static_cast<Base*>(static_cast<Derived*>(pointer)); }

// The tables have no length and end at an entry of nulls, so new entries go before it.
SwigMethodEntry g_baseMethods[] = {{u"Describe", Describe}, {u"__getitem", GetItem}, {nullptr, nullptr}};
// Both attributes read the same field. ro differs only in its setter, which refuses the write.
SwigAttributeEntry g_baseAttributes[] = {
    {u"value", GetValue, SetValue}, {u"ro", GetValue, SwigImmutableSet}, {nullptr, nullptr, nullptr}};
SwigClassRecord* g_noBases[] = {nullptr};
const char16_t* g_noBaseNames[] = {nullptr};
SwigTypeInfo* g_basePointer = &g_baseType;
// DeleteBase is what collection calls for an owned Base that was pushed without a deleter of its
// own.
SwigClassRecord g_baseClass = {u"Base", &g_basePointer, nullptr, DeleteBase, g_baseMethods, g_baseAttributes,
                               g_noBases, g_noBaseNames, nullptr};

// "value" is also a base attribute: reading it finds the attribute first.
SwigMethodEntry g_derivedMethods[] = {{u"Describe", DescribeDerived}, {u"value", DescribeDerived}, {nullptr, nullptr}};
SwigAttributeEntry g_noAttributes[] = {{nullptr, nullptr, nullptr}};
// The bases are listed as records and as names, in the same order, and each list ends with null.
SwigClassRecord* g_derivedBases[] = {&g_baseClass, nullptr};
const char16_t* g_derivedBaseNames[] = {u"Base *", nullptr};
SwigTypeInfo* g_derivedPointer = &g_derivedType;
SwigClassRecord g_derivedClass = {u"Derived", &g_derivedPointer, nullptr, nullptr, g_derivedMethods, g_noAttributes,
                                  g_derivedBases, g_derivedBaseNames, nullptr};

// Base's list: itself, then Derived (converted); Derived's and Other's: themselves.
SwigCastEntry g_baseFromDerived = {&g_derivedType, DerivedToBase, nullptr, nullptr};
// A null converter means that the pointer is used as it is, which is right for a type's entry for
// itself.
SwigCastEntry g_baseSelf = {&g_baseType, nullptr, &g_baseFromDerived, nullptr};
SwigCastEntry g_derivedSelf = {&g_derivedType, nullptr, nullptr, nullptr};
SwigCastEntry g_otherSelf = {&g_otherType, nullptr, nullptr, nullptr};
SwigTypeInfo g_baseType = {u"_p_Base", u"Base *", nullptr, &g_baseSelf, &g_baseClass, 0};
SwigTypeInfo g_derivedType = {u"_p_Derived", u"Derived *", nullptr, &g_derivedSelf, &g_derivedClass, 0};
// The null in the class field makes this a type without a class: its objects can be pushed and
// converted, but have no members.
SwigTypeInfo g_otherType = {u"_p_Other", u"Other *", nullptr, &g_otherSelf, nullptr, 0};

struct SwigRuntime : ::testing::Test {
  // Conversions reorder the cast list, and the records are shared by the whole program. Linking
  // the list afresh, itself first and Derived second, keeps a test from depending on those that
  // ran before it.
  SwigRuntime() {
    g_baseFromDerived.prev = &g_baseSelf;
    g_baseFromDerived.next = nullptr;
    g_baseSelf.next = &g_baseFromDerived;
    g_baseSelf.prev = nullptr;
    g_baseType.cast = &g_baseSelf;
    g_deleted = 0;
  }
  // Closing the state collects whatever is left, after the test's locals are gone. A handle to a
  // local therefore must not own it at this point.
  ~SwigRuntime() override { lua_close(L); }

  std::string Run(const std::string& code) { return scripttest::RunScript(L, code); }
  void SetGlobal(const char* name, void* pointer, SwigTypeInfo* type, int own) {
    SwigPushObject(L, pointer, type, own, nullptr, nullptr);
    lua_setglobal(L, name);
  }

  lua_State* L = luart::NewState();
};

TEST_F(SwigRuntime, NullPointersAndTypesPushNil) {
  Base base;
  EXPECT_EQ(SwigPushObject(L, nullptr, &g_baseType, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(SwigPushObject(L, &base, nullptr, 0, nullptr, nullptr), nullptr);
  // Pushes made through SwigScriptObject follow the same rule: if either the type or the pointer
  // is null, the result is nil.
  ostrim::SwigScriptObject{nullptr, &base, 0}.Push(L);
  ostrim::SwigScriptObject{&g_baseType, nullptr, 0}.Push(L);
  // Each refused push still leaves exactly one value, so callers can count on the stack's height.
  ASSERT_EQ(lua_gettop(L), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(lua_isnil(L, i));
}

TEST_F(SwigRuntime, ObjectsOfAClassShareItsMetatable) {
  Base a, b;
  Other other;
  ostrim::SwigScriptObject{&g_baseType, &a, 0}.SetGlobal(L, u"a");
  SetGlobal("b", &b, &g_baseType, 0);
  SetGlobal("o", &other, &g_otherType, 0);
  EXPECT_EQ(Run("assert(getmetatable(a) == getmetatable(b))\n"
                "assert(getmetatable(a)['.type'] == 'Base')\n"
                "assert(getmetatable(o) == nil, 'a type without a class has no metatable')"),
            "");
  // Class metatables are kept in the registry's "SWIG" table under the class name, which is how
  // two pushes come to share one.
  lua_getfield(L, LUA_REGISTRYINDEX, "SWIG");
  lua_getfield(L, -1, "Base");
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 2);
}

TEST_F(SwigRuntime, MembersAreReadAndWrittenThroughTheClassRecords) {
  Base base;
  Derived derived;
  // A value other than the default 1 shows that the base getter reached this object through the
  // moved address.
  derived.value = 9;
  SetGlobal("base", &base, &g_baseType, 0);
  SetGlobal("derived", &derived, &g_derivedType, 0);
  // Lookup takes attributes first, those of bases included, then methods. So derived.value is 9
  // and not the Derived method of that name. __getitem is asked only when no member fits, and
  // derived:Describe() finds the class's own entry before the base's.
  EXPECT_EQ(Run("assert(base.value == 1) base.value = 5 assert(base.value == 5)\n"
                "assert(base:Describe() == 'base 5')\n"
                "assert(type(base.Describe) == 'function')\n"
                "assert(base.unknown == 'item unknown', 'read through __getitem')\n"
                "assert(derived:Describe() == 'derived', 'a class replaces its base member')\n"
                "assert(derived.value == 9, 'attributes of the base, before methods of the same name')"),
            "");
  EXPECT_EQ(base.value, 5);
  EXPECT_NE(Run("base.ro = 3").find("test:1: Attempt to set immutable variable: ro"), std::string::npos);
  // No writable member: an error where it was written, naming the object and the member.
  EXPECT_EQ(Run("base.nothing = 3"), "test:1: Base has no member 'nothing' to write");
}

TEST_F(SwigRuntime, ObjectsPushedUnderDifferentTypesCompareByPointer) {
  Derived derived;
  Base other;
  // This conversion moves the address, so asBase and asDerived hold different pointers to one
  // object. The script compares asBase with again, which holds the same pointer.
  Base* asBase = &derived;
  SetGlobal("asBase", asBase, &g_baseType, 0);
  SetGlobal("again", asBase, &g_baseType, 0);
  SetGlobal("other", &other, &g_baseType, 0);
  SetGlobal("asDerived", &derived, &g_derivedType, 0);
  // Installs the function under a global name, so that the script can call it directly as well as
  // through ==.
  SwigPushEquals(L);
  lua_setglobal(L, "swig_equals");
  EXPECT_EQ(Run("assert(asBase == again and asBase ~= other)\n"
                "assert(swig_equals(asBase, again) == true and swig_equals(asBase, other) == false)\n"
                "assert(select('#', swig_equals(asBase, 1)) == 0)\n"
                "assert(getmetatable(asBase).__eq == getmetatable(asDerived).__eq, 'one swig_equals')"),
            "");
}

TEST_F(SwigRuntime, ConversionsFollowTheCastListAndDisownOnlyWhatMatched) {
  Derived derived;
  Other other;
  // The stack is used by position from here on: 1 is the derived object, 2 the other, 3 a number,
  // 4 a table and 5 nil.
  SwigObject* pushedDerived = SwigPushObject(L, &derived, &g_derivedType, 1, nullptr, nullptr);
  SwigObject* pushedOther = SwigPushObject(L, &other, &g_otherType, 1, nullptr, nullptr);
  lua_pushnumber(L, 3);
  lua_newtable(L);
  lua_pushnil(L);

  void* pointer = nullptr;
  ASSERT_EQ(SwigConvertPointer(L, 1, &pointer, &g_baseType, 0), 0);
  EXPECT_EQ(pointer, static_cast<Base*>(&derived));
  EXPECT_NE(pointer, static_cast<void*>(&derived));
  // The entry that matched goes to the front, so that the next conversion from the same type finds
  // it at once. The links in both directions have to follow.
  EXPECT_EQ(g_baseType.cast, &g_baseFromDerived);  // the match moved to the head
  EXPECT_EQ(g_baseFromDerived.next, &g_baseSelf);
  EXPECT_EQ(g_baseSelf.prev, &g_baseFromDerived);

  // Given a known value beforehand, to show that a refused conversion leaves the caller's pointer
  // untouched.
  pointer = &other;
  // Index 6 is beyond the top of the stack, so a missing argument is refused, while the nil at 5
  // below is accepted.
  for (int index : {2, 3, 4, 6}) EXPECT_EQ(SwigConvertPointer(L, index, &pointer, &g_baseType, kSwigDisown), -1) << index;
  EXPECT_EQ(pointer, &other);
  EXPECT_EQ(pushedOther->own, 1);  // refused, so still owned
  // nil succeeds and gives null. A caller that needs an object has to test for that itself, as
  // SelfBase does.
  EXPECT_EQ(SwigConvertPointer(L, 5, &pointer, &g_baseType, 0), 0);
  EXPECT_EQ(pointer, nullptr);
  // Without a wanted type the stored pointer comes back as it is, with no cast.
  EXPECT_EQ(SwigConvertPointer(L, 2, &pointer, nullptr, 0), 0);  // any bound object
  EXPECT_EQ(pointer, &other);

  // The flag clears ownership only once the conversion has succeeded, so a refused argument still
  // belongs to the script.
  EXPECT_EQ(SwigConvertPointer(L, 1, &pointer, &g_baseType, kSwigDisown), 0);
  EXPECT_EQ(pushedDerived->own, 0);
  lua_settop(L, 0);
  // The object is a local, so its handle must not be left owning it. The userdata is off the stack
  // but can still be written, as no collection has run since.
  pushedOther->own = 0;
}

TEST_F(SwigRuntime, CollectingDeletesOwnedObjectsOnce) {
  SetGlobal("owned", new Base, &g_baseType, 1);
  SetGlobal("borrowed", new Base, &g_baseType, 0);
  int deleterCalls = 0;
  // The address 1 is never used as an object. A deleter given with the push receives the last
  // argument, here the counter, in place of the pushed pointer.
  SwigPushObject(L, reinterpret_cast<void*>(1), &g_baseType, 1, [](void* calls) { ++*static_cast<int*>(calls); },
                 &deleterCalls);
  lua_pop(L, 1);
  lua_getglobal(L, "borrowed");
  // The pointer is fetched before the script drops the global. Collection leaves the borrowed
  // object alone, so the test deletes it at the end.
  Base* borrowed = static_cast<Base*>(static_cast<SwigObject*>(lua_touserdata(L, -1))->ptr);
  lua_pop(L, 1);
  EXPECT_EQ(Run("owned = nil borrowed = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(deleterCalls, 1);  // the deleter instead of the class destructor
  delete borrowed;
}

TEST_F(SwigRuntime, AnObjectCollectedByTheScriptItselfHoldsNothing) {
  Other other;
  SetGlobal("owned", new Base, &g_baseType, 1);
  SetGlobal("plain", &other, &g_otherType, 0);
  lua_register(L, "swig_type", swig_type);
  // Calling the finalizer by hand deletes the object and leaves the handle empty, while the script
  // can still reach it.
  EXPECT_EQ(Run("assert(owned.value == 1) getmetatable(owned).__gc(owned)"), "");
  EXPECT_EQ(g_deleted, 1);
  // Reading, writing and calling all go through SelfBase, which refuses the emptied handle, so
  // none of them touches the deleted object.
  for (const char* use : {"local v = owned.value", "owned.value = 2", "owned:Describe()"})
    EXPECT_NE(Run(use).find("Invalid argument 1"), std::string::npos) << use;
  EXPECT_EQ(Run("assert(swig_type(owned) == 'userdata (unknown type)')\n"
                "assert(swig_type(plain) == 'Other *', 'an object without a class is still one')"),
            "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(g_deleted, 1);
}

// A handle of a type without a class that owns its object (a copy made for the script) or holds a
// life has a "__gc" of its own, which lets go of that, once; it has no members still.
TEST_F(SwigRuntime, HandlesOfATypeWithoutAClassLetGoOfWhatTheyHold) {
  // The fixture doesn't reset this counter, so the test does it here.
  g_othersDeleted = 0;
  SwigPushMadeHandle(L, new Other, &g_otherType, DeleteOther);
  // Has to be taken while the handle is still on top of the stack, because lua_setglobal pops it.
  const ostrim::LifeRef kept(SwigKeptLifeAt(L, -1));  // as a list of script objects keeps it
  lua_setglobal(L, "copy");
  SwigPushMadeHandle(L, new Other, &g_otherType, DeleteOther);
  lua_setglobal(L, "collected");
  Other other;
  const ostrim::LifeRef life = ostrim::NewLife();
  // Ownership is 0 here, so the handle never deletes the object. It only follows the life it was
  // given.
  SwigPushLiving(L, &other, &g_otherType, 0, life.get());
  lua_setglobal(L, "living");
  EXPECT_EQ(Run("assert(getmetatable(copy) ~= nil and getmetatable(living) ~= nil)\n"
                "assert(not pcall(function() return copy.padding end), 'no members')\n"
                "getmetatable(collected).__gc(collected)"),
            "");
  EXPECT_EQ(g_othersDeleted, 1);
  // The object itself still exists. Ending its life is enough to make the handle refuse
  // conversion, just as the emptied one does.
  ostrim::EndLife(*life);
  for (const char* name : {"collected", "living"}) {
    void* pointer = nullptr;
    lua_getglobal(L, name);
    EXPECT_EQ(SwigConvertPointer(L, -1, &pointer, &g_otherType, 0), -1) << name;
    lua_pop(L, 1);
  }
  ASSERT_TRUE(kept);
  EXPECT_TRUE(*kept);
  EXPECT_EQ(Run("copy, collected, living = nil, nil, nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  // One deletion came from the finalizer called by hand and one from collecting the copy. The
  // emptied handle adds nothing when it is collected in turn.
  EXPECT_EQ(g_othersDeleted, 2);
  EXPECT_FALSE(*kept) << "the copy's life ends with it";
}

TEST_F(SwigRuntime, ConstantsOfEveryKindAreInstalledRaw) {
  Base object;
  const char16_t bytes[] = u"xy";
  SwigTypeInfo* baseType = &g_baseType;
  // Each kind reads its own field and ignores the rest, and kSwigEnd closes the list. For packed
  // bytes the integer field is the size: two characters and the terminator, 6 bytes. The character
  // is cut to its low bits, so 0x10041 becomes 0x41, which is 'A'.
  const SwigConstant constants[] = {
      {kSwigInteger, u"whole", 40, 0, nullptr, nullptr},
      {kSwigFloat, u"real", 0, 2.75, nullptr, nullptr},
      {kSwigString, u"text", 0, 0, u"h\u00e9", nullptr},
      {kSwigPointer, u"object", 0, 0, &object, &baseType},
      {kSwigPacked, u"packed", sizeof bytes, 0, bytes, &baseType},
      {kSwigCharacter, u"letter", 0x10041, 0, nullptr, nullptr},
      {kSwigEnd, nullptr, 0, 0, nullptr, nullptr},
  };
  // This first table receives the constants and the next one becomes its metatable. Any store that
  // isn't raw would end in the error.
  lua_newtable(L);
  lua_newtable(L);  // a metatable whose __newindex would refuse every store
  lua_pushcfunction(L, [](lua_State* state) { return luaL_error(state, "not raw"); });
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  SwigInstallConstants(L, constants);
  lua_setglobal(L, "k");
  EXPECT_EQ(Run("assert(k.whole == 40 and k.real == 2.75 and k.text == 'h\\195\\169' and k.letter == 'A')\n"
                "assert(getmetatable(k.object)['.type'] == 'Base' and k.object.value == 1)\n"
                "assert(type(k.packed) == 'userdata' and getmetatable(k.packed)['.type'] == 'Base')"),
            "");
  lua_getglobal(L, "k");
  lua_getfield(L, -1, "packed");
  const auto* packed = static_cast<const unsigned char*>(lua_touserdata(L, -1));
  // The packed bytes lie in the userdata itself, beginning where an ordinary handle keeps its
  // pointer. The copied terminator lets them be read as a string.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(packed + offsetof(SwigObject, ptr))), u"xy");
  EXPECT_EQ(reinterpret_cast<const SwigObject*>(packed)->own, 0);
  lua_pop(L, 2);
}

TEST_F(SwigRuntime, RuntimeErrorsNameWhatWentWrong) {
  Other other;
  SetGlobal("other", &other, &g_otherType, 0);
  lua_pushcfunction(L, [](lua_State* state) {
    SwigMustGetPointer(state, 2, &g_baseType, 0, 2, u"Base_set");
    return 0;
  });
  lua_setglobal(L, "set");
  lua_pushcfunction(L, [](lua_State* state) {
    // Static, so that it outlives each handle the script gets to it.
    static Base part;
    SWIG_Lua_NewDepPointerObj(state, &part, &g_baseType);
    return 1;
  });
  lua_setglobal(L, "part");
  EXPECT_EQ(Run("set(nil, other)"), "test:1: Error in Base_set, expected a Base * at argument number 2 (got Other *)\n");
  EXPECT_EQ(Run("set(nil, nil)\nset(nil, 1)"),
            "test:2: Error in Base_set, expected a Base * at argument number 2 (got number)\n");
  // Argument 1 has to be a bound object, as the new handle depends on it as its owner. This error
  // carries no script line.
  EXPECT_EQ(Run("part(1)"), "SWIG_Lua_NewDepPointerObj: invalid object at index 1");
  EXPECT_EQ(Run("local p = part(other) assert(p.value == 1)"), "");

  // Has to exist before the call below, so that the assertion's report is caught.
  t7test::CapturedTrace output;
  SwigPushValueCopy(L, nullptr, 4, &g_baseType);  // refused: nil and an assertion report
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  EXPECT_TRUE(output.Contains("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - ptr in")) << output.Text();
}

}  // namespace
