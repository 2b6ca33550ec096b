// Tests of properties and property lists: change events, script-started interpolations with their
// timing, counting and completion calls, keyframed properties, loading every kind of property from
// both scene-file encodings, file paths and scripts, and copies; copies of values kept up to date
// with every way of changing them; what loading notes for the run's
// problem line (names an object does not have, booleans written neither "True" nor "False").
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "script/PooledState.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/IntProperty.h"
#include "tessel7/scene/MirroredProperty.h"
#include "tessel7/scene/PropertyList.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/RectProperty.h"
#include "tessel7/scene/ScriptProperty.h"
#include "tessel7/scene/SizeProperty.h"
#include "tessel7/scene/StringProperty.h"
#include "tessel7/scene/Vector2Property.h"
#include "tessel7/scene/Vector3Property.h"
#include "tessel7/scene/XmlDeserializer.h"

namespace {

using ostrim::fixed;
constexpr int32_t kOne = 65536;

// Records what a property's change event carried.
struct Recorder {
  void OnInt(const int32_t& value) { ints.push_back(value); }
  void OnText(const Bstrlib::BString& text) { texts.emplace_back(text.CStr()); }
  void OnVector3(Vector3Property& property) { ints.push_back(property.Get().x.raw()); }
  std::vector<int32_t> ints;
  std::vector<std::u16string> texts;
};

struct Interpolation : ::testing::Test {
  Interpolation() {
    list.Add(u"Opacity", &opacity);
    opacity.changed.ConnectMember(&recorder, &Recorder::OnInt);
    EXPECT_EQ(L.Run("calls = {} function done(argument) calls[#calls + 1] = tostring(argument) end"), "");
  }

  // One update pass; whether it asked for more.
  bool Step() {
    tessel7::UpdateContext context;
    list.Update(context, 0);
    return context.m_bMoreUpdatesWanted;
  }
  std::string Calls() {
    EXPECT_EQ(L.Run("return table.concat(calls, ',')", 1), "");
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  }

  t7test::SeededRegistry registry;
  scripttest::PooledState L;
  PropertyList list;
  FixedProperty opacity;
  Recorder recorder;
};

TEST_F(Interpolation, SetFiresOnlyOnAChange) {
  opacity.Set(fixed::FromInt(0));
  EXPECT_TRUE(recorder.ints.empty());
  opacity.Set(fixed::FromInt(2));
  opacity.Set(fixed::FromInt(2));
  EXPECT_EQ(recorder.ints, std::vector<int32_t>{2 * kOne});

  FixedProperty other(fixed::FromInt(3));
  opacity.Set(other);
  EXPECT_EQ(recorder.ints.back(), 3 * kOne);
}

TEST_F(Interpolation, RunsEveryStepThenCompletes) {
  opacity.Interpolate(fixed::FromInt(0), fixed::FromInt(10), 2, 0, Interpolate_Linear, L.Global("done"),
                      L.Global("math"));
  EXPECT_EQ(list.AnimationCount(), 1);
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Step());
  EXPECT_EQ(recorder.ints, (std::vector<int32_t>{0, 5 * kOne, 10 * kOne}));
  EXPECT_EQ(Calls(), "");

  EXPECT_FALSE(Step());
  EXPECT_EQ(recorder.ints.back(), 10 * kOne);
  EXPECT_EQ(recorder.ints.size(), 4u);
  EXPECT_EQ(Calls().rfind("table:", 0), 0u);  // called once, with its argument
  EXPECT_FALSE(opacity.animation);
  EXPECT_EQ(list.AnimationCount(), 0);

  Step();  // nothing animates any more
  EXPECT_EQ(recorder.ints.size(), 4u);
}

TEST_F(Interpolation, NoFramesCompletesOnTheNextUpdate) {
  opacity.Interpolate(fixed::FromInt(1), fixed::FromInt(7), 0, 0, Interpolate_Linear, L.Global("done"));
  EXPECT_TRUE(recorder.ints.empty());
  Step();
  EXPECT_EQ(opacity.Get(), fixed::FromInt(7));
  EXPECT_EQ(recorder.ints, std::vector<int32_t>{7 * kOne});
  EXPECT_EQ(Calls(), "nil");
}

TEST_F(Interpolation, ADelayWaitsWithoutFiring) {
  opacity.Interpolate(fixed::FromInt(0), fixed::FromInt(4), 4, 3, Interpolate_Linear);
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Step());
  EXPECT_TRUE(recorder.ints.empty());
  EXPECT_TRUE(Step());
  EXPECT_EQ(recorder.ints, std::vector<int32_t>{0});
  EXPECT_TRUE(Step());
  EXPECT_EQ(recorder.ints.back(), kOne);
}

TEST_F(Interpolation, ARestartKeepsItsCountAndClearingStopsWhereItIs) {
  opacity.Interpolate(fixed::FromInt(0), fixed::FromInt(10), 10, 0, Interpolate_Linear, L.Global("done"));
  Step();
  Step();
  opacity.Interpolate(fixed::FromInt(100), fixed::FromInt(200), 4, 0, Interpolate_Linear, L.Global("done"));
  EXPECT_EQ(list.AnimationCount(), 1);
  Step();
  Step();
  EXPECT_EQ(opacity.Get(), fixed::FromInt(125));

  opacity.ClearInterpolate();
  EXPECT_EQ(list.AnimationCount(), 0);
  EXPECT_FALSE(opacity.animation);
  const size_t fired = recorder.ints.size();
  Step();
  EXPECT_EQ(opacity.Get(), fixed::FromInt(125));
  EXPECT_EQ(recorder.ints.size(), fired);
  EXPECT_EQ(Calls(), "");
}

TEST_F(Interpolation, EasesThroughTheCurve) {
  opacity.Interpolate(fixed::FromInt(0), fixed::FromInt(100), 2, 0, Interpolate_EaseInQuad);
  Step();
  Step();
  EXPECT_EQ(opacity.Get(), fixed::FromInt(25));
}

TEST_F(Interpolation, ScriptSlotsReceiveWhatTheEventCarries) {
  ASSERT_EQ(L.Run("seen = {} function slot(...) local n = select('#', ...) local parts = {n} "
                  "for i = 1, n do parts[#parts + 1] = tostring((select(i, ...))) end "
                  "seen[#seen + 1] = table.concat(parts, ' ') end"),
            "");
  IntProperty count;
  StringProperty title;
  ColorProperty color;
  RectFProperty viewport;
  count.changed.connect(L.Global("slot"));
  title.changed.connect(L.Global("slot"), L.Global("slot"));
  color.changed.connect(L.Global("slot"), L.Global("seen"));
  viewport.changed.connect(L.Global("slot"));
  count.Set(42);
  title.Set(Bstrlib::BString(u"Ж"));
  color.Set(Color{1, 2, 3, 4});
  viewport.Set(RectF{fixed::FromInt(1), {}, {}, {}});
  ASSERT_EQ(L.Run("return table.concat(seen, ';')", 1), "");
  const std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  // The number; the context then the text; the context alone (colours don't reach scripts); and
  // the rectangle as one value (nil until a module registers its script class in this process).
  EXPECT_EQ(text.substr(0, text.find("function")), "1 42;2 ");
  EXPECT_NE(text.find(" \xD0\x96;1 table: "), std::string::npos) << text;
  const std::string last = text.substr(text.rfind(';'));
  EXPECT_TRUE(last == ";1 nil" || last.rfind(";1 userdata: ", 0) == 0) << last;
}

// Copies made by scripts belong to no list: their interpolations count nowhere.
TEST_F(Interpolation, ACopyCountsIntoNoList) {
  opacity.Set(fixed::FromInt(4));
  FixedProperty copy(opacity);
  EXPECT_EQ(copy.Get(), fixed::FromInt(4));
  EXPECT_EQ(copy.animationCounter, nullptr);
  EXPECT_FALSE(copy.IsAnimatable());
  copy.Interpolate(fixed::FromInt(0), fixed::FromInt(1), 3, 0, Interpolate_Linear);
  EXPECT_EQ(list.AnimationCount(), 0);
  copy.Set(fixed::FromInt(9));  // the copy has no connections
  EXPECT_EQ(recorder.ints.size(), 1u);

  PropertyList other;
  other.Add(u"Copy", &copy);  // joining a list brings the running interpolation's count along
  EXPECT_EQ(other.AnimationCount(), 1);
  copy.ClearInterpolate();
  EXPECT_EQ(other.AnimationCount(), 0);
}

// A completion function that deletes the object owning the property and its list, as a script
// deletes: it is retired at once and freed at the next safe point.
struct Owner final : ostrim::Lifetime {
  Owner() {
    properties.Add(u"A", &a);
    properties.Add(u"B", &b);
  }
  ~Owner() { ++deleted; }
  PropertyList properties;
  FixedProperty a;
  FixedProperty b;
  static inline int deleted = 0;
};
Owner* g_owner = nullptr;

int DeleteOwner(lua_State*) {
  ostrim::DeferredDelete::Discard(g_owner);
  return 0;
}

TEST_F(Interpolation, ACompletionMayDeleteTheOwner) {
  lua_pushcfunction(L, DeleteOwner);
  lua_setglobal(L, "deleteOwner");
  g_owner = new Owner;
  g_owner->a.Interpolate(fixed::FromInt(0), fixed::FromInt(1), 0, 0, Interpolate_Linear, L.Global("deleteOwner"));
  g_owner->b.Interpolate(fixed::FromInt(0), fixed::FromInt(1), 5, 0, Interpolate_Linear);
  tessel7::UpdateContext context;
  g_owner->properties.Update(context, 0, g_owner);
  EXPECT_TRUE(g_owner->LifeEnded());
  EXPECT_EQ(Owner::deleted, 0) << "freed only at a safe point";
  ostrim::DeferredDelete::Flush();
  EXPECT_EQ(Owner::deleted, 1);
}

// Loads into `list` its property `name`, animated from `first` at frame 0 to `last` at frame 4.
bool LoadKeyframes(PropertyList& list, const char16_t* name, int32_t first, int32_t last) {
  t7test::SceneWriter writer;
  auto& keys = writer.Add(u"Object").Add(u"Property").String(u"Name", name).Bool(u"Animated", true).Add(u"Keyframes");
  keys.Add(u"Keyframe").Int(u"Frame", 0).Int(u"Value", first);
  keys.Add(u"Keyframe").Int(u"Frame", 4).Int(u"Value", last);
  XmlDeserializer reader;
  const std::string bytes = writer.Xml();
  DeserializerNodePtr object;
  return reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size())) &&
         reader.GetChild(NameHash(u"Object"), object) && list.Load(*object);
}

TEST(Property, KeyframedPropertiesFireOnEveryUpdate) {
  PropertyList list;
  IntProperty count;
  count.SetAnimatable(true);
  list.Add(u"Count", &count);
  Recorder recorder;
  count.changed.ConnectMember(&recorder, &Recorder::OnInt);
  EXPECT_TRUE(LoadKeyframes(list, u"Count", 0, 40));
  EXPECT_TRUE(count.IsAnimated());
  EXPECT_EQ(list.AnimationCount(), 1);
  EXPECT_EQ(recorder.ints, std::vector<int32_t>{0});  // the load fires once

  tessel7::UpdateContext context;
  for (int32_t frame : {1, 1, 9}) list.Update(context, frame);
  EXPECT_EQ(recorder.ints, (std::vector<int32_t>{0, 10, 10, 40}));
  EXPECT_FALSE(context.m_bMoreUpdatesWanted);  // keyframes follow the clip's frames
}

// Whatever changes the value (the load, a keyframe or interpolation step, Set, a script's write
// through the binding), the owner's copy holds it before the change event fires.
TEST(Property, AMirroredValueIsCopiedBeforeEveryChangeEvent) {
  PropertyList list;
  tessel7::MirroredProperty<EnumProperty, int32_t> blend(7);
  blend.SetAnimatable(true);
  list.Add(u"Blend", &blend);
  int32_t copy = 0;
  blend.MirrorInto(&copy);
  EXPECT_EQ(copy, 7);
  // What each change event carried, and the copy as the event found it.
  std::vector<std::pair<int32_t, int32_t>> seen;
  struct Watcher {
    void OnChange(const int32_t& value) { seen->emplace_back(value, *copy); }
    std::vector<std::pair<int32_t, int32_t>>* seen;
    const int32_t* copy;
  } watcher{&seen, &copy};
  blend.changed.ConnectMember(&watcher, &Watcher::OnChange);

  ASSERT_TRUE(LoadKeyframes(list, u"Blend", 1, 5));
  tessel7::UpdateContext context;
  list.Update(context, 9);
  blend.Set(2);
  blend.value = 3;  // as the script binding writes it
  blend.FireChanged();
  blend.animated = false;
  blend.Interpolate(0, 4, 1, 0, Interpolate_Linear);
  for (int step = 0; step < 3; ++step) list.Update(context, 9);  // the start, the end, then done
  ASSERT_EQ(seen.size(), 7u);  // the load, a keyframe, Set, the binding's write, three steps
  for (const auto& [value, copied] : seen) EXPECT_EQ(copied, value);
  EXPECT_EQ(seen[1].first, 5);
  EXPECT_EQ(copy, blend.Get());
}

// One "Object" holding a "Property" element for every kind, read in both encodings.
class PropertyFile : public ::testing::TestWithParam<bool> {
 protected:
  DeserializerNodePtr Object(const t7test::SceneWriter& writer) {
    const std::string bytes = GetParam() ? writer.Binary() : writer.Xml();
    if (GetParam())
      m_reader = std::make_unique<BinaryDeserializer>();
    else
      m_reader = std::make_unique<XmlDeserializer>();
    EXPECT_TRUE(m_reader->LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
    m_reader->folder = u"\\Scenes\\";
    DeserializerNodePtr object;
    EXPECT_TRUE(m_reader->GetChild(NameHash(u"Object"), object));
    return object;
  }
  std::unique_ptr<IDeserializer> m_reader;
};

TEST_P(PropertyFile, LoadsEveryKindOfValue) {
  t7test::SceneWriter writer;
  auto& object = writer.Add(u"Object");
  auto property = [&](const char16_t* name) -> t7test::SceneWriter::Element& {
    return object.Add(u"Property").String(u"Name", name);
  };
  property(u"Visible").Bool(u"Value", true);
  property(u"Count").Int(u"Value", -12);
  property(u"Opacity").Int(u"Value", 98304);
  property(u"State").Int(u"Value", 1);
  property(u"Title").String(u"Value", u"Заголовок 标题");
  property(u"Color").Color(u"Value", 1, 2, 3, 4);
  property(u"Size").Words(u"Value", {240 * kOne, 320 * kOne});
  property(u"Offset").Words(u"Value", {kOne, -kOne});
  property(u"Position").Words(u"Value", {10 * kOne, 20 * kOne, 0});
  property(u"Viewport").Words(u"Value", {0, 0, kOne, kOne / 2});
  property(u"Bounds").Words(u"Value", {1, 2, 3, 4});
  property(u"Unknown").Int(u"Value", 5);
  object.Add(u"Property").Int(u"Value", 5);           // no name
  object.Add(u"Property").String(u"Name", u"Count");  // no value: stays as loaded before

  BoolProperty visible;
  IntProperty count(7);
  FixedProperty opacity;
  EnumProperty state(0);
  StringProperty title;
  ColorProperty color;
  SizeProperty size;
  Vector2Property offset;
  Vector3Property position;
  RectFProperty viewport;
  RectProperty bounds;
  PropertyList list;
  list.Add(u"Visible", &visible);
  list.Add(u"Count", &count);
  list.Add(u"Opacity", &opacity);
  list.Add(u"State", &state);
  list.Add(u"Title", &title);
  list.Add(u"Color", &color);
  list.Add(u"Size", &size);
  list.Add(u"Offset", &offset);
  list.Add(u"Position", &position);
  list.Add(u"Viewport", &viewport);
  list.Add(u"Bounds", &bounds);

  Recorder recorder;
  count.changed.ConnectMember(&recorder, &Recorder::OnInt);
  title.changed.ConnectMember(&recorder, &Recorder::OnText);
  position.changed.ConnectMember(&recorder, &Recorder::OnVector3);
  EXPECT_TRUE(list.Load(*Object(writer)));

  EXPECT_TRUE(visible.Get());
  EXPECT_EQ(count.Get(), -12);
  EXPECT_EQ(opacity.Get().raw(), 98304);
  EXPECT_EQ(state.Get(), 1);
  EXPECT_EQ(std::u16string(title.Get().CStr()), u"Заголовок 标题");
  EXPECT_EQ(color.Get(), (Color{1, 2, 3, 4}));
  EXPECT_EQ(size.Get(), (Size{fixed::FromInt(240), fixed::FromInt(320)}));
  EXPECT_EQ(offset.Get(), (Vector2{fixed::FromInt(1), fixed::FromInt(-1)}));
  EXPECT_EQ(position.Get().y, fixed::FromInt(20));
  EXPECT_EQ(viewport.Get(), (RectF{{}, {}, fixed::FromInt(1), fixed::FromRaw(kOne / 2)}));
  EXPECT_EQ(bounds.Get(), (tessel7::Rect{1, 2, 3, 4}));
  EXPECT_EQ(recorder.ints, (std::vector<int32_t>{-12, 10 * kOne}));
  EXPECT_EQ(recorder.texts, std::vector<std::u16string>{u"Заголовок 标题"});
  EXPECT_EQ(list.AnimationCount(), 0);
}

TEST_P(PropertyFile, AnUnanimatablePropertyReadsItsValue) {
  t7test::SceneWriter writer;
  auto& element =
      writer.Add(u"Object").Add(u"Property").String(u"Name", u"Count").Bool(u"Animated", true).Int(u"Value", 3);
  element.Add(u"Keyframes").Add(u"Keyframe").Int(u"Frame", 0).Int(u"Value", 9);
  IntProperty count;
  PropertyList list;
  list.Add(u"Count", &count);
  list.Load(*Object(writer));
  EXPECT_FALSE(count.IsAnimated());
  EXPECT_EQ(count.Get(), 3);
  EXPECT_EQ(list.AnimationCount(), 0);
}

TEST_P(PropertyFile, TheLaterOfTwoPropertiesUnderOneNameIsLoaded) {
  t7test::SceneWriter writer;
  writer.Add(u"Object").Add(u"Property").String(u"Name", u"Count").Int(u"Value", 3);
  IntProperty first, second;
  PropertyList list;
  list.Add(u"Count", &first);
  list.Add(u"Count", &second);
  list.Load(*Object(writer));
  EXPECT_EQ(first.Get(), 0);
  EXPECT_EQ(second.Get(), 3);
}

TEST_P(PropertyFile, FilePathsResolveAgainstTheScenesFolder) {
  t7test::SceneWriter writer;
  writer.Add(u"Object").Add(u"Property").String(u"Name", u"Texture Path").String(u"Value", u"img\\a.png");
  FilepathProperty path;
  PropertyList list;
  list.Add(u"Texture Path", &path);
  Recorder recorder;
  path.changed.ConnectMember(&recorder, &Recorder::OnText);
  list.Load(*Object(writer));
  EXPECT_EQ(recorder.texts, std::vector<std::u16string>{u"img\\a.png"});
  EXPECT_EQ(std::u16string(path.Get().CStr()), u"\\Scenes\\img\\a.png");
  EXPECT_EQ(std::u16string(path.GetWrittenPath().CStr()), u"img\\a.png");
  EXPECT_FALSE(path.IsAnimated());
}

TEST_P(PropertyFile, ScriptsAreTextInXmlAndBytesInBinary) {
  const bool binary = GetParam();
  t7test::SceneWriter writer;
  auto& element = writer.Add(u"Object").Add(u"Property").String(u"Name", u"Script");
  if (binary)
    element.Blob(u"Value", {0x1B, 'L', 'u', 'a', 0});
  else
    element.String(u"Value", u"print('hi')");
  ScriptProperty script;
  PropertyList list;
  list.Add(u"Script", &script);
  Recorder recorder;
  script.changed.ConnectMember(&recorder, &Recorder::OnText);
  list.Load(*Object(writer));
  ASSERT_EQ(recorder.texts.size(), 1u);
  if (binary) {
    EXPECT_EQ(recorder.texts[0], u"");
    ASSERT_EQ(script.blob.Length(), 5u);
    EXPECT_EQ(script.blob.Bytes()[1], 'L');
    ScriptProperty copy(script);
    EXPECT_EQ(copy.blob.Length(), 5u);
    EXPECT_NE(copy.blob.Bytes(), script.blob.Bytes());
  } else {
    EXPECT_EQ(recorder.texts[0], u"print('hi')");
    EXPECT_TRUE(script.blob.Empty());
  }
}

// A name the object does not have is skipped and noted for the run's problem line with the object:
// its type and, wherever its "Instance Name" lies among its properties, that name; and with the
// object's property it may have meant, one or two edits away.
TEST_P(PropertyFile, ANameTheObjectDoesNotHaveIsNotedWithTheObject) {
  const struct {
    const char16_t* instanceName;
    const char* noted;
  } cases[] = {{u"Title",
                "\"Colour\" (did you mean \"Color\"?) in GLESText \"Title\", \"Bold \" (did you mean \"Bold\"?) in "
                "GLESText \"Title\", \"Frobnicate\" in GLESText \"Title\""},
               {nullptr,
                "\"Colour\" (did you mean \"Color\"?) in a GLESText, \"Bold \" (did you mean \"Bold\"?) in a GLESText, "
                "\"Frobnicate\" in a GLESText"}};
  for (const auto& c : cases) {
    t7test::SceneWriter writer;
    auto& object = writer.Add(u"Object");
    object.Add(u"Property").String(u"Name", u"Colour").Color(u"Value", 1, 2, 3, 4);
    object.Add(u"Property").String(u"Name", u"Bold ").Bool(u"Value", true);
    object.Add(u"Property").String(u"Name", u"Frobnicate").Bool(u"Value", true);
    if (c.instanceName) object.Add(u"Property").String(u"Name", u"Instance Name").String(u"Value", c.instanceName);
    StringProperty name;
    ColorProperty color;
    BoolProperty bold;
    PropertyList list;
    list.Add(u"Instance Name", &name);
    list.Add(u"Color", &color);
    list.Add(u"Bold", &bold);
    ProblemTally::Reset();
    list.Load(*Object(writer), u"GLESText");
    EXPECT_EQ(ProblemTally::Summary(),
              std::string("3 properties skipped (names their objects do not have): ") + c.noted);
  }
  ProblemTally::Reset();
}

INSTANTIATE_TEST_SUITE_P(Scene, PropertyFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

TEST(Property, AValueThatCannotBeReadWholeLeavesTheOldOne) {
  const std::u16string text = u"\uFEFF<Object><Property Name=\"Position\" Value=\"10 20 30\"/></Object>";
  XmlDeserializer reader;
  ASSERT_TRUE(reader.LoadMemory(text.data(), static_cast<int>(text.size() * 2)));
  DeserializerNodePtr object;
  ASSERT_TRUE(reader.GetChild(NameHash(u"Object"), object));
  Vector3Property position(Vector3(1, 2, 3));
  PropertyList list;
  list.Add(u"Position", &position);
  Recorder recorder;
  position.changed.ConnectMember(&recorder, &Recorder::OnVector3);
  list.Load(*object);
  EXPECT_EQ(position.Get().x.raw(), 1);
  EXPECT_EQ(position.Get().y.raw(), 2);
  EXPECT_EQ(position.Get().z.raw(), 3);
  EXPECT_TRUE(recorder.ints.empty());
}

// A boolean reads as true only when written "True"; any text but "True" and "False" reads as false
// as it always has, and is noted for the run's problem line with the property, the text as written
// and the object ("Animated" too, which every animatable property reads).
TEST(Property, ABooleanWrittenNeitherTrueNorFalseReadsAsFalseAndIsNoted) {
  const struct {
    const char16_t* text;
    bool value;
    const char* noted;  // empty: nothing
  } cases[] = {
      {u"True", true, ""},
      {u"False", false, ""},
      {u"true", false, "1 boolean read as False (neither True nor False): \"Bold\" Value=\"true\" in GLESText \"Title\""},
      {u"1", false, "1 boolean read as False (neither True nor False): \"Bold\" Value=\"1\" in GLESText \"Title\""},
      {u"", false, "1 boolean read as False (neither True nor False): \"Bold\" Value=\"\" in GLESText \"Title\""},
  };
  for (const auto& c : cases) {
    const std::u16string text = u"\uFEFF<Object Type=\"GLESText\"><Property Name=\"Instance Name\" Value=\"Title\"/>"
                                u"<Property Name=\"Bold\" Value=\"" + std::u16string(c.text) + u"\"/></Object>";
    XmlDeserializer reader;
    ASSERT_TRUE(reader.LoadMemory(text.data(), static_cast<int>(text.size() * 2)));
    DeserializerNodePtr object;
    ASSERT_TRUE(reader.GetChild(NameHash(u"Object"), object));
    BoolProperty bold(!c.value);
    StringProperty name;
    PropertyList list;
    list.Add(u"Bold", &bold);
    list.Add(u"Instance Name", &name);
    ProblemTally::Reset();
    list.Load(*object, u"GLESText");
    EXPECT_EQ(bold.Get(), c.value) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(ProblemTally::Summary(), c.noted);
  }
  const std::u16string animated = u"\uFEFF<Object Type=\"GLESSprite2D\"><Property Name=\"Opacity\" Animated=\"true\" "
                                  u"Value=\"65536\"/></Object>";
  XmlDeserializer reader;
  ASSERT_TRUE(reader.LoadMemory(animated.data(), static_cast<int>(animated.size() * 2)));
  DeserializerNodePtr object;
  ASSERT_TRUE(reader.GetChild(NameHash(u"Object"), object));
  FixedProperty opacity;
  opacity.SetAnimatable(true);
  PropertyList list;
  list.Add(u"Opacity", &opacity);
  ProblemTally::Reset();
  list.Load(*object, u"GLESSprite2D");
  EXPECT_FALSE(opacity.IsAnimated());
  EXPECT_EQ(ProblemTally::Summary(),
            "1 boolean read as False (neither True nor False): \"Opacity\" Animated=\"true\" in a GLESSprite2D");
  ProblemTally::Reset();
}

// An object holding its list and properties, as scene objects do.
struct PropertyHolder {
  PropertyList list;
  IntProperty a{1};
  IntProperty b{2};
};

// Lists of objects of one class share how their properties are laid out, yet each finds its own;
// a property the owner does not hold (made apart) is kept all the same. Either way the later of
// two registrations under one hash stands, and updates go in ascending hash order.
TEST(Property, ListsFindTheirOwnPropertiesWhereverTheyLie) {
  PropertyHolder first, second;
  for (PropertyHolder* owner : {&first, &second}) {
    owner->list.Add(u"B", &owner->a);
    owner->list.Add(u"A", &owner->b);
  }
  EXPECT_EQ(first.list.Find(NameHash(u"B")), &first.a);
  EXPECT_EQ(second.list.Find(NameHash(u"B")), &second.a);
  EXPECT_EQ(second.list.Find(NameHash(u"A")), &second.b);
  EXPECT_EQ(second.list.Find(NameHash(u"D")), nullptr);

  auto apart = std::make_unique<IntProperty>(3);
  second.list.Add(u"B", apart.get());
  second.list.Add(u"C", &second.a);
  EXPECT_EQ(second.list.Find(NameHash(u"B")), apart.get());
  EXPECT_EQ(second.list.Find(NameHash(u"A")), &second.b);
  EXPECT_EQ(second.list.Find(NameHash(u"C")), &second.a);
  EXPECT_EQ(first.list.Find(NameHash(u"B")), &first.a) << "the other list keeps its own";

  Recorder recorder;
  for (IntProperty* property : {&second.a, &second.b, apart.get()}) {
    property->changed.ConnectMember(&recorder, &Recorder::OnInt);
    property->Interpolate(property->Get(), property->Get(), 0, 0, Interpolate_Linear);
  }
  tessel7::UpdateContext context;
  second.list.Update(context, 0);
  EXPECT_EQ(recorder.ints, (std::vector<int32_t>{2, 3, 1}));  // "A", "B", "C": ascending hashes
}

TEST(Property, EnumerationsKeepTheOwnersChoices) {
  static const EnumChoice kPlayStates[] = {{1, u"Play"}, {0, u"Stop"}};
  EnumProperty state(0);
  state.SetChoices(kPlayStates, 2);
  ASSERT_EQ(state.Choices().size(), 2u);
  EXPECT_EQ(state.Choices().begin()->second, u"Stop");
}

}  // namespace
