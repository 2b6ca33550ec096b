// Every member of every class of the engine's script module, read from the module's class records
// (so rows added later are covered too): each method, getter and setter given nil in the object's
// place raises "Invalid argument 1" with the class it takes (or, for an overload set without a
// one-argument form, its dispatcher's text; a Vector3F's component setters do nothing) instead of
// reading through a null object; overload sets name themselves after their class and method; and
// each read-only attribute refuses an assignment with the runtime's error naming it, where the
// script wrote it (the object there is a stand-in that no wrapper reads, since a refused assignment
// reaches none).
#include <gtest/gtest.h>

#include <string>

#include "script/PooledState.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/script/SwigRuntime.h"

namespace {

// The module's names are ASCII.
std::string Narrow(const char16_t* name) { return std::string(name, name + std::char_traits<char16_t>::length(name)); }

struct MemberArguments : ::testing::Test {
  MemberArguments() { luaopen_tessel7(L); }

  // Calls the wrapper with `count` nils; "" when it raised nothing, else the error.
  std::string CallWithNils(lua_CFunction function, int count) {
    lua_pushcfunction(L, function);
    for (int i = 0; i < count; ++i) lua_pushnil(L);
    std::string error;
    if (lua_pcall(L, count, 0, 0) != 0) {
      error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
      lua_pop(L, 1);
    }
    return error;
  }

  // Each class once, under its own type record.
  template <class F>
  void ForEachClass(F visit) {
    SwigModule* module = SwigGetModule(L);
    ASSERT_NE(module, nullptr);
    for (int i = 0; i < module->size; ++i) {
      SwigClassRecord* record = module->types[i]->classRecord;
      if (record && *record->type == module->types[i]) visit(module->types[i], *record);
    }
  }

  scripttest::PooledState L;
};

// "Invalid argument 1 (<class> expected, got nil)": called from no script, a wrapper says no place
// and, with no object to find it by, no name but an overload set's.
bool RefusesNilObject(const std::string& error) {
  return error.rfind("Invalid argument 1 ", 0) == 0 && error.find(" expected, got nil)") != std::string::npos;
}

TEST_F(MemberArguments, NilInTheObjectsPlaceIsRefused) {
  int members = 0;
  ForEachClass([&](SwigTypeInfo*, const SwigClassRecord& record) {
    const std::string owner = Narrow(record.name);
    for (const SwigMethodEntry* m = record.methods; m && m->name; ++m, ++members) {
      const std::string error = CallWithNils(m->function, 1);
      if (error.rfind("No matching function for overloaded '", 0) != 0) {
        EXPECT_TRUE(RefusesNilObject(error)) << owner << ":" << Narrow(m->name) << ": " << error;
      }
    }
    for (const SwigAttributeEntry* a = record.attributes; a && a->name; ++a, ++members) {
      const std::string read = CallWithNils(a->getter, 1);
      EXPECT_TRUE(RefusesNilObject(read)) << owner << "." << Narrow(a->name) << ": " << read;
      if (a->setter == &SwigImmutableSet) continue;
      // A vector's component setter takes nil for the vector and does nothing.
      const std::string written = CallWithNils(a->setter, 2);
      if (owner == "Vector3F")
        EXPECT_EQ(written, "") << owner << "." << Narrow(a->name) << " =";
      else
        EXPECT_TRUE(RefusesNilObject(written)) << owner << "." << Narrow(a->name) << " =: " << written;
    }
  });
  EXPECT_GT(members, 0);
}

// An overload set given more arguments than any of its forms takes names itself <class>_<method>.
TEST_F(MemberArguments, OverloadSetsNameThemselvesByClassAndMethod) {
  const std::string prefix = "No matching function for overloaded '";
  int sets = 0;
  ForEachClass([&](SwigTypeInfo*, const SwigClassRecord& record) {
    for (const SwigMethodEntry* m = record.methods; m && m->name; ++m) {
      const std::string error = CallWithNils(m->function, 12);
      if (error.rfind(prefix, 0) != 0) continue;
      EXPECT_EQ(error, prefix + Narrow(record.name) + "_" + Narrow(m->name) + "'");
      ++sets;
    }
  });
  EXPECT_GT(sets, 0);
}

TEST_F(MemberArguments, AssigningAReadOnlyAttributeRaisesTheImmutableErrorWithItsName) {
  alignas(16) static char standIn[64];
  int refused = 0;
  ForEachClass([&](SwigTypeInfo* type, const SwigClassRecord& record) {
    for (const SwigAttributeEntry* a = record.attributes; a && a->name; ++a) {
      if (a->setter != &SwigImmutableSet) continue;
      const std::string name = Narrow(a->name);
      SwigPushLiving(L, standIn, type, 0, nullptr);  // a stand-in: no life is read from it
      lua_setglobal(L, "object");
      EXPECT_EQ(L.Run("object." + name + " = 1"), "test:1: Attempt to set immutable variable: " + name)
          << Narrow(record.name) << "." << name;
      ++refused;
    }
  });
  EXPECT_GT(refused, 0);
}

}  // namespace
