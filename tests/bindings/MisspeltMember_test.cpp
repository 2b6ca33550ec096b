// A member an engine object does not have reads as nil; when a script error then names that field or
// method, the error handler adds the member of the object's class that the script may have meant
// (one or two edits away, or one of the same meaning: GetCount for size), in the error, its trace
// and the run's problem tally. Only a name that the same line of the same function read from an
// engine object gets one: not a field of a table, not a name far from every member, not a failed
// read elsewhere. A global read as nil gets the global of a near name. Writing a member the object
// does not have is an error where it is written, with the member meant, which the script's pcall
// gets too.
#include <gtest/gtest.h>

#include <string>

#include "ModuleState.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/script/LuaProtectedCall.h"

namespace {

// Runs the code as the engine runs a script, through its error handler: "" or the error.
std::string RunAsTheEngine(lua_State* L, const std::string& code) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0) return lua_tostring(L, -1);
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  const int status = LuaProtectedCall(
      LuaContext::Of(L),
      [chunk](lua_State* state) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, chunk);
        return 0;
      },
      0);
  luaL_unref(L, LUA_REGISTRYINDEX, chunk);
  if (status == 0) return "";
  std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return error;
}

TEST(MisspeltMember, TheErrorSaysWhichMemberOfTheObjectsClassWasMeant) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"node.onUpdat:connect(print)",
       "test:1: attempt to index field 'onUpdat' (a nil value) (did you mean onUpdate?)"},
      {"node:GetParnt()", "test:1: attempt to call method 'GetParnt' (a nil value) (did you mean GetParent?)"},
      {"local x = node.Opacty.x", "test:1: attempt to index field 'Opacty' (a nil value) (did you mean Opacity?)"},
      {"local t = {}\nt.onUpdat:connect(print)", "test:2: attempt to index field 'onUpdat' (a nil value)"},
      {"node.Frobnicate:connect(print)", "test:1: attempt to index field 'Frobnicate' (a nil value)"},
      // The engine object's failed read was on another line: the nil used here came from a table.
      {"local probe = node.onUpdat\nlocal t = {}\nt.onUpdat:connect(print)",
       "test:3: attempt to index field 'onUpdat' (a nil value)"},
      // Names other libraries give a member of that meaning.
      {"local rows = VectorNotifystring()\nrows:size()",
       "test:2: attempt to call method 'size' (a nil value) (did you mean GetCount?)"},
      {"VectorNotifyint():append(1)", "test:1: attempt to call method 'append' (a nil value) (did you mean push_back?)"},
      {"Vector3():size()", "test:1: attempt to call method 'size' (a nil value)"},  // nothing of that meaning
      // Globals: an object's name, a class, a library function; none near.
      {"Titel.String = 'x'", "test:1: attempt to index global 'Titel' (a nil value) (did you mean Title?)"},
      {"local c = Colr(1, 2, 3, 4)", "test:1: attempt to call global 'Colr' (a nil value) (did you mean Color?)"},
      {"prnt('x')", "test:1: attempt to call global 'prnt' (a nil value) (did you mean print?)"},
      {"Frobnicate()", "test:1: attempt to call global 'Frobnicate' (a nil value)"},
      // Writes.
      {"Title.Strng = 'oops'", "test:1: GLESText 'Title' has no member 'Strng' to write (did you mean String?)"},
      {"node.Frobnicate = 1", "test:1: a Node has no member 'Frobnicate' to write"},
      {"local v = Vector3()\nv.depth = 1", "test:2: Vector3 has no member 'depth' to write"},
      {"node[1] = 2", "test:1: a Node has no member to write at a number key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    bindingtest::ModuleState state;
    ASSERT_EQ(state.Run("node = Node()"), "");
    tessel7::GLESText title;
    title.SetInstanceName(u"Title");
    state.Lend(title, u"Title");
    ProblemTally::Reset();
    t7test::CapturedTrace trace;
    EXPECT_EQ(RunAsTheEngine(state.L, c.code), c.error);
    EXPECT_TRUE(trace.Contains(std::string("Error in lua code: ") + c.error)) << trace.Text();
    EXPECT_EQ(ProblemTally::Summary(), std::string("1 script error: ") + c.error);
  }
  ProblemTally::Reset();
}

// The error of a write is a message, not nil: what the script's own pcall gets and can show.
TEST(MisspeltMember, TheScriptsPcallGetsTheWriteErrorWithTheMemberMeant) {
  bindingtest::ModuleState state;
  tessel7::GLESText title;
  title.SetInstanceName(u"Title");
  state.Lend(title, u"Title");
  EXPECT_EQ(state.Run("local ok, e = pcall(function() Title.Strng = 'oops' end)\n"
                      "assert(not ok and e == \"test:1: GLESText 'Title' has no member 'Strng' to write (did you mean "
                      "String?)\", tostring(e))"),
            "");
}

TEST(MisspeltMember, AMemberTheObjectDoesNotHaveStillReadsAsNil) {
  bindingtest::ModuleState state;
  EXPECT_EQ(RunAsTheEngine(state.L, "local node = Node()\n"
                                    "assert(node.onUpdat == nil and node.Frobnicate == nil)\n"
                                    "assert(node.onUpdate ~= nil)"),
            "");
}

}  // namespace
