// Tests of the stored tick under the virtual clock: differences as text, across the 32-bit wrap,
// and the signed comparison of DiffGreaterThan.
#include "tessel7/foundation/SystemTick.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScopedVirtualClock.h"

namespace {

std::u16string Text(const Bstrlib::BString& s) { return s.CStr(); }

}  // namespace

TEST(SystemTick, DifferencesAsTextAcrossTheWrap) {
  t7test::ScopedVirtualClock clock(0xFFFFFFF0u);
  SystemTick tick;
  EXPECT_EQ(Text(tick.GetDiff()), u"0");
  EXPECT_EQ(Text(SystemTick::GetTick()), u"4294967280");
  clock.Advance(32);  // the tick count wraps to 16
  EXPECT_EQ(Text(SystemTick::GetTick()), u"16");
  EXPECT_EQ(Text(tick.GetDiffAndTakeDown()), u"32");
  EXPECT_EQ(Text(tick.GetDiff()), u"0");
  clock.Advance(7);
  tick.TakeDown();
  EXPECT_EQ(Text(tick.GetDiff()), u"0");
}

TEST(SystemTick, DiffGreaterThanTakesTheIntegerPart) {
  t7test::ScopedVirtualClock clock(1000);
  SystemTick tick;
  const struct {
    uint32_t after;
    ostrim::fixed limit;
    bool greater;
  } cases[] = {
      {100, ostrim::fixed::FromInt(100), false},
      {101, ostrim::fixed::FromInt(100), true},
      {100, ostrim::fixed::FromRaw((99 << 16) + 0xFFFF), true},  // 99.99 counts as 99
      {0, ostrim::fixed::FromInt(-1), true},
  };
  for (const auto& c : cases) {
    tick.TakeDown();
    clock.Advance(c.after);
    EXPECT_EQ(tick.DiffGreaterThan(c.limit), c.greater) << c.after << " ms";
  }
}
