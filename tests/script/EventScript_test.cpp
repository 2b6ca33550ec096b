// Tests of events with script slots: script and engine slots in one firing, the script face's
// connection rules (reached from scripts through a test-only registration of the class), the
// context value, script errors inside a firing, answers of value-returning events, the
// navigated-out guard, and closed states.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "luart/limits.h"
#include "PooledState.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/script/event.h"
#include "tessel7/script/SwigRuntime.h"

namespace {

using ostrim::LuaObjectRef;
using ostrim::LuaObjectTable;
using ostrim::detail::ILuaEvent;

// The script class "ILuaEvent", registered for these tests only.
extern SwigTypeInfo g_eventType;

// Takes the event from argument 1, the object of an `ev:method()` call. A failed conversion and a
// null pointer both end in luaL_error, which doesn't return, so the four methods below use the
// result without checking it.
ILuaEvent* Self(lua_State* L) {
  void* self = nullptr;
  if (SwigConvertPointer(L, 1, &self, &g_eventType, 0) != 0 || !self) luaL_error(L, "Invalid argument %d", 1);
  return static_cast<ILuaEvent*>(self);
}

int Connect(lua_State* L) {
  ILuaEvent* event = Self(L);
  const LuaObjectRef function(LuaObjectTable::GetProxy(L, 2));
  // The count includes the event itself, so 3 means a context was passed. An explicit nil as third
  // argument also counts and takes the branch with a context.
  if (lua_gettop(L) >= 3)
    event->connect(function, LuaObjectRef(LuaObjectTable::GetProxy(L, 3)));
  else
    event->connect(function);
  return 0;
}

int Disconnect(lua_State* L) {
  ILuaEvent* event = Self(L);
  const LuaObjectRef function(LuaObjectTable::GetProxy(L, 2));
  // The same count as in Connect decides the overload, so a slot made with a context is removed by
  // naming the function and that context together.
  if (lua_gettop(L) >= 3)
    event->disconnect(function, LuaObjectRef(LuaObjectTable::GetProxy(L, 3)));
  else
    event->disconnect(function);
  return 0;
}

int IsCalling(lua_State* L) {
  lua_pushboolean(L, Self(L)->IsCalling());
  return 1;
}

int GetConnectedCount(lua_State* L) {
  lua_pushnumber(L, Self(L)->GetConnectedCount());
  return 1;
}

// A null entry ends this table and the ones after it, since none of them carries a length. An
// entry added to a table has to go before it.
SwigMethodEntry g_eventMethods[] = {{u"connect", Connect},
                                    {u"disconnect", Disconnect},
                                    {u"IsCalling", IsCalling},
                                    {u"GetConnectedCount", GetConnectedCount},
                                    {nullptr, nullptr}};
SwigAttributeEntry g_eventAttributes[] = {{nullptr, nullptr, nullptr}};
SwigClassRecord* g_eventBases[] = {nullptr};
const char16_t* g_eventBaseNames[] = {nullptr};
// The class record takes the address of a pointer to the type, not the type itself, so that
// pointer needs a variable of its own. Type and class refer to each other, which is why
// g_eventType is declared ahead and defined last.
SwigTypeInfo* g_eventTypePointer = &g_eventType;
SwigClassRecord g_eventClass = {u"ILuaEvent", &g_eventTypePointer, nullptr, nullptr, g_eventMethods,
                                g_eventAttributes, g_eventBases, g_eventBaseNames, nullptr};
SwigCastEntry g_eventCast = {&g_eventType, nullptr, nullptr, nullptr};
SwigTypeInfo g_eventType = {u"_p_ostrim__detail__ILuaEvent", u"ostrim::detail::ILuaEvent *", nullptr, &g_eventCast,
                            &g_eventClass, 0};

// Sets the global `name` of the state to the event's script face.
void SetEventGlobal(lua_State* L, ILuaEvent& event, const char* name) {
  // The script object is made from the event's address. Events are locals of the test body while
  // the state belongs to the fixture and is destroyed later, so no script may use the global once
  // the body has ended.
  SwigPushObject(L, &event, &g_eventType, 0, nullptr, nullptr);
  lua_setglobal(L, name);
}

// An engine-side slot that keeps its own list instead of writing to the script's `log`, so a test
// can check what each side received separately.
struct Recorder {
  std::vector<std::string> calls;
  void OnFire(int value) { calls.push_back("engine:" + std::to_string(value)); }
};

struct EventScript : ::testing::Test {
  // Run gives an empty string when the chunk succeeds and the error otherwise, so comparing with
  // "" shows the script's message when a test fails.
  EventScript() { EXPECT_EQ(L.Run("log = {} function text() return table.concat(log, ' ') end"), ""); }

  // Joins the entries with spaces and then starts a new table, so each call gives only what was
  // logged since the previous one. Firing twice before calling it gives both firings in one
  // string.
  std::string Log() {
    L.Run("return text()", 1);
    // Copied before the pop: the pointer from lua_tostring is only good while the value is on the
    // stack.
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    L.Run("log = {}");
    return text;
  }

  scripttest::PooledState L;
};

using IntEvent = ostrim::event<void (*)(int), 0>;

TEST_F(EventScript, ScriptAndEngineSlotsRunInOneFiringInConnectionOrder) {
  IntEvent event;
  Recorder recorder;
  SetEventGlobal(L, event, "ev");
  EXPECT_EQ(L.Run("ev:connect(function(n) log[#log + 1] = 'plain:' .. n end)"), "");
  event.ConnectMember(&recorder, &Recorder::OnFire);
  // A slot with a context gets it ahead of the event's own arguments, so Fire(5) calls this
  // function with the table and 5 and it logs "ctx:5".
  EXPECT_EQ(L.Run("ev:connect(function(ctx, n) log[#log + 1] = ctx.name .. ':' .. n end, {name = 'ctx'})"), "");
  EXPECT_EQ(event.GetConnectedCount(), 3);
  event.Fire(5);
  EXPECT_EQ(Log(), "plain:5 ctx:5");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"engine:5"});
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EventScript, ConnectionRulesOfTheScriptFace) {
  IntEvent event;
  SetEventGlobal(L, event, "ev");
  // A slot is identified by its function and context together: f alone, f with 'a' and f with 'b'
  // make three slots, and repeating a pair adds none. The number 42 takes a fourth.
  EXPECT_EQ(L.Run("function f(...) log[#log + 1] = table.concat({...}, ',') end\n"
                  "ev:connect(f) ev:connect(f)\n"
                  "assert(ev:GetConnectedCount() == 1, 'the same function twice')\n"
                  "ev:connect(f, 'a') ev:connect(f, 'a') ev:connect(f, 'b')\n"
                  "assert(ev:GetConnectedCount() == 3, 'one slot per context')\n"
                  "ev:connect(nil)\n"
                  "assert(ev:GetConnectedCount() == 3, 'nil connects nothing')\n"
                  "ev:connect(42) ev:connect(42)\n"
                  "assert(ev:GetConnectedCount() == 4, 'a number connects once')"),
            "");
  event.Fire(1);
  EXPECT_EQ(Log(), "1 a,1 b,1");  // the number's slot does nothing
  // Three of the four slots go, and `print`, which was never connected, changes nothing. Only f
  // with 'b' is left, hence "b,2" from the next firing.
  EXPECT_EQ(L.Run("ev:disconnect(f, 'a') ev:disconnect(f) ev:disconnect(42) ev:disconnect(print)\n"
                  "assert(ev:GetConnectedCount() == 1 and not ev:IsCalling())"),
            "");
  event.Fire(2);
  EXPECT_EQ(Log(), "b,2");
}

TEST_F(EventScript, ScriptsChangeTheEventWhileItFires) {
  IntEvent event;
  SetEventGlobal(L, event, "ev");
  t7test::CapturedDebugOutput output;
  // The first slot removes `gone` before its turn, so it never runs, and adds `late`, which runs
  // within the same firing. The count is 2 at that moment: two slots, less one, plus one.
  EXPECT_EQ(L.Run("function late(n) log[#log + 1] = 'late:' .. n end\n"
                  "function gone(n) log[#log + 1] = 'gone:' .. n end\n"
                  "ev:connect(function(n)\n"
                  "  log[#log + 1] = 'first:' .. tostring(ev:IsCalling())\n"
                  "  ev:disconnect(gone) ev:connect(late)\n"
                  "  log[#log + 1] = 'count:' .. ev:GetConnectedCount()\n"
                  "end)\n"
                  "ev:connect(gone)"),
            "");
  event.Fire(3);
  EXPECT_EQ(Log(), "first:true count:2 late:3");
  EXPECT_EQ(output.Text(), "[Orvanta] connect event when calling\n");
  EXPECT_EQ(event.GetConnectedCount(), 2);
}

TEST_F(EventScript, AScriptErrorInASlotIsTracedAndTheFiringGoesOn) {
  IntEvent event;
  SetEventGlobal(L, event, "ev");
  int completions = 0;
  // The lambda captures nothing; the counter reaches it through callbackArgument. It is called
  // once per slot call, the failed one included, so two slots give 2.
  L.Context()->completionCallback = [](void* count) { ++*static_cast<int*>(count); };
  L.Context()->callbackArgument = &completions;
  EXPECT_EQ(L.Run("ev:connect(function(n) error('slot failed') end)\n"
                  "ev:connect(function(n) log[#log + 1] = 'next:' .. n end)"),
            "");
  t7test::CapturedTrace trace;
  event.Fire(4);
  EXPECT_EQ(Log(), "next:4");
  EXPECT_EQ(completions, 2);
  EXPECT_TRUE(trace.Contains("slot failed"));
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EventScript, ArgumentsCrossAsScriptValues) {
  ostrim::event<void (*)(bool, const char16_t*, Bstrlib::BString, LuaObjectRef, ostrim::fixed, unsigned), 0> event;
  SetEventGlobal(L, event, "ev");
  // `tostring` is needed for the boolean and for the null text, which arrives as nil, because
  // table.concat raises an error on either. `ref.name` shows that the reference arrives as the
  // table itself.
  EXPECT_EQ(L.Run("kept = {name = 'kept'}\n"
                  "ev:connect(function(b, s, bs, ref, f, u)\n"
                  "  log[#log + 1] = table.concat({tostring(b), tostring(s), bs, ref.name, f, u}, ' ')\n"
                  "end)"),
            "");
  event.Fire(true, nullptr, Bstrlib::BString(u"\u00E9t\u00E9"), L.Global("kept"), ostrim::fixed::FromRaw(0x18000), 7u);
  EXPECT_EQ(Log(), "true nil \xC3\xA9t\xC3\xA9 kept 1.5 7");
}

// With the "EnableLuaErrorException" setting on, the script error of a slot is still raised as an
// exception by the protected call, and caught where the engine's call into the script began: it is
// reported as the script error it is, and the firing goes on.
TEST_F(EventScript, TheErrorExceptionSettingEndsNoFiring) {
  t7test::SeededRegistry registry;
  registry.SetDword(platform::registry::kCurrentUser, u"Software\\Quenro\\Orvanta", u"EnableLuaErrorException", 1);
  ostrim::event<int (*)(int), 13> asked;
  IntEvent event;
  SetEventGlobal(L, event, "ev");
  SetEventGlobal(L, asked, "asked");
  // The first slot fails only for 1, so the later Fire(2) shows that it is still connected and
  // runs normally after its error.
  EXPECT_EQ(L.Run("ev:connect(function(n) if n == 1 then error('thrown') end log[#log + 1] = 'ran:' .. n end)\n"
                  "ev:connect(function(n) log[#log + 1] = 'next:' .. n end)\n"
                  "asked:connect(function(n) error('no answer') end)"),
            "");
  t7test::CapturedTrace trace;
  EXPECT_NO_THROW(event.Fire(1));
  EXPECT_EQ(Log(), "next:1");
  // Starts at a value other than 0, so the check below proves that the failed call wrote its
  // answer and didn't just leave the variable alone.
  int answer = 5;
  EXPECT_NO_THROW(asked.Fire(1, &answer));
  EXPECT_EQ(answer, 0) << "a failed call answers nothing";
  EXPECT_FALSE(event.IsCalling());
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(trace.Contains("Error in lua code: test:1: thrown\n"))
      << trace.Text();
  EXPECT_TRUE(trace.Contains("Throw Lua Error exception\n"));
  event.Fire(2);
  EXPECT_EQ(Log(), "ran:2 next:2");
}

// Everything a slot pushes is pushed inside its protected call: finalisers that raise while the
// arguments are pushed are reported and the slot still runs; the arguments are pushed whole however
// large, and past the memory ceiling none is and the call fails as a script error. Neither is an
// unprotected error, which would end the process.
TEST_F(EventScript, ArgumentsArePushedUnderProtection) {
  ostrim::event<void (*)(Bstrlib::BString), 0> event;
  SetEventGlobal(L, event, "ev");
  // A pause of 0 makes the collector start a new cycle without waiting, so the proxies' finalisers
  // come due while arguments are pushed. Level 0 in `error` adds no position, which is why the
  // trace reads just "gc".
  EXPECT_EQ(L.Run("ev:connect(function(s) log[#log + 1] = #s end)\n"
                  "collectgarbage('setpause', 0)\n"
                  "for i = 1, 200 do local p = newproxy(true) getmetatable(p).__gc = function() error('gc', 0) end end"),
            "");
  t7test::CapturedTrace trace;
  for (int i = 0; i < 50; ++i) event.Fire(Bstrlib::BString(u"hello"));
  EXPECT_EQ(L.Run("collectgarbage()"), "");
  EXPECT_TRUE(trace.Contains("Error in lua code: gc\n")) << trace.Text();
  std::string ran = "5";
  for (int i = 1; i < 50; ++i) ran += " 5";
  EXPECT_EQ(Log(), ran) << "the slot ran at every firing";

  const size_t limit = luart::MemoryLimit();
  const Bstrlib::BString longText(std::u16string(size_t(20) << 20, u'x').c_str());
  // Leaves 1 MiB of room for a text of 20 Mi characters. The push goes through all the same, and
  // the slot then fails when it adds an entry to the empty `log`, so its message carries the
  // script position "test:1:".
  luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(1) << 20));
  // Pushed whole, past the ceiling: the slot is called, and what it allocates itself is refused.
  event.Fire(longText);
  EXPECT_TRUE(trace.Contains("Error in lua code: test:1: not enough memory (the scene holds ")) << trace.Text();
  EXPECT_EQ(Log(), "");
  // With the ceiling below what is already in use, the call is refused before the script starts,
  // so this message has no script position.
  luart::SetMemoryLimit(luart::MemoryInUse() - 1);
  event.Fire(longText);
  // Restored before the remaining checks, as Log and the last firing need memory for the script
  // again.
  luart::SetMemoryLimit(limit);
  EXPECT_TRUE(trace.Contains("Error in lua code: not enough memory to call a handler (the scene holds "))
      << trace.Text();
  EXPECT_EQ(Log(), "") << "past the ceiling the slot is not called";
  event.Fire(Bstrlib::BString(u"again"));
  EXPECT_EQ(Log(), "5");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EventScript, ValueReturningSlotsAnswerFlooredNumbersAndTruth) {
  ostrim::event<int (*)(int, int), 13> group;
  SetEventGlobal(L, group, "group");
  const struct {
    const char* body;
    int answer;
  } cases[] = {{"return a + b + 0.7", 4}, {"return -0.5", -1}, {"return 'x'", 0},
               {"return '12'", 12},       {"error('no')", 0},  {"", 0}};
  t7test::CapturedTrace trace;  // the failing case's error goes here
  for (const auto& c : cases) {
    // Without this the slots of earlier cases would stay connected and also run in the next
    // firing.
    group.DisconnectAll();
    ASSERT_EQ(L.Run(std::string("group:connect(function(a, b) ") + c.body + " end)"), "");
    // No case expects -100, so an answer that was never written can't pass.
    int answer = -100;
    group.Fire(2, 2, &answer);
    EXPECT_EQ(answer, c.answer) << c.body;
    EXPECT_EQ(lua_gettop(L), 0);
  }

  ostrim::event<bool (*)(), 8> handled;
  SetEventGlobal(L, handled, "handled");
  bool answer = false;
  ASSERT_EQ(L.Run("handled:connect(function() return 0 end)"), "");
  handled.Fire(&answer);
  EXPECT_TRUE(answer);  // only nil and false are false
}

TEST_F(EventScript, GuardedSlotsSkipTheirCallWhileNavigatedOut) {
  using Guarded = ostrim::event<void (*)(int), 0, ostrim::LuaSlot<void (*)(int), ostrim::LuaSlotGuard::NavigatedOut>>;
  Guarded elapsed;
  IntEvent other;
  SetEventGlobal(L, elapsed, "elapsed");
  SetEventGlobal(L, other, "other");
  EXPECT_EQ(L.Run("elapsed:connect(function(n) log[#log + 1] = 'elapsed' end)\n"
                  "other:connect(function(n) log[#log + 1] = 'other' end)"),
            "");
  t7test::CapturedDebugOutput output;
  // The guarded slot is skipped while the global LuaNavigatedOut holds 'page' or 1 and runs when
  // it is nil, so the three rounds log "other", "elapsed other" and "other". The unguarded event
  // ignores the global.
  for (const char* value : {"'page'", "nil", "1"}) {
    L.Run(std::string("LuaNavigatedOut = ") + value);
    elapsed.Fire(0);
    other.Fire(0);
  }
  EXPECT_EQ(Log(), "other elapsed other other");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EventScript, SlotsOfAClosedStateDoNothing) {
  IntEvent event;
  SetEventGlobal(L, event, "ev");
  EXPECT_EQ(L.Run("ev:connect(function() end) ev:connect(function() end, {})"), "");
  // The state closes while the event still holds its two slots. Firing must then reach no script,
  // yet the slots stay counted until they are disconnected.
  L.Close();
  event.Fire(1);
  EXPECT_EQ(event.GetConnectedCount(), 2);
  // Drops the slots, and with them their script references, after the state has closed, which has
  // to work in that order too.
  event.DisconnectAll();
}

}  // namespace
