// Every entry point of the engine's script module handed userdata that are not bound objects:
// another library's values (proxies, a file handle), a block of a bound object's size with a
// metatable of its own, a packed value and a light userdata. The entry points are read from the
// module itself (each class's constructor, methods, attributes and metamethods, and each global
// function the opening sets), so a row added later is covered too. Each call may fail with a
// script error, but none may read the value as an object.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "luart/state.h"
#include "script/PooledState.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/script/SwigRuntime.h"

namespace {

constexpr int kMostArguments = 6;

// The module's names are ASCII.
std::string Narrow(const char16_t* name) { return std::string(name, name + std::char_traits<char16_t>::length(name)); }

struct ForeignUserdata : ::testing::Test {
  ForeignUserdata() {
    lua_pushcfunction(L, luaopen_io);
    lua_call(L, 0, 0);
    std::set<const void*> before = GlobalFunctions();
    luaopen_tessel7(L);
    for (const void* function : GlobalFunctions())
      if (!before.count(function)) moduleFunctions.insert(function);
    MakeForeignValues();
  }
  ~ForeignUserdata() override { lua_close(L); }

  // The native functions among the globals (each kept alive by its global).
  std::set<const void*> GlobalFunctions() {
    std::set<const void*> functions;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
      if (lua_iscfunction(L, -1)) functions.insert(lua_topointer(L, -1));
      lua_pop(L, 1);
    }
    return functions;
  }

  // The table "foreign": values that are userdata of some kind but no bound object.
  void MakeForeignValues() {
    ASSERT_EQ(Run("foreign = {newproxy(), newproxy(true), io.stdout}"), "");
    lua_getglobal(L, "foreign");
    const int table = lua_gettop(L);
    auto add = [&] { lua_rawseti(L, table, static_cast<int>(lua_objlen(L, table)) + 1); };
    // A bound object's size, its bytes not a bound object's, with and without a metatable.
    for (bool withMetatable : {true, false}) {
      std::memset(lua_newuserdata(L, sizeof(SwigObject)), 0xA5, sizeof(SwigObject));
      if (withMetatable) {
        lua_newtable(L);
        lua_setmetatable(L, -2);
      }
      add();
    }
    SwigModule* module = SwigGetModule(L);
    for (int i = 0; i < module->size; ++i) {
      if (!module->types[i]->classRecord) continue;
      const char byte = 1;
      SwigPushValueCopy(L, &byte, 1, module->types[i]);  // a packed value: a class metatable, a short block
      add();
      break;
    }
    lua_pushlightuserdata(L, reinterpret_cast<void*>(0xA5A5A5A5));
    add();
    lua_pop(L, 1);
  }

  std::string Run(const std::string& code) { return scripttest::RunScript(L, code); }

  // Calls the function with `count` copies of the foreign value `which`: true when it raised.
  bool Raises(lua_CFunction function, int which, int count) {
    lua_pushcfunction(L, function);
    return RaisesWithFunctionPushed(which, count);
  }
  bool RaisesWithFunctionPushed(int which, int count) {
    lua_getglobal(L, "foreign");
    const int table = lua_gettop(L);
    lua_pushvalue(L, table - 1);
    for (int i = 0; i < count; ++i) lua_rawgeti(L, table, which);
    const bool raised = lua_pcall(L, count, 0, 0) != 0;
    lua_settop(L, table - 2);
    return raised;
  }

  int ForeignCount() {
    lua_getglobal(L, "foreign");
    const int count = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return count;
  }

  lua_State* L = luart::NewState();
  std::set<const void*> moduleFunctions;
};

TEST_F(ForeignUserdata, EveryMemberOfEveryClassRefusesIt) {
  SwigModule* module = SwigGetModule(L);
  ASSERT_NE(module, nullptr);
  int classes = 0;
  for (int which = 1; which <= ForeignCount(); ++which) {
    for (int i = 0; i < module->size; ++i) {
      const SwigClassRecord* record = module->types[i]->classRecord;
      if (!record || *record->type != module->types[i]) continue;
      ++classes;
      const std::string name = Narrow(record->name);
      for (const SwigMethodEntry* m = record->methods; m && m->name; ++m)
        for (int count = 1; count <= kMostArguments; ++count)
          EXPECT_TRUE(Raises(m->function, which, count)) << name << ":" << Narrow(m->name) << " with "
                                                         << count << " of value " << which;
      for (const SwigAttributeEntry* a = record->attributes; a && a->name; ++a) {
        EXPECT_TRUE(Raises(a->getter, which, 1)) << name << "." << Narrow(a->name) << " of value " << which;
        EXPECT_TRUE(Raises(a->setter, which, 2)) << name << "." << Narrow(a->name) << " of value " << which;
      }
      if (record->constructor)
        for (int count = 0; count <= kMostArguments; ++count) Raises(record->constructor, which, count);
      // The metamethods, called directly with the value in the object's place.
      SwigGetClassMetatable(L, const_cast<SwigClassRecord*>(record));
      const int metatable = lua_gettop(L);
      for (const char* metamethod : {"__index", "__newindex", "__gc", "__eq"}) {
        lua_getfield(L, metatable, metamethod);
        RaisesWithFunctionPushed(which, 3);
      }
      lua_pop(L, 1);
    }
  }
  EXPECT_GT(classes, 0);
}

TEST_F(ForeignUserdata, EveryModuleFunctionTakesItWithoutReadingIt) {
  ASSERT_FALSE(moduleFunctions.empty());
  const int foreignCount = ForeignCount();
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX)) {
    if (lua_iscfunction(L, -1) && moduleFunctions.count(lua_topointer(L, -1)))
      for (int which = 1; which <= foreignCount; ++which)
        for (int count = 0; count <= kMostArguments; ++count) {
          lua_pushvalue(L, -1);
          RaisesWithFunctionPushed(which, count);
        }
    lua_pop(L, 1);
  }
  EXPECT_EQ(Run("for i, value in ipairs(foreign) do\n"
                "  assert(swig_type(value) == 'userdata', i)\n"
                "  assert(select('#', swig_equals(value, value)) == 0, i)\n"
                "  swig_disown(value)\n"
                "end"),
            "");
  lua_gc(L, LUA_GCCOLLECT, 0);  // the packed value's collector, and at close the rest
}

}  // namespace
