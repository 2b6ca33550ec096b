// Tests of keyframe tracks: values between, on and beyond keys for each kind of blend, the order
// and uniqueness of keys, spans and changes too large for 32-bit arithmetic, and loading tracks
// from both scene-file encodings.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "support/SceneWriter.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/Easing.h"
#include "tessel7/scene/KeyframeTrack.h"
#include "tessel7/scene/XmlDeserializer.h"

namespace {

using ostrim::fixed;
constexpr int32_t kOne = 65536;

template <class Track>
typename Track::Value At(const Track& track, int32_t frame) {
  typename Track::Value value{};
  EXPECT_TRUE(track.GetValueAt(frame, value));
  return value;
}

TEST(KeyframeTrack, AnEmptyTrackHasNoValue) {
  FixedKeyframeTrack track;
  fixed value = fixed::FromInt(3);
  EXPECT_FALSE(track.GetValueAt(0, value));
  EXPECT_EQ(value, fixed::FromInt(3));
}

TEST(KeyframeTrack, OneKeyframeGivesItsValueEverywhere) {
  IntKeyframeTrack track;
  EXPECT_TRUE(track.AddKeyframe(5, 9));
  for (int32_t frame : {-100, 0, 5, 6, 1000}) EXPECT_EQ(At(track, frame), 9) << frame;
}

TEST(KeyframeTrack, FixedValuesFollowTheLinearCurveBetweenKeys) {
  FixedKeyframeTrack track;
  track.AddKeyframe(0, fixed::FromInt(0));
  track.AddKeyframe(10, fixed::FromInt(100));
  EXPECT_EQ(At(track, 5), fixed::FromInt(50));
  EXPECT_EQ(At(track, -3), fixed::FromInt(0));
  EXPECT_EQ(At(track, 12), fixed::FromInt(100));
  EXPECT_EQ(At(track, 10), fixed::FromInt(100));
}

TEST(KeyframeTrack, IntegersAndColoursBlendLinearlyAndTruncate) {
  IntKeyframeTrack up;
  up.AddKeyframe(0, 0);
  up.AddKeyframe(10, 100);
  EXPECT_EQ(At(up, 3), 30);
  IntKeyframeTrack down;
  down.AddKeyframe(0, 100);
  down.AddKeyframe(3, 0);
  EXPECT_EQ(At(down, 1), 67);  // -100 / 3 truncates toward 0

  ColorKeyframeTrack colour;
  colour.AddKeyframe(0, Color{0, 0, 0, 0});
  colour.AddKeyframe(4, Color{255, 255, 255, 255});
  EXPECT_EQ(At(colour, 1), (Color{63, 63, 63, 63}));
  Color blended;  // falling bytes too; the easing kind is ignored
  colour.InterpolateValue(1, 4, Color{255, 10, 0, 0}, Color{0, 10, 255, 0}, Interpolate_EaseInQuad, blended);
  EXPECT_EQ(blended, (Color{192, 10, 63, 0}));
}

TEST(KeyframeTrack, StepTracksHoldUntilTheNextKey) {
  BoolKeyframeTrack flags;
  flags.AddKeyframe(0, false);
  flags.AddKeyframe(10, true);
  for (int32_t frame = 0; frame < 10; ++frame) EXPECT_FALSE(At(flags, frame)) << frame;
  EXPECT_TRUE(At(flags, 10));
  EXPECT_TRUE(At(flags, 50));

  StringKeyframeTrack names;
  names.AddKeyframe(0, Bstrlib::BString(u"a"));
  names.AddKeyframe(4, Bstrlib::BString(u"b"));
  EXPECT_EQ(std::u16string(At(names, 3).CStr()), u"a");
  EXPECT_EQ(std::u16string(At(names, 4).CStr()), u"b");

  EnumKeyframeTrack states;
  states.AddKeyframe(0, 1);
  states.AddKeyframe(4, 7);
  EXPECT_EQ(At(states, 3), 1);
}

TEST(KeyframeTrack, WordValuesEaseEachWord) {
  Vector3KeyframeTrack track;
  track.AddKeyframe(0, Vector3(0, 10 * kOne, -kOne));
  track.AddKeyframe(4, Vector3(4 * kOne, 0, kOne));
  const Vector3 v = At(track, 1);
  EXPECT_EQ(v.x.raw(), kOne);
  EXPECT_EQ(v.y.raw(), 7 * kOne + kOne / 2);
  EXPECT_EQ(v.z.raw(), -kOne / 2);

  // Script-started interpolations pass an easing kind.
  RectF eased;
  RectFKeyframeTrack rects;
  rects.InterpolateValue(1, 2, RectF{}, RectF{fixed::FromInt(8), {}, {}, fixed::FromInt(-8)}, Interpolate_EaseInQuad,
                         eased);
  EXPECT_EQ(eased, (RectF{fixed::FromInt(2), {}, {}, fixed::FromInt(-2)}));

  // Whole-number rectangles keep the integer part of the eased 16.16 value, rounding down.
  RectKeyframeTrack whole;
  whole.AddKeyframe(0, tessel7::Rect{0, 0, 0, 0});
  whole.AddKeyframe(3, tessel7::Rect{10, -10, 1, -1});
  EXPECT_EQ(At(whole, 1), (tessel7::Rect{3, -4, 0, -1}));
}

TEST(KeyframeTrack, KeysStaySortedAndUnique) {
  IntKeyframeTrack track;
  EXPECT_TRUE(track.AddKeyframe(20, 200));
  EXPECT_TRUE(track.AddKeyframe(0, 0));
  EXPECT_TRUE(track.AddKeyframe(10, 100));
  EXPECT_TRUE(track.AddKeyframe(10, 150));  // the later value wins
  ASSERT_EQ(track.Keyframes().size(), 3u);
  EXPECT_EQ(track.Keyframes()[1].value, 150);
  EXPECT_EQ(At(track, 15), 175);

  // Frames far apart on both sides of 0 order correctly (a difference of them overflows 32 bits).
  const int32_t low = std::numeric_limits<int32_t>::min() + 1, high = std::numeric_limits<int32_t>::max() - 1;
  IntKeyframeTrack wide;
  wide.AddKeyframe(high, 2);
  wide.AddKeyframe(low, 1);
  wide.AddKeyframe(0, 0);
  EXPECT_EQ(wide.Keyframes().front().frame, low);
  EXPECT_EQ(wide.Keyframes().back().frame, high);
}

TEST(KeyframeTrack, LongSpansAndLargeChangesDoNotOverflow) {
  // (end - start) * step overflows 32 bits here.
  IntKeyframeTrack ints;
  ints.AddKeyframe(0, 0);
  ints.AddKeyframe(100000, 2000000000);
  EXPECT_EQ(At(ints, 50000), 1000000000);

  // More than 32767 frames: 16.16 frame counts would wrap.
  FixedKeyframeTrack longSpan;
  longSpan.AddKeyframe(0, fixed::FromInt(0));
  longSpan.AddKeyframe(100000, fixed::FromInt(100));
  EXPECT_EQ(At(longSpan, 50000), fixed::FromInt(50));
  EXPECT_EQ(At(longSpan, 25000), fixed::FromInt(25));

  // A span wider than 32 bits.
  const int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
  FixedKeyframeTrack widest;
  widest.AddKeyframe(low, fixed::FromInt(-10));
  widest.AddKeyframe(high, fixed::FromInt(10));
  EXPECT_NEAR(At(widest, 0).raw(), 0, 2);
  IntKeyframeTrack widestInts;
  widestInts.AddKeyframe(low, -10);
  widestInts.AddKeyframe(high, 10);
  EXPECT_EQ(At(widestInts, 0), 0);

  // A change wider than 32 bits: -20000.0 to 20000.0.
  FixedKeyframeTrack farApart;
  farApart.AddKeyframe(0, fixed::FromInt(-20000));
  farApart.AddKeyframe(4, fixed::FromInt(20000));
  EXPECT_EQ(At(farApart, 1), fixed::FromInt(-10000));
  EXPECT_EQ(At(farApart, 2), fixed::FromInt(0));
  RectKeyframeTrack bigRects;
  bigRects.AddKeyframe(0, tessel7::Rect{-1000000, 0, 0, 0});
  bigRects.AddKeyframe(4, tessel7::Rect{1000000, 0, 0, 0});
  EXPECT_EQ(At(bigRects, 1).x, -500000);
}

// A fixed-point "Position" track written in both encodings.
class TrackFile : public ::testing::TestWithParam<bool> {
 protected:
  DeserializerNodePtr Property(const t7test::SceneWriter& writer) {
    const std::string bytes = GetParam() ? writer.Binary() : writer.Xml();
    if (GetParam())
      m_reader = std::make_unique<BinaryDeserializer>();
    else
      m_reader = std::make_unique<XmlDeserializer>();
    EXPECT_TRUE(m_reader->LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
    DeserializerNodePtr property;
    EXPECT_TRUE(m_reader->GetChild(NameHash(u"Property"), property));
    return property;
  }
  std::unique_ptr<IDeserializer> m_reader;
};

TEST_P(TrackFile, LoadsKeyframesInFrameOrder) {
  t7test::SceneWriter writer;
  auto& keys = writer.Add(u"Property").String(u"Name", u"Position").Bool(u"Animated", true).Add(u"Keyframes");
  keys.Add(u"Keyframe").Int(u"Frame", 10).Words(u"Value", {10 * kOne, 0, 0});
  keys.Add(u"Keyframe").Words(u"Value", {0, kOne, 0});  // no "Frame": frame 0
  keys.Add(u"Other").Int(u"Frame", 5).Words(u"Value", {7, 7, 7});
  keys.Add(u"Keyframe").Int(u"Frame", 10).Words(u"Value", {20 * kOne, 0, 0});

  Vector3KeyframeTrack track;
  EXPECT_TRUE(track.Load(*Property(writer)));
  ASSERT_EQ(track.Keyframes().size(), 2u);
  EXPECT_EQ(track.Keyframes()[0].frame, 0);
  EXPECT_EQ(At(track, 5).x, fixed::FromInt(10));
  EXPECT_EQ(At(track, 5).y.raw(), kOne / 2);
  EXPECT_EQ(At(track, 10).x, fixed::FromInt(20));
}

TEST_P(TrackFile, StopsAtAKeyframeWithoutAValue) {
  t7test::SceneWriter writer;
  auto& keys = writer.Add(u"Property").Add(u"Keyframes");
  keys.Add(u"Keyframe").Int(u"Frame", 1).Int(u"Value", 11);
  keys.Add(u"Keyframe").Int(u"Frame", 2);
  keys.Add(u"Keyframe").Int(u"Frame", 3).Int(u"Value", 33);
  IntKeyframeTrack track;
  EXPECT_FALSE(track.Load(*Property(writer)));
  ASSERT_EQ(track.Keyframes().size(), 1u);
  EXPECT_EQ(track.Keyframes()[0].value, 11);

  t7test::SceneWriter none;
  none.Add(u"Property").String(u"Name", u"Position");
  EXPECT_FALSE(track.Load(*Property(none)));

  t7test::SceneWriter empty;
  empty.Add(u"Property").Add(u"Keyframes");
  IntKeyframeTrack emptyTrack;
  EXPECT_TRUE(emptyTrack.Load(*Property(empty)));
  EXPECT_TRUE(emptyTrack.Keyframes().empty());
}

// An integer track whose values count every time one is copied or moved: the work of storing keys.
struct CountedBlend {
  struct Value {
    static inline long s_moves = 0;
    int32_t v = 0;
    Value() = default;
    Value(const Value& other) : v(other.v) { ++s_moves; }
    Value(Value&& other) noexcept : v(other.v) { ++s_moves; }
    Value& operator=(const Value& other) {
      v = other.v;
      ++s_moves;
      return *this;
    }
    Value& operator=(Value&& other) noexcept {
      v = other.v;
      ++s_moves;
      return *this;
    }
  };
  static Value Interpolate(int64_t, int64_t, const Value& start, const Value&, int32_t) { return start; }
  static bool Read(IDeserializerNode& node, uint32_t hash, Value& value) { return node.GetInt(hash, value.v); }
};

// However the file orders its keyframes, a track of n of them loads with a number of moves of the
// order of n log n (a sorted insert of each in turn moves n^2 / 2 of them when they fall), into the
// keyframes that adding them one by one gives: in frame order, the later of two on one frame.
TEST_P(TrackFile, LoadsManyKeyframesInAnyOrderWithoutMovingThemPerKey) {
  constexpr int kKeys = 4000;
  const struct {
    const char* name;
    int32_t (*frame)(int i);
  } orders[] = {
      {"falling", [](int i) { return kKeys - i; }},
      {"rising", [](int i) { return i; }},
      {"falling, each frame twice", [](int i) { return (kKeys - i) / 2; }},
      {"to and fro", [](int i) { return i % 2 ? i : kKeys * 2 - i; }},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    t7test::SceneWriter writer;
    auto& keys = writer.Add(u"Property").Add(u"Keyframes");
    for (int i = 0; i < kKeys; ++i) keys.Add(u"Keyframe").Int(u"Frame", order.frame(i)).Int(u"Value", i);
    const DeserializerNodePtr property = Property(writer);

    KeyframeTrack<CountedBlend> track;
    track.AddKeyframe(order.frame(0), CountedBlend::Value{});  // one already there, replaced by the file's
    CountedBlend::Value::s_moves = 0;
    EXPECT_TRUE(track.Load(*property));
    EXPECT_LT(CountedBlend::Value::s_moves, 40L * kKeys);

    std::map<int32_t, int32_t> expected;
    for (int i = 0; i < kKeys; ++i) expected[order.frame(i)] = i;
    ASSERT_EQ(track.Keyframes().size(), expected.size());
    auto key = track.Keyframes().begin();
    for (const auto& [frame, value] : expected) {
      ASSERT_EQ(key->frame, frame);
      ASSERT_EQ(key->value.v, value) << frame;
      ++key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scene, TrackFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

}  // namespace
