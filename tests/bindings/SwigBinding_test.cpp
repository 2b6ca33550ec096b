// Tests of the wrappers that binding rows make: every script-type word in both directions, overload
// choice, the error texts, ownership of what crosses (owned, borrowed, taken, dependent, counted),
// equality of one object pushed under several types, and a second module sharing the engine's type
// records in one state; the module's reference names every word as the rows declare it. The bound
// classes and their module are made here for the tests.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/PooledState.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/bindings/SwigModuleTable.h"
#include "tessel7/bindings/SwigReference.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/script/event.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using ostrim::fixed;
using ostrim::LuaObjectRef;

// Counts every Shape destroyed, temporaries and the Shape inside a Square, Circle or Words
// included. Tests set it back to 0 just before the part they measure.
int g_shapesDeleted = 0;

// The virtual destructor and the array give this base a size, so whatever base follows it in a
// derived class starts at a higher address.
struct Extra {
  virtual ~Extra() = default;
  int padding[3] = {};
};

struct Shape {
  Shape() = default;
  explicit Shape(int id) : id(id) {}
  Shape(const Shape& other) : id(other.id) {}
  virtual ~Shape() { ++g_shapesDeleted; }
  int GetId() const { return id; }
  int id = 0;
};

// Converting a Square pointer to Shape has to move the address. A wrapper that merely relabelled
// the pointer would read Extra's bytes as the id.
struct Square : Extra, Shape {  // Shape is not at offset 0
  explicit Square(int id) : Shape(id) {}
};

// Here both pointers have the same address, so one object can be pushed as either type and still
// compare equal.
struct Circle : Shape {};  // Shape at offset 0

// The count comes from RefCountBase. The static tally shows whether and when the last release
// really deleted the object.
struct Counted : ostrim::RefCountBase {
  static inline int deleted = 0;
  ~Counted() override { ++deleted; }
};

enum class Mode { Off = 0, On = 1 };
using IntEvent = ostrim::event<void (*)(int), 0>;

// The probe of every word. Each method returns what it received, as its word pushes it.
struct Words {
  Words() = default;
  explicit Words(int seed) : seed(seed) {}

  int Integer(int value) { return value; }
  unsigned Unsigned(unsigned value) { return value; }
  Mode Enumeration(Mode mode) { return mode; }
  fixed Fixed(fixed value) { return value; }
  // The C++ type is a plain int, so only the row's words tell the wrapper to scale it: 2.5 arrives
  // as 163840 and goes back as 2.5.
  int Raw(int raw) { return raw; }  // bound with Arg<2, word::Fixed> and Ret<word::Fixed>
  float Float(float value) { return value; }
  bool Boolean(bool value) { return value; }
  BString String(const BString& text) { return text; }
  // Reads up to the terminator, so the text must be a terminated string and not null.
  int Length(const char16_t* text) { return static_cast<int>(std::u16string(text).size()); }
  // The length is passed explicitly, since a count up to the first zero would stop after "a".
  BString WithNul() { return BString(u"a\0b", 3); }
  LuaObjectRef Value(LuaObjectRef value) { return value; }

  // A pointer parameter lets nil through as null, so the body has to test for it. The reference
  // and value forms below get no null, as their wrappers refuse nil.
  int IdOrMinus(Shape* shape) { return shape ? shape->id : -1; }
  int IdOf(const Shape& shape) { return shape.id; }
  int IdByValue(Shape shape) { return shape.id; }
  // Borrow, Copy, Make, Part and Share all hand out a Shape or a Counted, but differ in who
  // deletes it. Pointers and references don't show that, so the rows for Make, Part and Share
  // carry a Ret word, while Borrow and Copy follow from their return types.
  Shape* Borrow() { return &kept; }
  Shape Copy() { return kept; }
  Shape* Make(int id) { return new Shape(id); }
  Shape& Part() { return kept; }
  Counted* Share() { return &*counted; }
  // The vector becomes the owner, and deletes the shape along with this object. The script's
  // handle must have given up ownership by then, or the shape would be deleted twice.
  void Take(Shape* shape) { taken.emplace_back(shape); }
  // Adds in fixed point and drops the fraction at the end: 1 + 2 + 3 is 393216 raw, and shifted
  // right by 16 that is 6.
  int Sum(const Vector3& v) { return (v.x + v.y + v.z).raw() >> 16; }
  IntEvent& Changed() { return changed; }
  void Fail() { throw std::runtime_error("the engine refused"); }

  int seed = 0;
  Shape kept{7};
  // The unique_ptr deletes without looking at the reference count, so a test that lets scripts
  // share this object has to keep the two ways of owning apart.
  std::unique_ptr<Counted> counted = std::make_unique<Counted>();
  std::vector<std::unique_ptr<Shape>> taken;
  IntEvent changed;
};

// Pick: one argument after the object, told apart by kind, and a form with two.
const char16_t* PickNumber(Words&, int) { return u"number"; }
// A free function whose first parameter is the object can be bound as a method. The script's own
// first argument is then argument 2.
const char16_t* PickShape(Words&, Shape&) { return u"shape"; }
const char16_t* PickCallback(Words&, LuaObjectRef) { return u"callback"; }
const char16_t* PickTwo(Words&, int, int) { return u"two"; }

// A native body referenced by a row: returns how many values it was given.
int CountArguments(lua_State* L) {
  // The stack holds everything passed, the object included: w:CountArguments(1, 2) gives 3, while
  // the module function called with nothing gives 0.
  lua_pushnumber(L, lua_gettop(L));
  return 1;
}

// The module is static and is opened again in the new state of each test. The initializer of the
// second static fills it on the first call only, so that no row is added twice.
SwigModuleTable& ProbeModule() {
  static SwigModuleTable module;
  static const bool filled = [] {
    // An attribute made from a field can be written, while one made from a getter alone is
    // read-only. That is why id and Id exist side by side.
    module.Add(ClassTable<Shape>(u"Shape", u"_p_Shape", u"Shape *")
                   .Constructors<Constructor<Shape, int>>()
                   .Methods({Method<&Shape::GetId>(u"GetId")})
                   .Attributes({Attribute<&Shape::id>(u"id"), Attribute<&Shape::GetId>(u"Id")}));
    module.Add(ClassTable<Square>(u"Square", u"_p_Square", u"Square *")
                   .Bases<Shape>()
                   .Constructors<Constructor<Square, int>>()
                   .Methods({Method<&Shape::GetId>(u"GetId")}));
    // Has a base but no constructors, so scripts can hold a Circle but not make one. The reference
    // test looks for that sentence.
    module.Add(ClassTable<Circle>(u"Circle", u"_p_Circle", u"Circle *").Bases<Shape>());
    module.Add(ClassTable<Counted>(u"Counted", u"_p_Counted", u"Counted *"));
    // Most rows need just the function, as its C++ types choose the words. Arg and Ret override
    // them where the type isn't enough, and Arg counts the object as 1, so Arg<2, ...> is the
    // first argument the script writes.
    module.Add(ClassTable<Words>(u"Words", u"_p_Words", u"Words *")
                   .Constructors<Constructor<Words>, Constructor<Words, int>>()
                   .Methods({
                       Method<&Words::Integer>(u"Integer"),
                       Method<&Words::Unsigned>(u"Unsigned"),
                       Method<&Words::Enumeration>(u"Enumeration"),
                       Method<&Words::Fixed>(u"Fixed"),
                       Method<&Words::Raw, Arg<2, word::Fixed>, Ret<word::Fixed>>(u"Raw"),
                       Method<&Words::Float>(u"Float"),
                       Method<&Words::Boolean>(u"Boolean"),
                       Method<&Words::String>(u"String"),
                       Method<&Words::Length>(u"Length"),
                       Method<&Words::WithNul>(u"WithNul"),
                       Method<&Words::Value>(u"Value"),
                       Method<&Words::IdOrMinus>(u"IdOrMinus"),
                       Method<&Words::IdOf>(u"IdOf"),
                       Method<&Words::IdByValue>(u"IdByValue"),
                       Method<&Words::Borrow>(u"Borrow"),
                       Method<&Words::Copy>(u"Copy"),
                       Method<&Words::Make, Ret<word::New>>(u"Make"),
                       Method<&Words::Part, Ret<word::Dependent>>(u"Part"),
                       Method<&Words::Share, Ret<word::Counted>>(u"Share"),
                       Method<&Words::Take, Arg<2, word::Taken>>(u"Take"),
                       Method<&Words::Sum>(u"Sum"),
                       Method<&Words::Fail>(u"Fail"),
                       Method<&CountArguments>(u"CountArguments"),
                       Overloaded<Call<&PickNumber>, Call<&PickShape>, Call<&PickCallback, Arg<2, word::Function>>,
                                  Call<&PickTwo>>(u"Pick")
                           .Note("the first form that fits"),
                   })
                   .Attributes({
                       Attribute<&Words::seed>(u"seed").Note("where counting starts"),
                       Attribute<&Words::Changed>(u"OnChanged").Note("handler(n): the new count"),
                   }));
    module.Add(Enumeration<Mode>(u"Mode", u"_p_Mode", u"Mode *"));
    // Types the engine's module declares too: this module uses the engine's records.
    module.Add(PlainType<Vector3>(u"_p_tessel7__Vector3", u"tessel7::Vector3 *"));
    // The event type is the one behind OnChanged. Using the engine's record for it lets this
    // module's event answer to connect as the engine's events do.
    module.Add(PlainType<ostrim::detail::ILuaEvent>(u"_p_ostrim__detail__ILuaEvent", u"ostrim::detail::ILuaEvent *"));
    module.AddFunctions({Function<&CountArguments>(u"CountArguments").Note("the number of arguments")});
    module.AddConstants({Constant(u"Mode_On", 1), Constant(u"Big", 40000), Constant(u"Negative", -3)});
    return true;
  }();
  (void)filled;
  return module;
}

// The engine's module is opened before the probe module, so that its type records are already
// there for the probe to join. The counters are reset last, after anything the opening may have
// made and deleted.
struct SwigBinding : ::testing::Test {
  SwigBinding() {
    luaopen_tessel7(L);
    ProbeModule().Open(L);
    g_shapesDeleted = 0;
    Counted::deleted = 0;
  }

  // Runs the code; "" when it ran, else the error text.
  std::string Run(const std::string& code) { return L.Run(code); }
  // Runs one full collection. Lua calls the finalizer of a dead userdata in one cycle and frees
  // the userdata in a later one, so tests that depend on a chain of objects call this twice.
  void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

  scripttest::PooledState L;
};

TEST_F(SwigBinding, WordsConvertArgumentsAndResults) {
  struct Case {
    const char* expression;
    const char* expected;  // tostring of the result
  };
  // Integers are rounded down and not toward zero: -0.25 gives -1 and -1.5 gives -2. Unsigned
  // wraps, so -1 becomes 4294967295. In the float case 0.00001 * 65536 is about 0.66, which is cut
  // to 0. Booleans follow Lua's truth, where 0 and the empty string count as true. A missing
  // number reads as 0, while text given to the engine ends at its first zero.
  const Case cases[] = {
      {"w:Integer(2.99)", "2"},
      {"w:Integer(-0.25)", "-1"},
      {"w:Integer(-1.5)", "-2"},
      {"w:Integer('12')", "12"},
      {"w:Integer(40000)", "40000"},
      {"w:Integer()", "0"},
      {"w:Unsigned(-1)", "4294967295"},
      {"w:Unsigned(3000000000.5)", "3000000000"},
      {"w:Enumeration(Mode_On)", "1"},
      {"w:Fixed(1.5)", "1.5"},
      {"w:Fixed(-0.25)", "-0.25"},
      {"w:Raw(2.5)", "2.5"},
      {"w:Float(-2.75)", "-2.75"},
      {"w:Float(0.00001)", "0"},  // below 1/65536
      {"w:Boolean(0)", "true"},
      {"w:Boolean('')", "true"},
      {"w:Boolean(nil)", "false"},
      {"w:Boolean()", "false"},
      {"w:String('h\\195\\169')", "h\xc3\xa9"},
      {"w:String(12)", "12"},
      {"w:String('a\\0b')", "a"},
      {"w:Length('abc')", "3"},
      {"#w:WithNul()", "3"},
      {"w:Value(w) == w", "true"},
      {"w:Value('x')", "x"},
      {"w:Value()", "nil"},
      {"w:CountArguments(1, 2)", "3"},
      {"CountArguments()", "0"},
      {"Mode_On + Big + Negative", "39998"},
  };
  // w is a global because each Run is a chunk of its own, and a local would be gone by the next
  // one.
  ASSERT_EQ(Run("w = Words()"), "");
  for (const Case& c : cases) {
    // Goes through tostring so that numbers, booleans, nil and strings can all be compared as
    // text.
    ASSERT_EQ(Run(std::string("result = tostring(") + c.expression + ")"), "") << c.expression;
    lua_getglobal(L, "result");
    // The text belongs to the Lua string on the stack, so the comparison comes before the pop.
    EXPECT_STREQ(lua_tostring(L, -1), c.expected) << c.expression;
    lua_pop(L, 1);
  }
}

TEST_F(SwigBinding, ObjectArgumentsAreCheckedAndNilIsRefusedWhereAnObjectIsNeeded) {
  ASSERT_EQ(Run("w = Words() s = Shape(3) sq = Square(4)"), "");
  // nil counts as an argument and becomes a null pointer. Leaving the argument out is a different
  // case, and is refused in the list below.
  EXPECT_EQ(Run("assert(w:IdOrMinus(nil) == -1 and w:IdOrMinus(s) == 3)"), "");
  EXPECT_EQ(Run("assert(w:IdOf(sq) == 4 and w:IdByValue(sq) == 4, 'a derived object through its cast')"), "");
  EXPECT_EQ(Run("assert(sq.id == 4 and sq:GetId() == 4, 'members of the base')"), "");
  // Positions count the object as 1, so the first argument in the script's call is 2. The prefix
  // gives the calling line: the case that starts with a line break reports test:2. Calling with a
  // dot puts a wrong value in the object's own place, which gives the errors for argument 1.
  const std::pair<const char*, const char*> refused[] = {
      {"w:IdOf(nil)", "test:1: Invalid argument 2 to 'IdOf' (Shape expected, got nil)"},
      {"w:IdByValue(nil)", "test:1: Invalid argument 2 to 'IdByValue' (Shape expected, got nil)"},
      {"w:IdOrMinus()", "test:1: Invalid argument 2 to 'IdOrMinus' (Shape expected, got no value)"},  // not nil
      {"w:IdOf(w)", "test:1: Invalid argument 2 to 'IdOf' (Shape expected, got Words)"},
      {"\nw:IdOf({})", "test:2: Invalid argument 2 to 'IdOf' (Shape expected, got table)"},
      // A number or a string of another kind.
      {"w:String({})", "test:1: Invalid argument 2 to 'String' (string expected, got table)"},
      {"w:Integer(true)", "test:1: Invalid argument 2 to 'Integer' (number expected, got boolean)"},
      {"w:Fixed('one')", "test:1: Invalid argument 2 to 'Fixed' (number expected, got string)"},
      {"w.Integer(nil, 1)", "test:1: Invalid argument 1 to 'Integer' (Words expected, got nil)"},
      {"w.Integer(5, 1)", "test:1: Invalid argument 1 to 'Integer' (Words expected, got number)"},
      {"w.Integer(s, 1)", "test:1: Invalid argument 1 to 'Integer' (Words expected, got Shape)"},
      {"local get = getmetatable(w)['.get'].seed return get({})",
       "test:1: Invalid argument 1 to 'get' (Words expected, got table)"},
      // Called by pcall, a native function: no place, the method named after the object's class.
      {"local ok, e = pcall(w.IdOf, w, 1) error(e, 0)", "Invalid argument 2 to 'IdOf' (Shape expected, got number)"},
  };
  for (const auto& [code, message] : refused) EXPECT_EQ(Run(code), message) << code;
}

TEST_F(SwigBinding, OverloadsAreChosenByCountThenByKind) {
  ASSERT_EQ(Run("w = Words() s = Shape(1)"), "");
  // The one-argument forms are tried in row order: number, shape, function. '2' stops at the first
  // because it converts to a number, while nil is neither a number nor a shape and ends at the
  // callback.
  EXPECT_EQ(Run("assert(w:Pick(2) == 'number')\n"
                "assert(w:Pick('2') == 'number', 'a numeric string is a number')\n"
                "assert(w:Pick(s) == 'shape')\n"
                "assert(w:Pick(print) == 'callback' and w:Pick(nil) == 'callback')\n"
                "assert(w:Pick(1, 2) == 'two')"),
            "");
  // A table fits none of the forms, yet the call goes through. Adding another one-argument form at
  // the end would therefore change which one takes such values.
  EXPECT_EQ(Run("assert(w:Pick({}) == 'callback', 'the last variant of a count is called untested')"), "");
  EXPECT_EQ(Run("w:Pick()"), "test:1: No matching function for overloaded 'Words_Pick'");
  EXPECT_EQ(Run("local ok, e = pcall(w.Pick, w, 1, 2, 3) error(e, 0)"), "No matching function for overloaded 'Words_Pick'");
  // Constructors are chosen by the same rules, and their error names the set new_Words.
  EXPECT_EQ(Run("assert(Words(5).seed == 5 and Words().seed == 0)"), "");
  EXPECT_EQ(Run("Words(1, 2)"), "test:1: No matching function for overloaded 'new_Words'");
}

TEST_F(SwigBinding, FailuresBecomeScriptErrorsWithTheirTexts) {
  ASSERT_EQ(Run("w = Words() s = Shape(2)"), "");
  // The text of the C++ exception reaches the script as it is, without a script line in front.
  EXPECT_EQ(Run("w:Fail()"), "the engine refused");
  // Two paths lead to a read-only attribute. An assignment is refused with the member's name and
  // the script's line, while calling the setter stored in the metatable gives the plain text.
  EXPECT_EQ(Run("s.Id = 3"), "test:1: Attempt to set immutable variable: Id");
  EXPECT_EQ(Run("getmetatable(s)['.set'].Id(s, 3)"), "This variable is immutable");
  EXPECT_EQ(Run("w.OnChanged = 1"), "test:1: Attempt to set immutable variable: OnChanged");
  EXPECT_EQ(Run("assert(s.nothing == nil) s.id = 9 assert(s.Id == 9)"), "");
}

TEST_F(SwigBinding, OwnershipDecidesWhoDeletes) {
  // The object stays with C++: it is pushed with ownership 0, so collecting the script's handle
  // leaves it alone and its taken list can be inspected afterwards.
  auto words = std::make_unique<Words>();
  SwigPushObject(L, words.get(), TypeSlot<Words>::type, 0, nullptr, nullptr);
  lua_setglobal(L, "engine");
  // Each global stands for one kind of ownership: constructed, copied, made by the engine,
  // borrowed, taken by the engine, and given up through swig_disown.
  ASSERT_EQ(Run("owned = Shape(1) copy = engine:Copy() made = engine:Make(2) borrowed = engine:Borrow()\n"
                "taken = Shape(3) engine:Take(taken)\n"
                "kept = Shape(4) swig_disown(kept)"),
            "");
  EXPECT_EQ(Run("assert(copy.id == 7 and borrowed.id == 7 and borrowed ~= copy and made.id == 2)"), "");
  g_shapesDeleted = 0;  // not counting the temporary the copy was made from
  lua_getglobal(L, "kept");
  // After swig_disown nobody owns this shape, so the test takes it over. The pointer has to be
  // read while the global still keeps the userdata alive.
  std::unique_ptr<Shape> kept(static_cast<Shape*>(static_cast<SwigObject*>(lua_touserdata(L, -1))->ptr));
  lua_pop(L, 1);
  ASSERT_EQ(Run("owned, copy, made, borrowed, taken, kept, engine = nil"), "");
  Collect();
  Collect();
  EXPECT_EQ(g_shapesDeleted, 3);  // owned, copy, made: each once; not the borrowed, taken or disowned
  ASSERT_EQ(words->taken.size(), 1u);
  EXPECT_EQ(words->taken[0]->id, 3);  // the engine keeps the taken one
  EXPECT_EQ(kept->id, 4);
}

TEST_F(SwigBinding, DependentObjectsKeepTheirOwnerAlive) {
  // Nothing but the part refers to the Words, so two full collections would delete it if the part
  // didn't hold on to it.
  ASSERT_EQ(Run("part = Words():Part() collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(g_shapesDeleted, 0);  // the Words still lives through its part
  EXPECT_EQ(Run("assert(part.id == 7) part = nil"), "");
  Collect();
  Collect();
  // The part never deletes the Shape itself, which is a member of the Words. A count of 2 would
  // mean that both had tried.
  EXPECT_EQ(g_shapesDeleted, 1);  // the Words went, and its kept Shape with it
}

TEST_F(SwigBinding, CountedObjectsHoldOneReferenceEach) {
  Words words;
  SwigPushObject(L, &words, TypeSlot<Words>::type, 0, nullptr, nullptr);
  lua_setglobal(L, "engine");
  // The count starts at 0, so this makes it 1, and the two Share calls make it 3. Without this
  // reference the script's last release would delete an object that the unique_ptr still owns.
  words.counted->AddRef();  // the engine's own reference
  ASSERT_EQ(Run("a = engine:Share() b = engine:Share()"), "");
  EXPECT_EQ(words.counted->RefCount(), 3);
  ASSERT_EQ(Run("a, b, engine = nil"), "");
  Collect();
  EXPECT_EQ(words.counted->RefCount(), 1);
  EXPECT_EQ(Counted::deleted, 0);
  // release() makes the unique_ptr let go first, because dropping the last reference deletes the
  // object and Words must not do so again.
  ostrim::ReleaseRefCountedScriptObject(words.counted.release());  // the engine's: the last one
  EXPECT_EQ(Counted::deleted, 1);
}

TEST_F(SwigBinding, OneObjectUnderSeveralTypesIsEqualToItself) {
  Circle circle;
  Square square(5);
  SwigPushObject(L, &circle, TypeSlot<Circle>::type, 0, nullptr, nullptr);
  lua_setglobal(L, "asCircle");
  // The same address under another type record. Equality looks at the stored pointer, so this one
  // equals asCircle although the two have different metatables.
  SwigPushObject(L, static_cast<Shape*>(&circle), TypeSlot<Shape>::type, 0, nullptr, nullptr);
  lua_setglobal(L, "asShape");
  SwigPushObject(L, &square, TypeSlot<Square>::type, 0, nullptr, nullptr);
  lua_setglobal(L, "square");
  // Compared with something that isn't a bound object, swig_equals returns no value at all, hence
  // the select('#') check. The shared __eq matters because Lua may call it for operands with
  // different metatables only when both carry the same function.
  EXPECT_EQ(Run("assert(asCircle == asShape and swig_equals(asCircle, asShape))\n"
                "assert(asCircle ~= square and swig_equals(asShape, square) == false)\n"
                "assert(select('#', swig_equals(asShape, 1)) == 0)\n"
                "assert(getmetatable(asCircle).__eq == getmetatable(square).__eq, 'one swig_equals per state')\n"
                "assert(swig_type(asCircle) == 'Circle *' and swig_type(asShape) == 'Shape *')\n"
                "assert(swig_type(1) == 'number' and swig_type(nil) == 'nil' and swig_type({}) == 'table')\n"
                "assert(Words():IdOf(square) == 5, 'a second base converts to its own address')"),
            "");
}

TEST_F(SwigBinding, ModulesShareTypeRecordsInOneState) {
  // The vector is made by the engine's constructor and read by a wrapper of the probe module,
  // which works only if both use one record for the type.
  EXPECT_EQ(Run("assert(Words():Sum(Vector3(1, 2, 3)) == 6, 'an engine vector in this module')"), "");
  EXPECT_EQ(TypeSlot<Vector3>::type, Vector3::s_pvSwigType);  // the engine's record
  EXPECT_EQ(Run("w = Words() w.OnChanged:connect(function(n) last = n end)"), "");
  lua_getglobal(L, "w");
  // Reaches the C++ object behind the global in order to fire its event from outside the script.
  // The pointer stays valid as long as w is set.
  auto* words = static_cast<Words*>(static_cast<SwigObject*>(lua_touserdata(L, -1))->ptr);
  lua_pop(L, 1);
  EXPECT_EQ(words->changed.GetConnectedCount(), 1);
  words->changed.Fire(4);
  EXPECT_EQ(Run("assert(last == 4)"), "");

  SwigModule* published = SwigGetModule(L);
  ASSERT_NE(published, nullptr);
  // The modules form a ring: the published one leads to the probe and the probe leads back.
  EXPECT_EQ(published->next, ProbeModule().Record());
  EXPECT_EQ(ProbeModule().Record()->next, published);
  // Equal start and end mean that the whole ring is searched. The first search goes by the
  // readable name and ignores spaces, so "Words*" finds "Words *". The second goes by the record's
  // own name.
  EXPECT_EQ(SwigFindType(published, published, u"Words*"), TypeSlot<Words>::type);
  EXPECT_EQ(SwigFindTypeInModules(published, published, u"_p_Shape"), TypeSlot<Shape>::type);
}

// The reference written from the rows: each member as a script calls it, in the words of its row,
// with the row's note on what it means.
TEST_F(SwigBinding, ReferenceDescribesEveryRowInItsWords) {
  const std::string reference = SwigReference::Write(ProbeModule(), "Probe", "");
  // Entries that span lines also check order and adjacency, such as Pick's forms in row order with
  // the note after the first only. A closing line break checks that nothing follows: Take shows no
  // result.
  const char* const lines[] = {
      "### Words\n\nBases: none.",
      "- `Words() → new Words`\n- `Words(integer) → new Words`",
      "- `obj:Integer(integer) → integer`",
      "- `obj:Enumeration(integer) → integer`",
      "- `obj:Fixed(fixed) → fixed`",
      "- `obj:Raw(fixed) → fixed`",
      "- `obj:Float(float) → float`",
      "- `obj:Boolean(boolean) → boolean`",
      "- `obj:String(string) → string`",
      "- `obj:Value(value) → value`",
      "- `obj:IdOrMinus(Shape or nil) → integer`",
      "- `obj:IdOf(Shape) → integer`",
      "- `obj:Borrow() → Shape`",
      "- `obj:Copy() → new Shape`",
      "- `obj:Make(integer) → new Shape`",
      "- `obj:Part() → Shape (dependent)`",
      "- `obj:Share() → Counted (counted)`",
      "- `obj:Take(Shape (taken) or nil)`\n",
      "- `obj:CountArguments(...)`: reads its arguments itself",
      "- `obj:Pick(integer) → string` — the first form that fits\n- `obj:Pick(Shape) → string`\n"
      "- `obj:Pick(function) → string`\n- `obj:Pick(integer, integer) → string`",
      "- `seed`: integer — where counting starts\n",
      "- `OnChanged`: event(integer) — handler(n): the new count\n",
      "### Square\n\nBases: [Shape](#Shape).",
      "- `Id`: integer, read-only",
      "### Circle\n\nBases: [Shape](#Shape).\n\nScripts can't make one",
      "## Module functions\n\n- `CountArguments(...)`: reads its arguments itself — the number of arguments",
      "| `Big` | 40000 |\n| `Negative` | -3 |",
  };
  // Each piece is searched for separately, so text added elsewhere in the reference doesn't fail
  // the test.
  for (const char* line : lines) EXPECT_NE(reference.find(line), std::string::npos) << line << "\nin:\n" << reference;
}

}  // namespace
