// Tests of the script classes of properties: their type records, constructors (value or copy),
// reads that hand out copies, stores that fire the change event every time, the choice between
// the forms of "Interpolate", interpolations started from scripts running to their completion
// function, clearing them, and the ownership of script-made properties.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModuleState.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/UpdateContext.h"
#include "tessel7/scene/Vector2Property.h"
#include "tessel7/scene/Vector3Property.h"

namespace {

using ostrim::fixed;

// Builds a 16.16 value from its raw form: 1.5 becomes 1.5 * 65536 = 98304. The cast cuts off
// anything finer than 1/65536; the fractions used in these tests, such as 2.5 and -1.25, are
// exact, so they can be compared with ==.
fixed F(double value) { return fixed::FromRaw(static_cast<int32_t>(value * 65536)); }

// A slot of a fixed-point property's change event that says when it is destroyed.
struct GoneSlot : ostrim::detail::ISlot<void (*)(const int32_t&)> {
  explicit GoneSlot(bool* gone) : gone(gone) {}
  ~GoneSlot() override { *gone = true; }
  void invoke(const int32_t&) override {}
  // A clone shares the flag, so the destruction of either one sets it.
  ISlot* clone() const override { return new GoneSlot(gone); }
  int kind() const override { return kMember; }
  // Equality is identity: another GoneSlot with the same flag does not count as the same slot.
  bool equals(const ISlot& other) const override { return &other == this; }
  // Not owned. The bool must outlive the slot, whose destructor writes to it.
  bool* gone;
};

// Tests lend properties that are locals of the test body, so those are destroyed before module is.
// After that no script may use the lent names.
struct PropertyBinding : ::testing::Test {
  std::string Run(const std::string& code) { return module.Run(code); }

  // Lends the property as "p" and counts the firings of its change event in "fired"; the event's
  // last argument is kept in "last".
  template <class P>
  void Watch(P& property) {
    module.Lend(property, u"p");
    // The event is lent as a global of its own so that a script can connect to it without going
    // through the property.
    module.LendEvent(property.changed, u"changed");
    // Setting fired to 0 here lets a test watch a second property with a fresh count.
    ASSERT_EQ(Run("fired = 0 changed:connect(function(argument) fired = fired + 1 last = argument end)"), "");
  }

  // Each store fires the change event once, whether or not it changes the value.
  template <class P>
  void ExpectEachStoreFires(P& property, const std::vector<std::string>& stores) {
    // Watching starts the count at 0, so expected can start there too.
    Watch(property);
    int expected = 0;
    for (const std::string& store : stores) {
      SCOPED_TRACE(store);
      ++expected;
      // The store and its check run in one chunk, and the check follows each store, so a missing
      // or doubled firing is reported at the store that caused it. The second argument of assert
      // puts the actual count in the error text.
      EXPECT_EQ(Run(store + " assert(fired == " + std::to_string(expected) + ", fired)"), "");
    }
  }

  bindingtest::ModuleState module;
  // Passed to Update, both on a list and directly on a property.
  tessel7::UpdateContext context;
};

TEST_F(PropertyBinding, EachClassFillsItsTypeRecord) {
  struct Case {
    const char* constructor;
    const char* displayName;
    SwigTypeInfo* record;
  };
  // The static records are read when this array is built, which is after the fixture's module
  // exists. The script name and the type name can differ: Size() makes a SizeProperty.
  const Case cases[] = {
      {"FixedProperty()", "tessel7::FixedProperty *", FixedProperty::s_pvSwigType},
      {"RectFProperty()", "tessel7::RectFProperty *", RectFProperty::s_pvSwigType},
      {"Size()", "tessel7::SizeProperty *", SizeProperty::s_pvSwigType},
      {"Vector2Property()", "tessel7::Vector2Property *", Vector2Property::s_pvSwigType},
      {"Vector3Property()", "tessel7::Vector3Property *", Vector3Property::s_pvSwigType},
      {"FilepathProperty()", "tessel7::FilepathProperty *", FilepathProperty::s_pvSwigType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constructor);
    ASSERT_NE(c.record, nullptr);
    // Looking the record up by its own name must give the same address, so the module and the
    // class share one record.
    EXPECT_EQ(module.Type(c.record->name), c.record);
    EXPECT_EQ(Run(std::string("assert(swig_type(") + c.constructor + ") == '" + c.displayName + "')"), "");
  }
  // Interpolate is just a prefix of global constants, not a table. The value 38 also appears in
  // the expected easing of the fixed interpolation cases.
  EXPECT_EQ(Run("assert(Interpolate == nil and Interpolate_EaseOutBounce == 38)"), "");
}

TEST_F(PropertyBinding, ConstructorsTakeAValueOrCopyAProperty) {
  // Each copy is read after or apart from its source: rc.x stays 1 when r.x becomes 9, so the copy
  // has its own value. Size and FilepathProperty accept arguments but ignore them, which is why
  // Size(3, 4).width is 0 and the path is empty.
  EXPECT_EQ(Run("local f = FixedProperty() assert(f.value == 0) f.value = 1.5\n"
                "assert(FixedProperty(f).value == 1.5)\n"
                "local r = RectFProperty(RectF(1, 2, 3, 4)) assert(r.x == 1 and r.height == 4)\n"
                "local rc = RectFProperty(r) r.x = 9 assert(rc.x == 1 and RectFProperty().width == 0)\n"
                "local v2 = Vector2Property(Vector2(1, 2)) assert(v2.x == 1 and v2:GetY() == 2)\n"
                "assert(Vector2Property(v2).y == 2 and Vector2Property().x == 0)\n"
                "local v3 = Vector3Property(Vector3(1, 2, 3)) assert(v3.z == 3 and Vector3Property(v3).y == 2)\n"
                "assert(Size(3, 4).width == 0 and FilepathProperty('x').value == '')"),
            "");
  // A 16.16 value reaches the constructor only as an "ostrim::fixed *" object, which the engine
  // can hand out but no script makes.
  fixed initial = F(2.5);
  module.Lend(module.Type(u"_p_ostrim__fixed"), &initial, u"initial");
  EXPECT_EQ(Run("assert(FixedProperty(initial).value == 2.5)"), "");
  // One argument that is no object of the value's class is taken for a property to copy.
  EXPECT_EQ(Run("FixedProperty(5)"),
            "test:1: Invalid argument 1 to 'FixedProperty' (FixedProperty expected, got number)");
  EXPECT_EQ(Run("RectFProperty(5)"),
            "test:1: Invalid argument 1 to 'RectFProperty' (RectFProperty expected, got number)");
  // nil follows the same rule as the number above: it is not a value of the class, so the copy
  // form is tried and refuses it.
  EXPECT_EQ(Run("Vector2Property(nil)"),
            "test:1: Invalid argument 1 to 'Vector2Property' (Vector2Property expected, got nil)");
  EXPECT_EQ(Run("Vector3Property(Vector2())"),
            "test:1: Invalid argument 1 to 'Vector3Property' (Vector3Property expected, got Vector2)");
  // Two arguments fit neither constructor, so the error names the overloaded constructor function
  // and not an argument.
  EXPECT_EQ(Run("FixedProperty(1, 2)"), "test:1: No matching function for overloaded 'new_FixedProperty'");
  EXPECT_EQ(Run("RectFProperty(1, 2)"), "test:1: No matching function for overloaded 'new_RectFProperty'");
  EXPECT_EQ(Run("Vector2Property(1, 2)"), "test:1: No matching function for overloaded 'new_Vector2Property'");
  EXPECT_EQ(Run("Vector3Property(1, 2)"), "test:1: No matching function for overloaded 'new_Vector3Property'");
}

TEST_F(PropertyBinding, ReadsHandOutCopies) {
  Vector3Property position(Vector3(F(1), F(2), F(3)));
  RectFProperty area(RectF(F(1), F(2), F(3), F(4)));
  FilepathProperty path;
  // Written straight to the field, so the script reads below see a value that no script stored.
  path.value = u"\\a\\b.png";
  module.Lend(position, u"position");
  module.Lend(area, u"area");
  module.Lend(path, u"path");
  // Two reads give two distinct objects, and setting a.x to 100 or r.x to 50 changes that object
  // alone. The component getters return plain numbers, so they compare directly with 1 to 4.
  EXPECT_EQ(Run("local a, b = position:Get(), position.value\n"
                "assert(a ~= b and a.x == 1 and b.z == 3 and swig_type(a) == 'tessel7::Vector3 *')\n"
                "a.x = 100 assert(position.x == 1 and position:GetZ() == 3)\n"
                "local r = area.value r.x = 50\n"
                "assert(area:GetXFixed() == 1 and area:GetYFixed() == 2 and area:GetWidthFixed() == 3)\n"
                "assert(area:GetHeightFixed() == 4 and area:Get().width == 3)\n"
                "assert(path:Get() == '\\\\a\\\\b.png' and path.value == path:Get())"),
            "");
  // Checks on the C++ side that the writes to the script's copies did not reach the properties.
  EXPECT_EQ(position.value.x, F(1));
  EXPECT_EQ(area.value.x, F(1));
  EXPECT_EQ(Run("position.Get(area)"),
            "test:1: Invalid argument 1 to 'Get' (Vector3Property expected, got RectFProperty)");
  // The property is argument 1, so the value is argument 2. A store through the attribute, as in
  // the next check, names the class in its error as well.
  EXPECT_EQ(Run("position:Set(nil)"), "test:1: Invalid argument 2 to 'Set' (Vector3 expected, got nil)");
  EXPECT_EQ(Run("area.value = Vector3()"),
            "test:1: Invalid argument 2 to 'value' of RectFProperty (RectF expected, got Vector3)");
}

TEST_F(PropertyBinding, FixedStoresFireEveryTime) {
  FixedProperty property;
  // The first store writes the 0 the property already holds, and the last repeats 1.5; both still
  // have to count.
  ExpectEachStoreFires(property, {"p:Set(0)", "p.value = 0", "p:Set(1.5)", "p.value = 1.5"});
  EXPECT_EQ(property.value, F(1.5));
  // For this class the event passes a 32-bit integer reference, as the signature in GoneSlot
  // shows, so last is not the property. The test asks only that an argument arrived.
  EXPECT_EQ(Run("assert(p:Get() == 1.5 and last ~= nil)"), "");
}

TEST_F(PropertyBinding, RectangleStoresFireEveryTimeWithTheProperty) {
  RectFProperty property;
  // The stores cover the whole rectangle, four numbers at once and each side by accessor and by
  // attribute. Several repeat the current value, such as SetX(1) after set(1, 2, 3, 4). The value
  // compared below is what the last store to each side left.
  ExpectEachStoreFires(property, {"p:Set(RectF())", "p.value = RectF(1, 2, 3, 4)", "p:set(1, 2, 3, 4)",
                                  "p:SetX(1)", "p.x = 1.5", "p:SetY(2)", "p.y = 2", "p:SetWidth(3)",
                                  "p.width = 3", "p:SetHeight(4)", "p.height = 4.25"});
  EXPECT_EQ(property.value, RectF(F(1.5), F(2), F(3), F(4.25)));
  // Here the event's argument is the property itself, not the new rectangle.
  EXPECT_EQ(Run("assert(last == p and swig_type(last) == 'tessel7::RectFProperty *')"), "");
}

TEST_F(PropertyBinding, SizeStoresAreFloatsAndFireEveryTime) {
  SizeProperty property;
  // The first store writes 0 over 0, and the last repeats -1.25. Negative sizes are stored as
  // given, not clamped.
  ExpectEachStoreFires(property,
                       {"p:SetWidthFloat(0)", "p.width = 2.5", "p:SetHeightFloat(-1.25)", "p.height = -1.25"});
  EXPECT_EQ(property.value.width, F(2.5));
  EXPECT_EQ(property.value.height, F(-1.25));
  EXPECT_EQ(Run("assert(p.width == 2.5 and p:GetHeightFloat() == -1.25 and last == p)"), "");
}

TEST_F(PropertyBinding, VectorStoresFireEveryTime) {
  Vector2Property planar;
  // After Vector2(1, 2), SetX(1) changes nothing and y becomes 2.5, which gives the value checked
  // below.
  ExpectEachStoreFires(planar, {"p:Set(Vector2())", "p.value = Vector2(1, 2)", "p:SetX(1)", "p.y = 2.5"});
  EXPECT_EQ(planar.value, (Vector2{F(1), F(2.5)}));
  Vector3Property spatial;
  // Watching spatial makes p and changed refer to it and resets fired. The handler on planar
  // remains connected to the same counter but stays silent, as planar is not stored to again.
  ExpectEachStoreFires(spatial, {"p:Set(Vector3(1, 2, 3))", "p.value = Vector3(1, 2, 3)", "p:SetX(4)",
                                 "p.y = 5", "p:SetZ(6)", "p.z = 6"});
  EXPECT_EQ(spatial.value.x, F(4));
  EXPECT_EQ(spatial.value.y, F(5));
  EXPECT_EQ(spatial.value.z, F(6));
}

TEST_F(PropertyBinding, PathStoresFireEveryTime) {
  FilepathProperty property;
  // A new property holds an empty path, so the first store changes nothing, and neither does the
  // last.
  ExpectEachStoreFires(property, {"p:Set('')", "p.value = 'a.png'", "p:Set('a.png')"});
  EXPECT_EQ(property.value, u"a.png");
  // The event hands over the path as a string, not the property.
  EXPECT_EQ(Run("assert(last == 'a.png')"), "");
}

// What an "Interpolate" call started: which form the dispatcher chose, read from the record.
struct Started {
  // Plain numbers, turned into 16.16 by F when compared with the record.
  double from, to;
  int32_t frames, delay, easing;
  bool done, argument;  // whether a completion function and its argument are held
};

TEST_F(PropertyBinding, FixedInterpolationFormsAreToldApartByTheirArguments) {
  struct Case {
    const char* arguments;
    Started expected;
  };
  // The number of arguments alone is not enough: with five or six, the fifth decides. If it is a
  // number the first is a start value; if it is a function or nil the call has no start value and
  // begins at the current value, here 2. So "10, 30, 1, 2, f, 'ctx'" starts at 2 and "0, 10, 30,
  // 1, 2, f" at 0. The last row shows rounding down: 30.9 gives 30 and -0.5 gives -1.
  const Case cases[] = {
      {"10, 30, 1, 2", {2, 10, 30, 1, 2, false, false}},
      {"10, 30, 1, 2, f", {2, 10, 30, 1, 2, true, false}},
      {"10, 30, 1, 2, nil", {2, 10, 30, 1, 2, false, false}},
      {"0, 10, 30, 1, 2", {0, 10, 30, 1, 2, false, false}},
      {"0, 10, 30, 1, 2, f", {0, 10, 30, 1, 2, true, false}},
      {"10, 30, 1, 2, f, 'ctx'", {2, 10, 30, 1, 2, true, true}},
      // A native function is an argument like any other.
      {"10, 30, 1, 2, f, print", {2, 10, 30, 1, 2, true, true}},
      {"0, 10, 30, 1, 2, nil, 'ctx'", {0, 10, 30, 1, 2, false, true}},
      {"0, 10, 30, 1, 2, f, 'ctx'", {0, 10, 30, 1, 2, true, true}},
      {"0, 10, 30.9, -0.5, Interpolate_EaseOutBounce", {0, 10, 30, -1, 38, false, false}},
  };
  FixedProperty property;
  module.Lend(property, u"p");
  ASSERT_EQ(Run("function f() end"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Clearing first makes sure the record read below comes from this case's call.
    property.ClearInterpolate();
    // Has to be set before the call, because the forms without a start value take it as their
    // start.
    property.value = F(2);
    ASSERT_EQ(Run(std::string("p:Interpolate(") + c.arguments + ")"), "");
    ASSERT_NE(property.animation, nullptr);
    // The reference points into the property's current animation and must not be used after the
    // next clear or restart.
    const InterpolationRecord<fixed>& record = *property.animation;
    EXPECT_EQ(record.start, F(c.expected.from));
    EXPECT_EQ(record.end, F(c.expected.to));
    EXPECT_EQ(record.duration, c.expected.frames);
    EXPECT_EQ(record.delay, c.expected.delay);
    EXPECT_EQ(record.easing, c.expected.easing);
    // Starting an interpolation does not advance it; that happens in Update.
    EXPECT_EQ(record.step, 0);
    // A nil completion function leaves this reference not live, while a completion argument can
    // still be held, as in "0, 10, 30, 1, 2, nil, 'ctx'".
    EXPECT_EQ(record.onComplete.IsLive(), c.expected.done);
    EXPECT_EQ(record.completeArgument.IsLive(), c.expected.argument);
  }
  // Four to seven arguments after the property are accepted; 0, 3 and 8 fall outside that range.
  for (const char* arguments : {"", "1, 2, 3", "1, 2, 3, 4, 5, 6, 7, 8"})
    EXPECT_EQ(Run(std::string("p:Interpolate(") + arguments + ")"),
              "test:1: No matching function for overloaded 'FixedProperty_Interpolate'");
}

TEST_F(PropertyBinding, ValueInterpolationFormsAreToldApartByTheirArguments) {
  struct Case {
    const char* arguments;
    Started expected;  // x of from and to
  };
  // The same forms with vectors for the values: b alone starts at the current 2, and a, b starts
  // at a's 0. Durations, delays and easings remain numbers.
  const Case cases[] = {
      {"b, 30, 1, 2", {2, 10, 30, 1, 2, false, false}},
      {"a, b, 30, 1, 2", {0, 10, 30, 1, 2, false, false}},
      {"b, 30, 1, 2, f", {2, 10, 30, 1, 2, true, false}},
      {"a, b, 30, 1, 2, f", {0, 10, 30, 1, 2, true, false}},
      {"a, b, 30, 1, 2, nil", {0, 10, 30, 1, 2, false, false}},
      {"b, 30, 1, 2, f, 'ctx'", {2, 10, 30, 1, 2, true, true}},
      {"a, b, 30, 1, 2, f, 'ctx'", {0, 10, 30, 1, 2, true, true}},
  };
  Vector3Property property;
  module.Lend(property, u"p");
  // All components of a vector are equal, so checking x is enough to tell which value was taken as
  // start and which as end.
  ASSERT_EQ(Run("function f() end a = Vector3(0, 0, 0) b = Vector3(10, 10, 10)"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    property.ClearInterpolate();
    property.value = Vector3(F(2), F(2), F(2));
    ASSERT_EQ(Run(std::string("p:Interpolate(") + c.arguments + ")"), "");
    ASSERT_NE(property.animation, nullptr);
    const InterpolationRecord<Vector3>& record = *property.animation;
    EXPECT_EQ(record.start.x, F(c.expected.from));
    EXPECT_EQ(record.end.x, F(c.expected.to));
    EXPECT_EQ(record.duration, c.expected.frames);
    EXPECT_EQ(record.delay, c.expected.delay);
    EXPECT_EQ(record.easing, c.expected.easing);
    EXPECT_EQ(record.onComplete.IsLive(), c.expected.done);
    EXPECT_EQ(record.completeArgument.IsLive(), c.expected.argument);
  }
  // The count selects the form without a start value, and its end value then refuses nil as
  // argument 2.
  EXPECT_EQ(Run("p:Interpolate(nil, 30, 1, 2)"),
            "test:1: Invalid argument 2 to 'Interpolate' (Vector3 expected, got nil)");
  // Seven arguments select the form with a start value; a passes as argument 2, and the table
  // fails as argument 3.
  EXPECT_EQ(Run("p:Interpolate(a, {}, 30, 1, 2, f, 'ctx')"),
            "test:1: Invalid argument 3 to 'Interpolate' (Vector3 expected, got table)");
  // Not a number 5th: the form without a start value, whose 2nd argument is a frame count, refuses a vector.
  EXPECT_EQ(Run("p:Interpolate(a, b, 30, 1, f)"),
            "test:1: Invalid argument 3 to 'Interpolate' (number expected, got Vector3)");
  EXPECT_EQ(Run("p.Interpolate(RectFProperty(), b, 30, 1, 2)"),
            "test:1: Invalid argument 1 to 'Interpolate' (Vector3Property expected, got RectFProperty)");
  // FixedProperty is left out because the test above covers its wrong argument counts.
  const char* const classes[] = {"RectFProperty", "Vector2Property", "Vector3Property"};
  for (const char* name : classes)
    EXPECT_EQ(Run(std::string(name) + "():Interpolate(1, 2)"),
              std::string("test:1: No matching function for overloaded '") + name + "_Interpolate'");
}

TEST_F(PropertyBinding, AnInterpolationRunsToItsCompletionFunction) {
  PropertyList list;
  FixedProperty opacity;
  RectFProperty area;
  // Adding a property links it to the list, so an interpolation started later from a script shows
  // up in AnimationCount and is driven by the list's Update.
  list.Add(u"Opacity", &opacity);
  list.Add(u"Area", &area);
  module.Lend(opacity, u"opacity");
  module.Lend(area, u"area");
  module.LendEvent(opacity.changed, u"changed");
  // The duration comes before the delay: opacity runs for 4 without waiting, and area waits 2 and
  // then runs for 2. Collecting the arguments in done shows both how often the completion function
  // ran and what it was given.
  ASSERT_EQ(Run("fired = 0 changed:connect(function() fired = fired + 1 end)\n"
                "done = {}\n"
                "opacity:Interpolate(10, 4, 0, Interpolate_Linear,\n"
                "    function(argument) done[#done + 1] = argument end, 'ctx')\n"
                "area:Interpolate(RectF(0, 0, 8, 8), RectF(8, 8, 0, 0), 2, 2, Interpolate_Linear)"),
            "");
  EXPECT_EQ(list.AnimationCount(), 2);
  std::vector<double> seen;
  // Six updates are enough for both. The value is noted after each one so that the whole course
  // can be compared.
  for (int update = 0; update < 6; ++update) {
    list.Update(context, 0);
    seen.push_back(opacity.value.ToFloat());
  }
  // The first update shows the start value, and the next ones move by 10 / 4 = 2.5, so the end is
  // reached on the fifth. The steps are exact in 16.16, which allows an exact comparison.
  EXPECT_EQ(seen, (std::vector<double>{0, 2.5, 5, 7.5, 10, 10}));
  EXPECT_EQ(Run("assert(#done == 1 and done[1] == 'ctx' and fired == 6, fired)"), "");
  EXPECT_EQ(area.value, RectF(F(8), F(8), F(0), F(0)));
  // Finished interpolations leave the count by themselves, without a clear.
  EXPECT_EQ(list.AnimationCount(), 0);
  // A further update must neither call the completion function again nor fire the change event.
  list.Update(context, 0);
  EXPECT_EQ(Run("assert(#done == 1 and fired == 6)"), "");
}

TEST_F(PropertyBinding, ClearingOrRestartingDropsTheRunningInterpolation) {
  PropertyList list;
  Vector2Property offset;
  list.Add(u"Offset", &offset);
  module.Lend(offset, u"p");
  ASSERT_EQ(Run("calls = 0 function f() calls = calls + 1 end\n"
                "p:Interpolate(Vector2(0, 0), Vector2(8, 8), 4, 0, Interpolate_Linear, f)"),
            "");
  list.Update(context, 0);
  list.Update(context, 0);
  // From 0 to 8 in 4 steps is 2 per step. The first update sets the start, and the second gives 2.
  EXPECT_EQ(offset.value, (Vector2{F(2), F(2)}));
  // Clearing stops the movement where it stands: the value does not jump to the end or back to the
  // start, and the next update leaves it at 2.
  ASSERT_EQ(Run("p:ClearInterpolate()"), "");
  EXPECT_EQ(list.AnimationCount(), 0);
  list.Update(context, 0);
  EXPECT_EQ(offset.value, (Vector2{F(2), F(2)}));
  // A restart replaces the running one without calling its completion function.
  ASSERT_EQ(Run("p:Interpolate(Vector2(4, 4), 1, 0, Interpolate_Linear, f)\n"
                "p:Interpolate(Vector2(6, 6), 1, 0, Interpolate_Linear)"),
            "");
  // The second call replaced the first, so the list counts one interpolation, not two.
  EXPECT_EQ(list.AnimationCount(), 1);
  for (int update = 0; update < 3; ++update) list.Update(context, 0);
  // The end value of the second call, 6, shows that nothing of the first, which aimed at 4, is
  // left.
  EXPECT_EQ(offset.value, (Vector2{F(6), F(6)}));
  // f was given to the cleared and to the replaced interpolation, and neither ending counts as
  // completion. The last one has no function.
  EXPECT_EQ(Run("assert(calls == 0)"), "");
}

TEST_F(PropertyBinding, ScriptMadePropertiesAreTheScripts) {
  // The completion function wraps its argument in a table, so a call with nil can be told from no
  // call at all.
  ASSERT_EQ(Run("q = FixedProperty()\n"
                "q:Interpolate(0, 10, 30, 0, 0, function(argument) got = {argument} end)"),
            "");
  // Borrowed from the script: the pointer is valid only until q is collected.
  FixedProperty* made = module.Object<FixedProperty>("q", FixedProperty::s_pvSwigType);
  ASSERT_NE(made, nullptr);
  // q is in no list, so the test updates it itself. The 30 steps need one update more for the
  // start value, which makes 31, so 32 are enough.
  for (int update = 0; update < 32; ++update) made->Update(context, 0);
  EXPECT_EQ(Run("assert(q.value == 10 and got ~= nil and got[1] == nil)"), "");
  // The slot goes with the property's event, when the property goes.
  bool gone = false;
  made->changed.Connect(new GoneSlot(&gone));
  // A copy of a listed property counts in no list.
  PropertyList list;
  // Unlike position, its copy gets an interpolation; the list's count must stay 0 both while it
  // runs and after the copy is collected.
  Vector3Property position;
  list.Add(u"Position", &position);
  module.Lend(position, u"position");
  ASSERT_EQ(Run("copy = Vector3Property(position) copy:Interpolate(Vector3(1, 1, 1), 5, 0, 0)"), "");
  EXPECT_EQ(list.AnimationCount(), 0);
  // Dropping the name position gives up the script's object for a lent property. The C++ property
  // is a local of this test and stays in the list.
  EXPECT_EQ(Run("q = nil copy = nil position = nil collectgarbage() collectgarbage()"), "");
  // The slot was destroyed with q's event, so collecting the script object really destroyed the
  // property it owned.
  EXPECT_TRUE(gone);
  EXPECT_EQ(list.AnimationCount(), 0);
}

}  // namespace
