// Tests of the events of item generators, through stand-in generators over int, string and
// script-value entries: the header switch and the group function, both answered by the last
// handler's return value read by truth, the item and header factories that scripts answer, the
// record-size hooks, and what the item notifications hand to scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ListScriptTest.h"
#include "tessel7/lists/ICollectionNotify.h"
#include "tessel7/lists/ListEvents.h"

namespace {

using listtest::StandInItem;
using ostrim::AskHook;
using ostrim::LuaObjectRef;
using Item = StandInItem;

// Stands in for an item generator over entries of type T: its item events.
template <class T>
class TestItemGenerator : public ICollectionNotify {
 public:
  using Events = ostrim::GeneratorEvents<T, Item>;
  // ICollectionNotify demands a count, but the events are fired by hand here, so there are no
  // entries to count.
  int GetCount() const override { return 0; }

  ostrim::RangeEvent SelectedIndexChanged;
  // For int entries this event hands over a pointer to the entry, so it is fired with &five below;
  // the sequential one takes the entry itself. Scripts see the plain value either way.
  typename Events::Created ItemCreated;
  ostrim::ItemEvent<Item> ItemDestroyed;
  ostrim::ItemEvent<Item> HeadItemCreated;
  ostrim::ItemEvent<Item> HeadItemDestroyed;
  ostrim::ItemEvent<Item> TailItemCreated;
  ostrim::ItemEvent<Item> TailItemDestroyed;
  typename Events::DumpData ItemDumpData;
};

// Stands in for a sequential generator over entries of type T: its events, and the steps that ask
// its hooks as the generator's default steps do.
template <class T>
class TestSequentialGenerator : public ICollectionNotify {
 public:
  using Events = ostrim::GeneratorEvents<T, Item>;
  int GetCount() const override { return 0; }

  // The first nullptr is the value the handlers start from, the second the answer when none of
  // them sets the flag. Both are null here, so a factory that declines and one that claims the
  // entry without giving an item look the same to the caller.
  Item* InternalCreateNode(const T& entry) { return AskHook<Item*>(ExtendInternalCreateNode, nullptr, nullptr, entry); }
  Item* InternalCreateHeader(const T& entry) {
    return AskHook<Item*>(ExtendInternalCreateHeader, nullptr, nullptr, entry);
  }
  // Vector3F() and item play different parts: handlers write into the zero vector, and item comes
  // back when no flag is set. A handler that sets the flag without giving a size therefore yields
  // 0 0 0, not the item's size.
  Vector3F InternalGetItemSize(const Vector3F& viewport, const Vector3F& item, const Vector3F& header, int index) {
    return AskHook<Vector3F>(ExtendInternalGetItemSize, Vector3F(), item, viewport, item, header, index);
  }
  Vector3F InternalGetHeaderSize(const Vector3F& viewport, const Vector3F& item, const Vector3F& header, int index) {
    return AskHook<Vector3F>(ExtendInternalGetHeaderSize, Vector3F(), header, viewport, item, header, index);
  }
  // There is no handled flag here: the last handler's return value is the answer, and without a
  // handler it is false.
  bool Group(const T& entry, const T& previous) { return ostrim::AskBool(ScriptGroupFunction, entry, previous); }

  typename Events::SequentialCreated ItemCreated;
  ostrim::ItemEvent<Item> ItemDestroyed;
  typename Events::SequentialCreated HeaderCreated;
  ostrim::ItemEvent<Item> HeaderDestroyed;
  typename Events::DumpData ItemDumpData;
  typename Events::GroupFunction ScriptGroupFunction;
  ostrim::CanCreateHeadersHook ExtendCanCreateHeaders;
  typename Events::CreateHook ExtendInternalCreateHeader;
  typename Events::CreateHook ExtendInternalCreateNode;
  ostrim::SizeHook ExtendInternalGetHeaderSize;
  ostrim::SizeHook ExtendInternalGetItemSize;
};

// %g drops trailing zeros, so 43.0f reads 43 and the rows can state sizes as short strings. Three
// numbers of at most 13 characters, two spaces and the terminator take 42 of the 64 bytes.
std::string Text(const Vector3F& v) {
  char text[64];
  snprintf(text, sizeof text, "%g %g %g", v.x, v.y, v.z);
  return text;
}

using GeneratorEvents = listtest::ListScriptTest;

// Each row connects its bodies in order to a fresh generator and states what the last of them
// decides. An earlier true does not survive a later false, a later handler that returns nothing,
// or one that fails.
TEST_F(GeneratorEvents, HeadersFollowTheLastHandlersAnswerReadByTruth) {
  const struct {
    std::vector<const char*> bodies;
    bool headers;
  } cases[] = {
      {{}, false},
      {{"return true"}, true},
      {{""}, false},
      {{"return nil"}, false},
      {{"return 0"}, true},  // only nil and false are false
      {{"return 'no'"}, true},
      {{"note(select('#', ...)) return true"}, true},
      {{"error('headers failed')"}, false},
      {{"return true", "return false"}, false},
      {{"return false", "return 1"}, true},
      {{"return true", ""}, false},
      {{"return true", "error('second failed')"}, false},
  };
  for (const auto& c : cases) {
    TestSequentialGenerator<int> generator;
    std::string label;
    for (const char* body : c.bodies) {
      // The handler is variadic so that select('#', ...) in one row can count what the hook really
      // passes; named parameters would hide extra arguments.
      Connect(generator.ExtendCanCreateHeaders, std::string("function(...) ") + body + " end");
      label += std::string(body) + "; ";
    }
    EXPECT_EQ(ostrim::AskCanCreateHeaders(generator.ExtendCanCreateHeaders), c.headers) << label;
  }
  EXPECT_EQ(Log(), "0");  // handlers are handed no arguments
  EXPECT_TRUE(trace.Contains("second failed"));
  // Handlers that fail or return a value must leave nothing on the Lua stack, or it would grow
  // with each question asked.
  EXPECT_EQ(lua_gettop(L), 0);
}

// The item counts only if handled is true when the call ends; writes before an error stand, and
// those after it do not happen. So set, flag, error gives &made, while set, error, flag gives
// null.
TEST_F(GeneratorEvents, FactoryHooksHandBackTheItemAScriptMade) {
  Item made{9};
  SetGlobal("made", made);
  ASSERT_EQ(Run("entry = {name = 'five'}"), "");
  const LuaObjectRef entry = L.Global("entry");
  const struct {
    const char* body;
    Item* item;
  } cases[] = {
      {nullptr, nullptr},
      {"item:set(made) handled.value = true", &made},
      {"item.value = made", nullptr},
      {"handled.value = true", nullptr},
      {"handled.value = true item:set(42)", nullptr},
      {"item:set(made) item:set(nil) handled:set(true)", nullptr},
      {"item:set(made) handled.value = true error('factory failed')", &made},
      {"item:set(made) error('factory failed') handled.value = true", nullptr},
  };
  for (const auto& c : cases) {
    // Both factories run the same body, int entries through the node hook and script values
    // through the header hook.
    TestSequentialGenerator<int> numbers;
    TestSequentialGenerator<LuaObjectRef> values;
    if (c.body) {
      Connect(numbers.ExtendInternalCreateNode,
              std::string("function(entry, item, handled) note(entry) ") + c.body + " end");
      Connect(values.ExtendInternalCreateHeader,
              std::string("function(entry, item, handled) note(entry.name) ") + c.body + " end");
    }
    const std::string label = c.body ? c.body : "not connected";
    EXPECT_EQ(numbers.InternalCreateNode(5), c.item) << label;
    EXPECT_EQ(values.InternalCreateHeader(entry), c.item) << label;
    EXPECT_EQ(Log(), c.body ? "5 five" : "") << label;
  }
  // This comes from item:set(42), where the number is argument 2 after the object itself. The item
  // stays null, and the flag set before it still counts.
  EXPECT_TRUE(trace.Contains("Invalid argument 2"));
}

TEST_F(GeneratorEvents, SizeHooksAnswerARecordSizeOrKeepTheOneGiven) {
  // The heights 480, 40 and 20 and the index 3 all differ, so arguments handed over in the wrong
  // order would change the logged 480,40,20,3. The first handled answer, 320 43 0, is viewport.x
  // and item.y + index, 40 + 3.
  const Vector3F viewport(320, 480, 0);
  const Vector3F itemSize(320, 40, 0);
  const Vector3F headerSize(320, 20, 0);
  const struct {
    const char* body;
    bool handled;
    const char* answer;
  } cases[] = {
      {nullptr, false, ""},
      {"size:set(Vector3F(viewport.x, item.y + index, 0)) handled.value = true", true, "320 43 0"},
      {"size.value.y = 12 handled:set(true)", true, "0 12 0"},
      {"handled.value = true", true, "0 0 0"},
      {"size:set(Vector3F(1, 2, 3)) return true", false, ""},
      {"size:set(Vector3F(1, 2, 3)) error('size failed')", false, ""},
  };
  // size.value.y = 12 writes into the vector the hook holds and leaves the other two at their zero
  // start. A returned true is not the flag, and a size set without the flag is dropped.
  for (const auto& c : cases) {
    TestSequentialGenerator<int> generator;
    if (c.body) {
      const std::string handler = std::string("function(viewport, item, header, index, size, handled) ") +
                                  "note(viewport.y, item.y, header.y, index) " + c.body + " end";
      Connect(generator.ExtendInternalGetItemSize, handler);
      Connect(generator.ExtendInternalGetHeaderSize, handler);
    }
    const std::string label = c.body ? c.body : "not connected";
    // One handler serves both hooks, so a handled row gives the same text twice, while an
    // unhandled one must give 320 40 0 here and 320 20 0 for the header.
    EXPECT_EQ(Text(generator.InternalGetItemSize(viewport, itemSize, headerSize, 3)),
              c.handled ? c.answer : Text(itemSize))
        << label;
    EXPECT_EQ(Text(generator.InternalGetHeaderSize(viewport, itemSize, headerSize, 3)),
              c.handled ? c.answer : Text(headerSize))
        << label;
    EXPECT_EQ(Log(), c.body ? "480,40,20,3 480,40,20,3" : "") << label;
  }
}

// a is the entry and b the one before it, so Group(seven, three) answers a.n > b.n with 7 > 3,
// true, and b.n > a.n with false. The two mirrored rows would catch swapped arguments.
TEST_F(GeneratorEvents, TheGroupFunctionAnswersByTruthWithTheEntriesInTheirOrder) {
  ASSERT_EQ(Run("seven = {n = 7} three = {n = 3}"), "");
  const LuaObjectRef seven = L.Global("seven");
  const LuaObjectRef three = L.Global("three");
  const struct {
    std::vector<const char*> bodies;
    bool boundary;
  } cases[] = {
      {{}, false},
      {{"return a.n > b.n"}, true},
      {{"return b.n > a.n"}, false},
      {{"return 0"}, true},  // a number is true, 0 too
      {{"return nil"}, false},
      {{""}, false},
      {{"return a"}, true},
      {{"error('group failed')"}, false},
      {{"return true", "return false"}, false},
      {{"return false", "return true"}, true},
      {{"return true", "error('second failed')"}, false},
  };
  for (const auto& c : cases) {
    TestSequentialGenerator<LuaObjectRef> values;
    TestSequentialGenerator<int> numbers;
    for (const char* body : c.bodies) {
      Connect(values.ScriptGroupFunction, std::string("function(a, b) ") + body + " end");
      // The ints are wrapped in tables with a field n, so that one body text serves both entry
      // types.
      Connect(numbers.ScriptGroupFunction, std::string("function(x, y) local a, b = {n = x}, {n = y} ") + body + " end");
    }
    const std::string label = c.bodies.empty() ? "not connected" : c.bodies.back();
    EXPECT_EQ(values.Group(seven, three), c.boundary) << label;
    EXPECT_EQ(numbers.Group(7, 3), c.boundary) << label;
  }
  EXPECT_TRUE(trace.Contains("group failed"));
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(GeneratorEvents, ItemNotificationsHandScriptsTheEntryAndTheItem) {
  // One handler for all entry types: a table shows its name, anything else its tostring form, so a
  // missing entry shows as 0 or nil.
  const std::string handler =
      "function(entry, item) note(type(entry) == 'table' and entry.name or tostring(entry), item.id) end";
  Item item{9};
  const int five = 5;
  TestItemGenerator<int> numbers;
  // Connected first, so that its error comes before the noting handler, which must still run.
  Connect(numbers.ItemCreated, "function(entry, item) error('created failed') end");
  Connect(numbers.ItemCreated, handler);
  Connect(numbers.ItemDumpData, handler);
  Connect(numbers.TailItemCreated, "function(item) note(item.id) end");
  numbers.ItemCreated.Fire(&five, &item);
  // A null entry pointer reaches the script as 0 for int entries; for script-value entries the
  // same call below gives nil.
  numbers.ItemDumpData.Fire(nullptr, &item);
  numbers.TailItemCreated.Fire(&item);
  EXPECT_EQ(Log(), "5,9 0,9 9");
  EXPECT_TRUE(trace.Contains("created failed"));

  TestItemGenerator<Bstrlib::BString> strings;
  Connect(strings.ItemCreated, handler);
  // The string's UTF-16 text arrives in the script as UTF-8, where U+00E9 becomes the bytes C3 A9.
  strings.ItemCreated.Fire(Bstrlib::BString(u"\u00E9t\u00E9"), &item);
  EXPECT_EQ(Log(), "\xC3\xA9t\xC3\xA9,9");

  ASSERT_EQ(Run("entry = {name = 'five'}"), "");
  const LuaObjectRef entry = L.Global("entry");
  TestSequentialGenerator<LuaObjectRef> values;
  Connect(values.HeaderCreated, handler);
  Connect(values.ItemDumpData, handler);
  Connect(values.HeaderDestroyed, "function(item) note(item.id) end");
  values.HeaderCreated.Fire(entry, &item);
  values.ItemDumpData.Fire(&entry, &item);
  values.ItemDumpData.Fire(nullptr, &item);
  values.HeaderDestroyed.Fire(&item);
  EXPECT_EQ(Log(), "five,9 five,9 nil,9 9");

  TestSequentialGenerator<int> sequential;
  Connect(sequential.ItemCreated, handler);
  sequential.ItemCreated.Fire(five, &item);
  EXPECT_EQ(Log(), "5,9");
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
