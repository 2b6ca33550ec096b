// Tests of the text cache under a virtual clock: which items leave when the 16 MiB limit is reached
// (least recently found, added or replaced first, in whole seconds), the size total through
// replacements, data larger than the limit, the assertions of a wrong existence or a zero key, keys
// that a hash or run-together vector components alone would confuse, and the engine's stop.
#include "tessel7/text/TextCache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "tessel7/engine/Lifecycle.h"
#include "tessel7/foundation/NameHash.h"

namespace {

using tessel7::TextCache;
using tessel7::TextCacheKey;
using tessel7::TextCacheKeyValues;

// Sizes are given in these units so that the sums of a case can be read against the limit of 16 of
// them.
constexpr int32_t kMiB = 0x100000;
constexpr int32_t kLimit = 0x1000000;

// Gives each one-letter name its own key text, such as "text a" for 'a'.
TextCacheKey Key(char name) { return TextCacheKey(u"text " + std::u16string(1, char16_t(name))); }

// Every byte of an item's data; tells apart the writes of a case.
uint8_t Fill(char name, int32_t length) { return static_cast<uint8_t>(name * 7 + length); }

// The cache is shared by the whole process, so it is emptied on both sides of a test. The
// constructor's body runs after the clock and the trace are made and the destructor's before they
// end, so both calls to Clear happen under them.
class TextCacheTest : public ::testing::Test {
 protected:
  TextCacheTest() { cache().Clear(); }
  ~TextCacheTest() override { cache().Clear(); }
  static TextCache& cache() { return TextCache::Instance(); }  // the engine's stop makes a new one

  t7test::ScopedVirtualClock clock;
  t7test::CapturedTrace trace;
};

// A 's' step leaves name and length at zero, and a 'f' step needs no length.
struct Step {
  char op;  // 'a' add, 'r' replace, 'f' find, 's' one second passes
  char name = 0;
  int32_t length = 0;
};

// The length also picks out which write survived, since Fill mixes it into the bytes.
struct Survivor {
  char name;
  int32_t length;
};

struct CacheCase {
  const char* name;
  std::vector<Step> steps;
  // What the last add, replace or find returned; a 's' step does not change it.
  bool lastResult;
  std::vector<Survivor> survivors;  // with the length of their data; every other item is gone
  // With null the trace must be empty, so an unexpected assertion fails the case too.
  const char* assertion = nullptr;  // the one expected, or null
};
void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.name; }

// Takes the parameter through WithParamInterface because TextCacheTest already derives from Test;
// TestWithParam would bring in a second Test base.
class TextCacheCases : public TextCacheTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(TextCacheCases, KeepTheRecentlyUsedWithinTheLimit) {
  const CacheCase& c = GetParam();
  bool result = false;
  for (const Step& step : c.steps) {
    // This buffer ends with its step, while the survivors' bytes are read after the loop, so the
    // cache has to hold its own copy of the data.
    const std::vector<uint8_t> data(static_cast<size_t>(step.length), Fill(step.name, step.length));
    const uint8_t* found = nullptr;
    int32_t length = 0;
    switch (step.op) {
      case 'a': result = cache().Add(Key(step.name), data.data(), step.length); break;
      case 'r': result = cache().Replace(Key(step.name), data.data(), step.length); break;
      case 'f': result = cache().Find(Key(step.name), found, length); break;
      case 's': clock.Advance(1000); break;
    }
  }
  EXPECT_EQ(result, c.lastResult);

  // The cache's running total must equal the sum of what is left, which shows a replacement that
  // forgot to take off the old length or an item that left without being subtracted.
  uint32_t total = 0;
  for (const Survivor& s : c.survivors) total += static_cast<uint32_t>(s.length);
  EXPECT_EQ(cache().GetCachedSize(), total);
  // Goes through the names of the steps rather than the survivors, so items that should have left
  // are checked as well.
  for (const Step& step : c.steps) {
    if (step.op == 's') continue;
    bool survives = false;
    for (const Survivor& s : c.survivors) survives |= s.name == step.name;
    EXPECT_EQ(cache().InternalExistElement(Key(step.name)), survives) << step.name;
  }
  for (const Survivor& s : c.survivors) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(cache().Find(Key(s.name), data, length)) << s.name;
    EXPECT_EQ(length, s.length) << s.name;
    // The first and last bytes show that the data is from the expected write and complete. For 'a'
    // with 100 bytes Fill gives 97 * 7 + 100 = 779, kept as 11; with 200 bytes it gives 879, kept
    // as 111.
    EXPECT_EQ(data[0], Fill(s.name, s.length)) << s.name;
    EXPECT_EQ(data[s.length - 1], Fill(s.name, s.length)) << s.name;
  }

  if (c.assertion != nullptr) {
    EXPECT_TRUE(trace.Contains(std::string("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - ") + c.assertion))
        << trace.Text();
  } else {
    EXPECT_EQ(trace.Text(), "");
  }
}

// In MiB: 6 + 6 + 6 = 18 is over 16, so the oldest item leaves and 12 remain. With 4 + 4 + 4 and a
// new 12, two leave, since 4 + 12 is exactly 16 and fits. A find one second later moves 'a' behind
// 'b', so 'b' leaves; within the same second the order stays and 'a' leaves. Growing 'b' from 8 to
// 12 makes 20 and drops 'a'. Data over the limit, or a replacement of a missing key, returns false
// and leaves the cache empty, while adding a present key changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCacheCases,
    ::testing::Values(
        CacheCase{"TheOldestLeavesFirst",
                  {{'a', 'a', 6 * kMiB}, {'s'}, {'a', 'b', 6 * kMiB}, {'s'}, {'a', 'c', 6 * kMiB}},
                  true,
                  {{'b', 6 * kMiB}, {'c', 6 * kMiB}}},
        CacheCase{"AsManyLeaveAsNeeded",
                  {{'a', 'a', 4 * kMiB}, {'a', 'b', 4 * kMiB}, {'a', 'c', 4 * kMiB}, {'a', 'd', 12 * kMiB}},
                  true,
                  {{'c', 4 * kMiB}, {'d', 12 * kMiB}}},
        CacheCase{"AFindMakesAnItemNewerThanThoseOfEarlierSeconds",
                  {{'a', 'a', 6 * kMiB}, {'s'}, {'a', 'b', 6 * kMiB}, {'s'}, {'f', 'a'}, {'a', 'c', 6 * kMiB}},
                  true,
                  {{'a', 6 * kMiB}, {'c', 6 * kMiB}}},
        CacheCase{"AFindInTheSameSecondKeepsTheItemsPlace",
                  {{'a', 'a', 6 * kMiB}, {'a', 'b', 6 * kMiB}, {'f', 'a'}, {'a', 'c', 6 * kMiB}},
                  true,
                  {{'b', 6 * kMiB}, {'c', 6 * kMiB}}},
        CacheCase{"AReplacementMakesAnItemNewer",
                  {{'a', 'a', 6 * kMiB}, {'s'}, {'a', 'b', 6 * kMiB}, {'s'}, {'r', 'a', 5 * kMiB}, {'a', 'c', 6 * kMiB}},
                  true,
                  {{'a', 5 * kMiB}, {'c', 6 * kMiB}}},
        CacheCase{"AReplacementOfAnotherLengthKeepsTheSum",
                  {{'a', 'a', 1000}, {'a', 'b', 2000}, {'r', 'a', 5000}, {'r', 'b', 10}},
                  true,
                  {{'a', 5000}, {'b', 10}}},
        CacheCase{"AGrowingReplacementDropsOlderItems",
                  {{'a', 'a', 8 * kMiB}, {'s'}, {'a', 'b', 8 * kMiB}, {'r', 'b', 12 * kMiB}},
                  true,
                  {{'b', 12 * kMiB}}},
        CacheCase{"ReplacingTheOnlyItemBeyondTheLimitEmptiesTheCache",
                  {{'a', 'a', 100}, {'r', 'a', kLimit + 1}},
                  false,
                  {}},
        CacheCase{"ReplacingBeyondTheLimitByMoreThanTheItemEmptiesTheCache",
                  {{'a', 'a', 100}, {'a', 'b', 100}, {'r', 'a', kLimit + 200}},
                  false,
                  {}},
        CacheCase{"AnItemOfExactlyTheLimitFitsAnEmptyCache", {{'a', 'a', kLimit}}, true, {{'a', kLimit}}},
        CacheCase{"AnItemBeyondTheLimitEmptiesTheCache",
                  {{'a', 'a', 100}, {'a', 'b', kLimit + 1}},
                  false,
                  {}},
        CacheCase{"AddingAPresentKeyKeepsItsData",
                  {{'a', 'a', 100}, {'a', 'a', 200}},
                  false,
                  {{'a', 100}},
                  "InternalExistElement( nHashValue ) == false in .\\src\\TextCache at line 231"},
        CacheCase{"ReplacingAMissingKeyEmptiesTheCache",
                  {{'a', 'a', 100}, {'r', 'b', 100}},
                  false,
                  {},
                  "InternalExistElement( nHashValue ) == true in .\\src\\TextCache at line 262"}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// A bad key is traced and the call returns false; bad data throws instead.
TEST_F(TextCacheTest, AZeroKeyAndBadDataAreReported) {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  EXPECT_FALSE(cache().Find(TextCacheKey(u""), data, length));
  EXPECT_TRUE(trace.Contains("0 != nHashValue in .\\src\\TextCache at line 200")) << trace.Text();

  const uint8_t byte = 1;
  // Neither a null pointer nor a length of zero leaves anything behind: the Add that follows uses
  // the same key and succeeds.
  EXPECT_THROW(cache().Add(Key('a'), nullptr, 1), std::invalid_argument);
  EXPECT_THROW(cache().Add(Key('a'), &byte, 0), std::invalid_argument);
  ASSERT_TRUE(cache().Add(Key('a'), &byte, 1));
  // A Replace that throws keeps the old item, so the total is still its one byte; a replacement
  // too large for the cache, in contrast, empties it.
  EXPECT_THROW(cache().Replace(Key('a'), nullptr, 1), std::invalid_argument);
  EXPECT_EQ(cache().GetCachedSize(), 1u);
}

// A base set of values that the key tests change one field at a time. The fields not set here keep
// their defaults, which are part of the key text as well.
TextCacheKeyValues SomeText() {
  TextCacheKeyValues v;
  v.fontPath = u"\\windows\\tahoma.ttf";
  v.fontName = u"Tahoma";
  v.fontSize = 18;
  v.bold = true;
  v.textureWidth = 256;
  v.textureHeight = 32;
  v.drawFlags = 0x25;
  v.position = Vector3(0x10000, 0x20000, 0);
  v.scale = Vector3(0x10000, 0x10000, 0x10000);
  v.positionCentering = true;
  v.text = u"Hello";
  v.size = Size{ostrim::fixed::FromRaw(0x800000), ostrim::fixed::FromRaw(0x200000)};
  v.invertTextMask = true;
  v.drawnFontSize = 18;
  return v;
}

TEST(TextCacheKeyTest, ListsEveryValueApart) {
  const TextCacheKey key = TextCacheKey::Make(SomeText());
  // Values are written in a fixed order with commas between them, defaults included: flags as 1 or
  // 0, a vector as three numbers, and fixed-point values as their raw integers. So 0x25 reads 37,
  // 0x10000 reads 65536 and the width 0x800000 reads 8388608.
  EXPECT_EQ(key.Text(),
            u"\\windows\\tahoma.ttf,Tahoma,18,1,0,0,0,256,32,37,65536,131072,0,0,0,0,65536,65536,65536,0,0,0,1,"
            u"Hello,8388608,2097152,1,18,0");
  // The hash is taken from the whole text, so a change to the order or form of the values changes
  // it.
  EXPECT_EQ(key.Hash(), NameHash(key.Text()));
}

TEST_F(TextCacheTest, KeysThatShareAHashOrRunTogetherComponentsKeepTheirOwnItems) {
  TextCacheKeyValues one = SomeText(), other = SomeText();
  // Written without separators, 1, 23, 4 and 12, 3, 4 would both read "1234"; the commas keep the
  // keys apart.
  one.center = Vector3(1, 23, 4);
  other.center = Vector3(12, 3, 4);
  TextCacheKeyValues ab = SomeText(), bBang = SomeText();
  ab.text = u"AB";
  // Both sides come to 2211: 65 * 33 + 66 and 66 * 33 + 33. The rest of the two key texts is the
  // same, so the whole hashes agree.
  bBang.text = u"B!";  // 'A' * 33 + 'B' == 'B' * 33 + '!'
  // Checks the premise: if NameHash changed and these two no longer met, the second pair would
  // pass without testing a shared hash.
  ASSERT_EQ(TextCacheKey::Make(ab).Hash(), TextCacheKey::Make(bBang).Hash());

  for (const auto& pair : {std::make_pair(one, other), std::make_pair(ab, bBang)}) {
    const TextCacheKey first = TextCacheKey::Make(pair.first), second = TextCacheKey::Make(pair.second);
    const uint8_t firstData = 1, secondData = 2;
    ASSERT_TRUE(cache().Add(first, &firstData, 1));
    // If items were matched by hash alone, the second key of the "AB" pair would count as present,
    // and this Add would return false and trace an assertion.
    ASSERT_TRUE(cache().Add(second, &secondData, 1));
    const uint8_t* found = nullptr;
    int32_t length = 0;
    // The first item is read after the second was added, so a second write over the first one's
    // data would show.
    ASSERT_TRUE(cache().Find(first, found, length));
    EXPECT_EQ(*found, firstData);
    ASSERT_TRUE(cache().Find(second, found, length));
    EXPECT_EQ(*found, secondData);
  }
  // None of the adds or finds may have traced an assertion about a key's existence.
  EXPECT_EQ(trace.Text(), "");
}

TEST_F(TextCacheTest, TheEnginesStopEmptiesIt) {
  t7test::SeededRegistry registry;
  ASSERT_TRUE(tessel7Initialize());
  const uint8_t byte = 1;
  ASSERT_TRUE(cache().Add(Key('a'), &byte, 1));
  tessel7Deinitialize();
  // The cache is fetched again after the stop; a reference taken before it would name the instance
  // that the stop replaced.
  EXPECT_FALSE(cache().InternalExistElement(Key('a')));
  EXPECT_EQ(cache().GetCachedSize(), 0u);
}

}  // namespace
