// Tests of the engine's script module: its globals after opening, type records shared by the states
// it is opened in, and the script faces of the classes bound so far (events and their
// out-parameters, list hooks, collection notifications, timers, vectors, URLs, stopwatches, the
// scroll-library wrapper).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/PooledState.h"
#include "support/MessagePump.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/foundation/Vector3F.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/lists/ListEvents.h"
#include "tessel7/script/event.h"
#include "tessel7/script/out_param.h"
#include "tessel7/script/SwigRuntime.h"

namespace {

using ostrim::detail::ILuaEvent;
using tessel7::IListItem;

// Every test body starts with the module already open in L. Engine objects made in a test body are
// locals, so they die before L does. The handles that scripts hold on them must therefore not own
// them, which is why SetGlobal defaults own to 0. Tests compare the text that Run returns: an
// empty string means the script ran through, anything else is the error message.
struct Tessel7Module : ::testing::Test {
  Tessel7Module() { luaopen_tessel7(L); }

  std::string Run(const std::string& code) { return L.Run(code); }

  // Sets the global `name` to the event's script face, as engine objects hand their events out.
  void SetEvent(ILuaEvent& event, const char* name) { SetGlobal(name, &event, u"_p_ostrim__detail__ILuaEvent"); }
  // Sets the global `name` to `object` as an object of the module's type `typeName`. The handle
  // holds no life: the object may be a stand-in that is never read.
  SwigObject* SetGlobal(const char* name, void* object, const char16_t* typeName, int own = 0) {
    SwigModule* module = SwigGetModule(L);
    // The type name must be the mangled one from the module's table, such as _p_ICollectionNotify,
    // because the lookup goes by that text and not by the C++ type of the object.
    SwigObject* pushed = SwigPushLiving(L, object, SwigFindTypeInModules(module, module, typeName), own, nullptr);
    // Setting the global pops the pushed value, so the helper leaves the stack as it found it.
    // From then on the global keeps the script object from being collected, and the returned
    // pointer relies on that.
    lua_setglobal(L, name);
    return pushed;
  }

  // As a member, the state is built before the constructor body runs, so luaopen_tessel7 can
  // already use it there.
  scripttest::PooledState L;
};

// The fixture has opened the module once already, so this is a second opening of the same state. A
// top of 1 with only the marker pushed shows that neither opening left anything behind.
TEST_F(Tessel7Module, OpeningSetsTheGlobalsAndLeavesTheStack) {
  lua_pushinteger(L, 1);
  EXPECT_EQ(luaopen_tessel7(L), 1);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_pop(L, 1);
  EXPECT_EQ(Run("for _, name in ipairs({'swig_type', 'swig_equals', 'swig_disown', 'Vector3', 'Vector3F', 'URL',\n"
                "    'WebURL', 'ElapsedTimer', 'SystemTick', 'URL_GetCurrentModuleUrl', 'URL_MakeAbsolute',\n"
                "    'URL_GetRelationship', 'URL_MakeRelative', 'SystemTick_GetTick', 'QuenroScrollWrap_Instance'}) do\n"
                "  assert(type(_G[name]) == 'function', name)\n"
                "end\n"
                "for _, name in ipairs({'ILuaEvent', 'URLParameters', 'QuenroScrollWrap', 'out_param_bool', 'URLType'}) do\n"
                "  assert(_G[name] == nil, name .. ' has no constructor')\n"
                "end\n"
                "assert(KeyCode_SwipeLeft == 230 and KeyCode_F24 == 135 and KeyCode_Z == 90)\n"
                "assert(Interpolate_EaseInQuad == 1 and Interpolate_EaseInSine == 17)\n"
                "assert(Interpolate_EaseInOutElastic == 31 and Interpolate_EaseOutInBounce == 40)\n"
                "assert(URLRelationships_Descendant == 4 and Image_FilterLanczos3 == 5 and ListAlignment_Right == 32)\n"
                "assert(MAX_GESTURE == 8 and FD_NONE == 2 and Alignment_Bottom == 8)"),
            "");
}

// What opening the module puts into a state that holds nothing else: its records and its globals.
struct ModuleFigures {
  // Here readOnly is a part of attributes, while functions leaves out constructors and the swig_
  // runtime helpers, so the numbers don't add up to the count of globals.
  int classes = 0, constructors = 0, types = 0, attributes = 0, readOnly = 0, functions = 0, constants = 0;
  // The lists keep names and not just counts, so that a failing test can print the offenders. An
  // unresolved entry reads "Class : Base".
  std::vector<std::string> scopes, unsorted, unresolved, fractional;
  // A set, so a dispatcher that is met under several names or classes counts once.
  std::set<lua_CFunction> dispatchers;
  int nodeSlotCasts = 0;  // the entries of the cast list of "tessel7::Node **"
};

// Each UTF-16 unit is cut down to one char, which is exact only for ASCII names.
std::string Narrow(std::u16string_view name) { return std::string(name.begin(), name.end()); }

// Works in two passes: first over the type records, then over the global table. The order matters,
// since the first pass collects the constructor names that the second must not count as free
// functions.
ModuleFigures CountModule() {
  // A bare state without the standard libraries, so functions such as print or assert can't slip
  // into the counts. The deleter closes it on return; the figures hold copied strings and need
  // nothing from it afterwards.
  const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
  lua_State* L = state.get();
  luaopen_tessel7(L);
  ModuleFigures figures;
  // Functions for which SwigDispatcherName yields nothing are plain wrappers and are passed over.
  // Constructors, methods and free functions all go through this one filter.
  const auto noteDispatcher = [&](lua_CFunction f) {
    if (SwigDispatcherName(f)) figures.dispatchers.insert(f);
  };

  std::set<std::string> constructors, constantNames;
  const SwigModule* module = SwigGetModule(L);
  figures.types = module->size;
  for (int i = 0; i < module->size; ++i) {
    const SwigTypeInfo* type = module->types[i];
    // Compares text, not pointers, with the name just before it. The test is strict, so a name
    // that appears twice in a row is reported as well as one that is out of order.
    if (i > 0 && !(std::u16string_view(module->types[i - 1]->name) < std::u16string_view(type->name)))
      figures.unsorted.push_back(Narrow(type->name));
    if (std::u16string_view(type->name) == u"_p_p_tessel7__Node")
      for (const SwigCastEntry* entry = type->cast; entry; entry = entry->next) ++figures.nodeSlotCasts;
    const SwigClassRecord* record = type->classRecord;
    // Types that cross only as pointers have no class record. They count in types and nowhere
    // else.
    if (!record) continue;
    ++figures.classes;
    if (record->constructor) {
      ++figures.constructors;
      constructors.insert(Narrow(record->name));
      noteDispatcher(record->constructor);
    }
    // A resolved first base is enough to count as having members, since the class then inherits
    // even if its own tables are empty.
    bool members = record->constructor || record->bases[0];
    // The flag is set in the loop's step expression, so it turns true once a first entry has been
    // visited and keeps its value when the table is empty. The table ends at an entry whose name
    // is null.
    for (const SwigMethodEntry* m = record->methods; m->name; ++m, members = true) noteDispatcher(m->function);
    for (const SwigAttributeEntry* a = record->attributes; a->name; ++a, members = true) {
      ++figures.attributes;
      // The comparison adds 1 for an attribute whose setter is the shared refusing one, and 0 for
      // a writable one.
      figures.readOnly += a->setter == SwigImmutableSet;
    }
    // Only a candidate so far: the scope is dropped further down unless constants carry its name,
    // and those are known only after the walk over the globals.
    if (!members) figures.scopes.push_back(Narrow(record->name));
    // The two arrays run in parallel and baseNames ends with null. A name whose pointer is null is
    // a base that no opened module supplied.
    for (int b = 0; record->baseNames[b]; ++b)
      if (!record->bases[b]) figures.unresolved.push_back(Narrow(record->name) + " : " + Narrow(record->baseNames[b]));
  }

  const std::set<std::string> runtime = {"swig_type", "swig_equals", "swig_disown"};
  // lua_next needs the previous key on top, so the step pops just the value. When the table is
  // done it pops the key too and pushes nothing, which leaves the stack level.
  for (lua_pushnil(L); lua_next(L, LUA_GLOBALSINDEX); lua_pop(L, 1)) {
    // Relies on the keys being strings. lua_tostring would turn a number key into a string in
    // place and confuse the next lua_next, and for other types it would return null, which
    // std::string can't take.
    const std::string name = lua_tostring(L, -2);
    // Tests the real type, because lua_isnumber would also accept a string that looks like a
    // number.
    if (lua_type(L, -1) == LUA_TNUMBER) {
      ++figures.constants;
      constantNames.insert(name);
      const double value = lua_tonumber(L, -1);
      // A whole number equals its own floor. A value of 1.5 would have floor 1 and land in the
      // list.
      if (value != std::floor(value)) figures.fractional.push_back(name);
    } else if (lua_iscfunction(L, -1) && !runtime.count(name) && !constructors.count(name)) {
      // What reaches this point is a C function that is neither a runtime helper nor a
      // constructor, so a free or static function such as URL_MakeAbsolute.
      ++figures.functions;
      noteDispatcher(lua_tocfunction(L, -1));
    }
  }
  // A scope without members counts as an enumeration scope only when constants carry its name.
  const auto withoutConstants = [&](const std::string& scope) {
    // The set is sorted, so if a constant starts with the prefix, lower_bound lands on one. For a
    // scope URLType the search begins at "URLType_" and stops at a constant like URLType_File. The
    // underscore keeps a scope from claiming constants of a longer name that merely begins the
    // same way.
    const auto next = constantNames.lower_bound(scope + "_");
    return next == constantNames.end() || next->rfind(scope + "_", 0) != 0;
  };
  figures.scopes.erase(std::remove_if(figures.scopes.begin(), figures.scopes.end(), withoutConstants),
                       figures.scopes.end());
  return figures;
}

// These numbers pin the whole binding surface, so binding a new class, constant or overload means
// updating them together. For example, a new class with a constructor raises classes, constructors
// and types by one each.
TEST(Tessel7ModuleRecords, HoldTheModuleWideFigures) {
  const ModuleFigures figures = CountModule();
  // Joins the collected names for the failure messages, so a wrong count also says which entries
  // are involved.
  const auto names = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) text += name + " ";
    return text;
  };
  EXPECT_EQ(figures.classes, 107);
  EXPECT_EQ(figures.constructors, 53);
  EXPECT_EQ(figures.scopes.size(), 13u) << names(figures.scopes);
  // The class types, twelve types that cross only as plain pointers, and the pointer-to-pointer types
  // of the node and of its fifteen script-side derived classes.
  EXPECT_EQ(figures.types, 107 + 12 + 16);
  // The node's own slot type and its fifteen derived ones make 16, so the cast list includes an
  // entry for the type itself.
  EXPECT_EQ(figures.nodeSlotCasts, 16);
  EXPECT_TRUE(figures.unsorted.empty()) << names(figures.unsorted);
  EXPECT_EQ(figures.attributes, 263);
  EXPECT_EQ(figures.readOnly, 107);
  EXPECT_EQ(figures.functions, 7);
  EXPECT_EQ(figures.constants, 229);
  EXPECT_TRUE(figures.fractional.empty()) << names(figures.fractional);
  EXPECT_EQ(figures.dispatchers.size(), 32u);
  EXPECT_TRUE(figures.unresolved.empty()) << names(figures.unresolved);
}

TEST_F(Tessel7Module, StatesShareOneSetOfTypeRecords) {
  // Taken before the second state opens the module, so the later comparison shows that opening it
  // again did not replace the record.
  SwigTypeInfo* const vectorType = Vector3F::s_pvSwigType;
  ASSERT_NE(vectorType, nullptr);
  EXPECT_EQ(std::u16string(vectorType->name), u"_p_tessel7__Vector3F");
  scripttest::PooledState other;
  luaopen_tessel7(other);
  EXPECT_EQ(Vector3F::s_pvSwigType, vectorType);
  // The static pointer on the C++ side and a lookup by name from the other state must meet at the
  // same record; otherwise objects pushed through one would not be recognized by the other.
  EXPECT_EQ(out_param<bool>::s_pvSwigType, SwigFindTypeInModules(SwigGetModule(other), SwigGetModule(other),
                                                                 u"_p_out_paramTbool_t"));
  const SwigTypeInfo* scriptObjects = SwigFindTypeInModules(SwigGetModule(other), SwigGetModule(other),
                                                            u"_p_std__vectorTostrim__SwigScriptObject_t");
  ASSERT_NE(scriptObjects, nullptr);
  EXPECT_EQ(std::u16string(scriptObjects->classRecord->name), u"vector_SwigScriptObject");
  Vector3F vector(1, 2, 3);
  // Ownership 0, since the vector is a local of this test and the script must not free it.
  ostrim::SwigScriptObject{Vector3F::s_pvSwigType, &vector, 0}.SetGlobal(other, u"v");
  // Two names for one class: swig_type gives the full C++ pointer type, while the metatable holds
  // the short script name that the error messages use.
  EXPECT_EQ(other.Run("assert(swig_type(v) == 'tessel7::Vector3F *' and v.z == 3)\n"
                      "assert(getmetatable(v)['.type'] == 'Vector3F')"),
            "");
}

TEST_F(Tessel7Module, EventsAreConnectedFromScripts) {
  ostrim::event<void (*)(int), 0> event;
  SetEvent(event, "ev");
  // The same function is connected twice, once bare and once with a context. The two count as
  // separate connections.
  EXPECT_EQ(Run("function f(...) seen = table.concat({...}, ',') calling = ev:IsCalling() end\n"
                "ev:connect(f) ev:connect(f, 'ctx')\n"
                "assert(ev.count == 2 and ev:GetConnectedCount() == 2 and ev.calling == false)"),
            "");
  // Handlers run in the order they were connected: the bare one sets seen to "3", then the one
  // with the context sets it to "ctx,3". The context comes ahead of the event's own arguments. The
  // flag calling, false before, reads true from inside a handler.
  event.Fire(3);
  // Disconnecting matches function and context together, so the first call removes only the 'ctx'
  // connection and the second removes the bare one.
  EXPECT_EQ(Run("assert(seen == 'ctx,3' and calling == true)\n"
                "ev:disconnect(f, 'ctx') assert(ev.count == 1) ev:disconnect(f) assert(ev.count == 0)"),
            "");
  EXPECT_EQ(Run("ev:connect()"), "test:1: No matching function for overloaded 'ILuaEvent_connect'");
  EXPECT_EQ(Run("ev:disconnect(f, 1, 2)"), "test:1: No matching function for overloaded 'ILuaEvent_disconnect'");
  EXPECT_EQ(Run("ev.calling = true"), "test:1: Attempt to set immutable variable: calling");
  EXPECT_EQ(Run("ev.count = 1"), "test:1: Attempt to set immutable variable: count");
  // Called with a dot, so the table takes the place of the event: the receiver is checked like an
  // ordinary argument and is number 1 in the message.
  EXPECT_EQ(Run("ev.connect({}, f)"), "test:1: Invalid argument 1 to 'connect' (ILuaEvent expected, got table)");
}

TEST_F(Tessel7Module, OutParametersLiveOnlyDuringTheirCall) {
  ostrim::event<void (*)(out_param<bool>, out_param<float>, out_param<Vector3F>), 0> event;
  SetEvent(event, "ev");
  // The handler covers the ways to write: value accepts 1 for a bool, set stores a float, and
  // size:get() hands out the variable itself, so writing x reaches the caller. The error text has
  // no "test:1:" because pcall calls set directly, and a C caller has no line to report. The last
  // line lets four handles escape the call on purpose.
  ASSERT_EQ(Run("ev:connect(function(handled, opacity, size)\n"
                "  assert(handled.value == false and handled:get() == false)\n"
                "  handled.value = 1\n"
                "  opacity:set(opacity:get() + 0.25)\n"
                "  size:get().x = 5\n"
                "  local ok, message = pcall(size.set, size, nil)\n"
                "  assert(not ok and message == \"Invalid argument 2 to 'set' (Vector3F expected, got nil)\", message)\n"
                "  keptHandled, keptOpacity, keptSize, keptVector = handled, opacity, size, size.value\n"
                "end)"),
            "");
  bool handled = false;
  float opacity = 0.5f;
  Vector3F size(1, 2, 3);
  // Each out_param carries the address of a local. 0.5 and 0.25 are exact in binary, so the sum
  // 0.75 can be compared without a tolerance.
  event.Fire(out_param<bool>(&handled), out_param<float>(&opacity), out_param<Vector3F>(&size));
  EXPECT_TRUE(handled);
  EXPECT_EQ(opacity, 0.75f);
  EXPECT_EQ(size.x, 5.0f);
  EXPECT_EQ(size.y, 2.0f);
  // After Fire returns, the handles that escaped are refused in both reads and writes. This
  // includes keptVector, which never was an out-parameter itself but came from one.
  const std::pair<const char*, const char*> gone[] = {
      {"keptHandled.value = false",
       "test:1: Invalid argument 1 to 'value' (out_param_bool expected, got an out_param_bool that was deleted)"},
      {"return keptHandled:get()",
       "test:1: Invalid argument 1 to 'get' (out_param_bool expected, got an out_param_bool that was deleted)"},
      {"keptSize:set(Vector3F(0, 0, 0))",
       "test:1: Invalid argument 1 to 'set' (out_paramVector3F expected, got an out_paramVector3F that was deleted)"},
      {"return keptOpacity.value",
       "test:1: Invalid argument 1 to 'value' (out_paramfloat expected, got an out_paramfloat that was deleted)"},
      {"keptVector.y = 9", "test:1: Invalid argument 1 to 'y' (Vector3F expected, got a Vector3F that was deleted)"},
      {"return keptVector.x", "test:1: Invalid argument 1 to 'x' (Vector3F expected, got a Vector3F that was deleted)"},
  };
  for (const auto& [code, error] : gone) EXPECT_EQ(Run(code), error);
  // The refused writes above must not have reached the locals: handled would be false and size.y
  // would be 9 or 0.
  EXPECT_TRUE(handled);
  EXPECT_EQ(opacity, 0.75f);
  EXPECT_EQ(size.y, 2.0f);
  // Collecting handles whose objects are already gone must not raise an error either.
  EXPECT_EQ(Run("keptHandled, keptOpacity, keptSize, keptVector = nil collectgarbage()"), "");
}

// A list holds what it is given past the call (a node's children, kept by a script): an
// out-parameter given to it, or a value the out-parameter handed out, is an item that reads nil once
// the call has returned, never a pointer into the firing code's stack.
TEST_F(Tessel7Module, AnOutParameterKeptInAListReadsNilOnceItsCallHasReturned) {
  ostrim::event<void (*)(out_param<bool>, out_param<Vector3F>, out_param<IListItem*>), 0> event;
  SetEvent(event, "ev");
  std::vector<ostrim::SwigScriptObject> list;
  SetGlobal("list", &list, u"_p_std__vectorTostrim__SwigScriptObject_t");
  // Four items go in: two out-parameters, the vector that one handed out, and the address of an
  // item pointer. The last line writes through the list, which shows that the stored items still
  // lead to the caller's variables at that moment.
  ASSERT_EQ(Run("ev:connect(function(handled, size, item)\n"
                "  list:push_back(handled) list:push_back(size) list:push_back(size.value) list:push_back(item.value)\n"
                "  list[0].value = true list[2].x = 4\n"
                "end)"),
            "");
  bool handled = false;
  Vector3F size(1, 2, 3);
  IListItem* item = nullptr;
  event.Fire(out_param<bool>(&handled), out_param<Vector3F>(&size), out_param<IListItem*>(&item));
  EXPECT_TRUE(handled) << "the items reach the variables while the call runs";
  EXPECT_EQ(size.x, 4.0f);
  // The items are not removed when the call ends. The list keeps its length, and only reading an
  // item gives nil.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Run("for i = 0, list:size() - 1 do assert(list[i] == nil, i) end\n"
                "assert(list:front() == nil and list:back() == nil)"),
            "");
  // Cleared first, so the check after the script's assignment would show a write that still went
  // through the old item.
  handled = false;
  EXPECT_EQ(Run("list[0] = list[1]"), "");
  EXPECT_FALSE(handled);
}

// A layout's query hook asked through the module's classes: the handler answers through the
// vector the out-parameter hands out, which is gone with the call.
TEST_F(Tessel7Module, ListHooksAreAnsweredThroughTheOutParameters) {
  ostrim::PointHook hook;
  SetEvent(hook, "hook");
  // The answer starts at x = 10, and the handler first changes its own first.x from 1 to 7, so
  // kept.x becomes 10 + 7 = 17. Setting handled marks the question as answered.
  ASSERT_EQ(Run("hook:connect(function(index, first, second, answer, handled)\n"
                "  assert(index == 4 and first.x == 1 and second.z == 2)\n"
                "  first.x = 7\n"
                "  kept = answer.value kept.x = kept.x + first.x handled.value = true\n"
                "end)"),
            "");
  const Vector3F first(1, 0, 0);
  const Vector3F answer =
      ostrim::AskHook<Vector3F>(hook, Vector3F(10, 0, 0), Vector3F(), 4u, first, Vector3F(0, 0, 2));
  EXPECT_EQ(answer.x, 17.0f);
  EXPECT_EQ(first.x, 1.0f);  // the handler wrote its own copy
  EXPECT_EQ(Run("kept.x = 0"), "test:1: Invalid argument 1 to 'x' (Vector3F expected, got a Vector3F that was deleted)");
}

TEST_F(Tessel7Module, ItemOutParametersStoreItemsAndHandOutTheVariablesAddress) {
  ostrim::event<void (*)(out_param<IListItem*>)> hook;
  SetEvent(hook, "hook");
  alignas(IListItem*) unsigned char storage[16] = {};
  auto* const item = reinterpret_cast<IListItem*>(storage);  // never dereferenced: items cross as pointers
  // Pushed with own set to 1, so the script object starts as the owner and the later check can see
  // ownership leave it.
  SwigObject* const scriptItem = SetGlobal("item", item, u"_p_tessel7__IListItem", 1);
  // For a pointer type, value is the address of the variable (IListItem **) and not the item in
  // it. The global mode is nil on the first run, which takes the branch that stores the item; the
  // second run sets it to 'nil' and clears the variable.
  ASSERT_EQ(Run("hook:connect(function(out)\n"
                "  address = out.value\n"
                "  assert(swig_type(address) == 'tessel7::IListItem **' and swig_type(out) ==\n"
                "      'out_param<tessel7::IListItem * > *')\n"
                "  local ok, message = pcall(out.set, out, Vector3F())\n"
                "  assert(message == 'Error in out_paramIListItemp_set, expected a tessel7::IListItem * at argument '\n"
                "      .. 'number 2 (got Vector3F)\\n', message)\n"
                "  if mode == 'nil' then out:set(nil) else out:set(item) end\n"
                "  kept = out\n"
                "end)"),
            "");
  IListItem* answer = nullptr;
  hook.Fire(out_param<IListItem*>(&answer));
  EXPECT_EQ(answer, item);
  // Storing the item through set turned the flag from 1 to 0. If the script still owned it,
  // collecting the global would free something the firing code now holds.
  EXPECT_EQ(scriptItem->own, 0) << "the firing code owns what it was handed";
  EXPECT_EQ(Run("mode = 'nil'"), "");
  // The variable still holds the item from the first run, so ending up null proves that set(nil)
  // wrote to it and was not ignored.
  hook.Fire(out_param<IListItem*>(&answer));
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(Run("kept:set(item)"),
            "test:1: Invalid argument 1 to 'set' (out_paramIListItemp expected, got an out_paramIListItemp that was deleted)");
  // The address that the handler saved in a global outlives the call as a script value, but it no
  // longer passes for a pointer to an item pointer.
  EXPECT_EQ(Run("assert(swig_type(address) ~= 'tessel7::IListItem **')"), "");
  EXPECT_EQ(answer, nullptr);
}

// A collection of three entries.
struct TestCollection : ICollectionNotify {
  // Scripts hold the object as an ICollectionNotify, so c:GetCount() arrives here by virtual call.
  int GetCount() const override { return 3; }
};

TEST_F(Tessel7Module, CollectionsHandOutTheirEvents) {
  TestCollection collection;
  // SetGlobal takes a void pointer, so no conversion to the base is made. This relies on the
  // single base sitting at the start of TestCollection.
  SetGlobal("c", &collection, u"_p_ICollectionNotify");
  // Lua makes a fresh local name for each turn of the loop, so each handler reports its own event.
  // Asking twice for the same event must give equal handles, and different events unequal ones.
  ASSERT_EQ(Run("assert(c:GetCount() == 3 and ICollectionNotify == nil)\n"
                "local names = {'ItemsAdded', 'ItemsRemoved', 'ItemsReplaced', 'ItemsMoved', 'CollectionReset'}\n"
                "for _, name in ipairs(names) do\n"
                "  assert(swig_type(c[name]) == 'ostrim::detail::ILuaEvent *' and c[name] == c[name], name)\n"
                "  c[name]:connect(function(...) seen = name .. ':' .. table.concat({...}, ',') end)\n"
                "end\n"
                "assert(c.ItemsAdded ~= c.ItemsRemoved)"),
            "");
  // The lambdas hold the collection by reference and run only in the loop below, after the
  // handlers are connected. CollectionReset passes no arguments, so nothing follows its colon.
  const std::pair<std::function<void()>, const char*> fired[] = {
      {[&] { collection.ItemsAdded.Fire(1, 2); }, "ItemsAdded:1,2"},
      {[&] { collection.ItemsRemoved.Fire(0, 1); }, "ItemsRemoved:0,1"},
      {[&] { collection.ItemsReplaced.Fire(2, 1); }, "ItemsReplaced:2,1"},
      {[&] { collection.ItemsMoved.Fire(0, 2, 1); }, "ItemsMoved:0,2,1"},
      {[&] { collection.CollectionReset.Fire(); }, "CollectionReset:"},
  };
  for (const auto& [fire, expected] : fired) {
    fire();
    EXPECT_EQ(Run(std::string("assert(seen == '") + expected + "', seen)"), "") << expected;
  }
  // The handlers stay connected after firing, one on each event.
  EXPECT_EQ(collection.ItemsMoved.GetConnectedCount(), 1);
  EXPECT_EQ(Run("c.ItemsAdded = c.ItemsRemoved"), "test:1: Attempt to set immutable variable: ItemsAdded");
  EXPECT_EQ(Run("c.GetCount(Vector3F())"), "test:1: Invalid argument 1 to 'GetCount' (ICollectionNotify expected, got Vector3F)");
}

TEST_F(Tessel7Module, VectorsAreMadeReadAndWritten) {
  // The vector (1, 2, 2) gives 1 + 4 + 4 = 9 for LengthSquared and 3 for Length, both exact.
  // Normalize returns a new vector and leaves f alone; its length is compared with a tolerance
  // because thirds are not exact in floating point.
  EXPECT_EQ(Run("local v = Vector3(1.5, 2, 3)\n"
                "assert(v.x == 1.5 and v:GetY() == 2 and v.z == 3 and swig_type(v) == 'tessel7::Vector3 *')\n"
                "v.y = -0.5 v:SetZ(7) assert(v.y == -0.5 and v.z == 7)\n"
                "local z = Vector3() assert(z.x == 0 and z.y == 0 and z.z == 0)\n"
                "local f = Vector3F(1, 2, 2)\n"
                "assert(f:Length() == 3 and f:LengthSquared() == 9)\n"
                "local n = f:Normalize()\n"
                "assert(n ~= f and f.x == 1 and math.abs(n:Length() - 1) < 0.001)\n"
                "f.x = 2.5 assert(f.x == 2.5)"),
            "");
  // Vectors are made with no arguments or with all three; a partial list matches no overload.
  EXPECT_EQ(Run("Vector3(1, 2)"), "test:1: No matching function for overloaded 'new_Vector3'");
  EXPECT_EQ(Run("Vector3F(1)"), "test:1: No matching function for overloaded 'new_Vector3F'");
}

TEST_F(Tessel7Module, AddressesAndTheirParameters) {
  // Backslashes are escaped twice, once for C++ and once for Lua, so four in this source make one
  // in the path. Parameters are written out in key order, which turns b=2&a=1 into a=1&b=2. The
  // map from u.Parameters is the URL's own and not a copy: what is added through p shows up when
  // asked through u, and adding 'a' again replaces its value.
  EXPECT_EQ(Run("assert(URL('\\\\windows\\\\a.txt'):GetURLType() == URLType_File)\n"
                "assert(URL('anything', URLType_Http):GetURLType() == URLType_Http)\n"
                "local u = URL('http://host/x/y.htm?b=2&a=1')\n"
                "assert(u:ToString() == 'http://host/x/y.htm?a=1&b=2', u:ToString())\n"
                "assert(u:ToString(URLParts_Parameters) == 'http://host/x/y.htm')\n"
                "local p = u.Parameters\n"
                "p:AddParameter('a', '3') assert(u:GetParametersForSWIG():GetParameter('a') == '3')\n"
                "local w = WebURL('http://user:pw@host:81/dir/page')\n"
                "assert(w:GetServer() == 'host' and w:GetPort() == 81 and w:GetUsername() == 'user')\n"
                "assert(w:GetURLType() == URLType_Http, 'URL members on a web address')\n"
                "assert(WebURL():GetPort() == 0)\n"
                "assert(URL_GetRelationship(URL('\\\\a\\\\b'), URL('\\\\a\\\\c')) == URLRelationships_Peer)\n"
                "local absolute = URL_MakeAbsolute(URL('\\\\dir\\\\file.xml'), URL('other.png'))\n"
                "assert(swig_type(absolute) == 'ostrim::URL *')\n"
                "assert(URL_GetCurrentModuleUrl() == URL_GetCurrentModuleUrl(), 'one URL, lent')"),
            "");
  // The parameter map keeps its address alive.
  EXPECT_EQ(Run("params = URL('x.htm?k=v').Parameters collectgarbage() collectgarbage()\n"
                "assert(params:GetParameter('k') == 'v' and params:ToString() == '?k=v')"),
            "");
  // This text comes from the engine's own check of the absolute argument and carries no script
  // position, unlike the argument errors that follow.
  EXPECT_EQ(Run("URL_MakeAbsolute(URL('relative\\\\a'), URL('b'))"),
            "URL::MakeAbsolute was passed a relative URL as the 'absolute' parameter.");
  EXPECT_EQ(Run("URL_MakeAbsolute(nil, URL('b'))"), "test:1: Invalid argument 1 to 'URL_MakeAbsolute' (URL expected, got nil)");
  EXPECT_EQ(Run("URL('a'):ToString(1, 2)"), "test:1: No matching function for overloaded 'URL_ToString'");
  EXPECT_EQ(Run("URL()"), "test:1: No matching function for overloaded 'new_URL'");
}

TEST_F(Tessel7Module, StopwatchesAndTicks) {
  // Made before the script creates the stopwatch, so the times below depend only on Advance. The
  // clock counts milliseconds, the stopwatch seconds.
  t7test::ScopedVirtualClock virtualClock(1000);
  EXPECT_EQ(Run("t = ElapsedTimer() assert(t:IsStopped())\n"
                "t:Start() assert(not t:IsStopped())"),
            "");
  virtualClock.Advance(500);
  // 500 ms read as 0.5. Once the watch is stopped, Advance moves it by hand, a tenth of a second
  // per call, giving 0.7 within rounding. Reset both clears the time and sets the watch running
  // again.
  EXPECT_EQ(Run("assert(t:GetTime() == 0.5, t:GetTime()) t:Stop() t:Advance() t:Advance()\n"
                "assert(math.abs(t:GetTime() - 0.7) < 0.0001, t:GetTime())\n"
                "t:Reset() assert(not t:IsStopped() and t:GetTime() == 0)"),
            "");
  // Ticks reach scripts as strings, hence the quotes: 1000 at the start plus 500 makes '1500'.
  EXPECT_EQ(Run("tick = SystemTick() assert(tick:GetDiff() == '0' and SystemTick_GetTick() == '1500')"), "");
  virtualClock.Advance(20);
  // The comparison is strict, so a difference of 20 exceeds 19 but not 20. GetDiffAndTakeDown
  // returns the difference and moves the starting point to now, which is why the next GetDiff is
  // '0'.
  EXPECT_EQ(Run("assert(tick:DiffGreaterThan(19) and not tick:DiffGreaterThan(20))\n"
                "assert(tick:GetDiffAndTakeDown() == '20' and tick:GetDiff() == '0')"),
            "");
  EXPECT_EQ(Run("t.IsStopped(SystemTick())"), "test:1: Invalid argument 1 to 'IsStopped' (ElapsedTimer expected, got SystemTick)");
}

TEST_F(Tessel7Module, TimersElapseIntoScripts) {
  t7test::ScopedVirtualClock virtualClock;
  CThreadDispatcher ui;
  // The timer's event is delivered through the dispatcher of the UI thread, so one has to be
  // registered before the script makes a timer.
  CThreadDispatcher::RegisterDispatcher(ThreadID_UI, &ui);
  ASSERT_EQ(Run("t = timer(0.5, 'ctx') t.OnElapsed:connect(function(c) got = c end)\n"
                "assert(t.interval == 0.5 and t:GetContext() == 'ctx' and swig_type(t) == 'ostrim::timer *')"),
            "");
  // 500 ms matches the interval of 0.5 seconds. Pumping alone is not the end of it: the handler's
  // result is checked only after RunOperations has run the queued work on this thread.
  t7test::AdvanceWhilePumping(virtualClock, 500);
  ui.RunOperations();
  EXPECT_EQ(Run("assert(got == 'ctx') t.context = 'other' t:SetInterval(1) assert(t:GetInterval() == 1)"), "");
  EXPECT_EQ(Run("timer()"), "test:1: No matching function for overloaded 'new_timer'");
  EXPECT_EQ(Run("t.OnElapsed = nil"), "test:1: Attempt to set immutable variable: OnElapsed");
  // The timer is stopped and dropped while the dispatcher is still registered.
  EXPECT_EQ(Run("t:Stop() t = nil collectgarbage()"), "");
  // The dispatcher is a local, so its registration has to end before it goes out of scope.
  CThreadDispatcher::UnregisterDispatcher(ThreadID_UI, &ui);
}

TEST_F(Tessel7Module, TheScrollLibraryWrapperIsLent) {
  // Two calls must give equal handles, because Instance hands out one shared object and does not
  // make a new one.
  EXPECT_EQ(Run("local wrap = QuenroScrollWrap_Instance()\n"
                "assert(swig_type(wrap) == 'QuenroScrollWrap *' and wrap == QuenroScrollWrap_Instance())\n"
                "assert(wrap:IsApplyQuenroScroll() == false)"),
            "");
}

}  // namespace
