// Tests of references to script values: one shared proxy per value, release by the last reference,
// references that outlive their state, pushes into the right and the wrong state, and values that
// give no proxy.
#include <gtest/gtest.h>

#include "PooledState.h"
#include "tessel7/script/LuaObjectRef.h"

namespace {

using ostrim::LuaObjectRef;
using ostrim::LuaObjectTable;

// Entries of the state's object table.
int ObjectTableSize(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "__ostr_LuaObjectTable");
  int count = 0;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      ++count;
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return count;
}

TEST(LuaObjectRef, ReferencesToOneValueShareOneProxyAndTheLastReleaseFreesIt) {
  scripttest::PooledState L;
  L.Run("function f() return 7 end");
  LuaObjectRef first = L.Global("f");
  ASSERT_TRUE(first.IsLive());
  LuaObjectRef second = L.Global("f");
  EXPECT_EQ(first.GetProxy(), second.GetProxy());
  EXPECT_EQ(first.GetProxy()->type, LUA_TFUNCTION);
  const int reference = first.GetProxy()->reference;
  EXPECT_EQ(ObjectTableSize(L), 1);

  {
    LuaObjectRef copy(first);
    LuaObjectRef assigned;
    assigned = second;
    EXPECT_EQ(copy.GetProxy(), first.GetProxy());
  }
  first = LuaObjectRef();
  EXPECT_TRUE(second.IsLive());
  L.Run("f = nil");
  lua_gc(L, LUA_GCCOLLECT, 0);
  second.Push();  // the reference keeps the function alive
  ASSERT_EQ(lua_type(L, -1), LUA_TFUNCTION);
  lua_call(L, 0, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_pop(L, 1);

  second = LuaObjectRef();
  EXPECT_EQ(ObjectTableSize(L), 0);
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
  EXPECT_NE(lua_type(L, -1), LUA_TFUNCTION);
  lua_pop(L, 1);
}

TEST(LuaObjectRef, ClosingTheStateEmptiesItsReferences) {
  scripttest::PooledState L;
  L.Run("t = {}");
  LuaObjectRef ref = L.Global("t");
  LuaObjectRef copy = ref;
  L.Close();
  EXPECT_EQ(ref.GetProxy(), nullptr);
  EXPECT_EQ(copy.GetProxy(), nullptr);
  ref.Push();  // nothing to push to, and nothing touched

  scripttest::PooledState other;
  ref.Push(other);
  EXPECT_TRUE(lua_isnil(other, -1));
  EXPECT_EQ(lua_gettop(other), 1);
}

TEST(LuaObjectRef, PushesGoOnlyIntoTheReferencesOwnState) {
  scripttest::PooledState L, other;
  L.Run("s = 'text'");
  LuaObjectRef ref = L.Global("s");

  LuaObjectRef::PushInContext(L.Context(), ref);
  EXPECT_STREQ(lua_tostring(L, -1), "text");
  LuaObjectRef::PushInContext(other.Context(), ref);
  EXPECT_TRUE(lua_isnil(other, -1));
  LuaObjectRef::PushInContext(L.Context(), LuaObjectRef());  // an empty reference pushes nil
  EXPECT_TRUE(lua_isnil(L, -1));
  EXPECT_EQ(lua_gettop(L), 2);
  EXPECT_EQ(lua_gettop(other), 1);

  // A reference made inside a coroutine names the state itself.
  L.Run("co = coroutine.create(function() end)");
  lua_getglobal(L, "co");
  lua_State* thread = lua_tothread(L, -1);
  lua_pushstring(thread, "from a coroutine");
  LuaObjectRef fromThread(LuaObjectTable::GetProxy(thread, -1));
  lua_pop(thread, 1);
  EXPECT_EQ(fromThread.GetProxy()->state, (lua_State*)L);
}

TEST(LuaObjectRef, NilAndNaNGiveNoProxy) {
  scripttest::PooledState L;
  lua_pushnil(L);
  EXPECT_EQ(LuaObjectTable::GetProxy(L, -1), nullptr);
  lua_pushnumber(L, 0.0 / 0.0);
  EXPECT_EQ(LuaObjectTable::GetProxy(L, -1), nullptr);
  EXPECT_EQ(LuaObjectTable::GetProxy(L, 10), nullptr);  // no value there
  lua_pushnumber(L, 2.5);
  LuaObjectRef number(LuaObjectTable::GetProxy(L, -1));
  EXPECT_EQ(number.GetProxy()->type, LUA_TNUMBER);
  EXPECT_EQ(lua_gettop(L), 3);
}

}  // namespace
