// Tests of the scroll-library wrapper: the registry switches, each failure on the way to the
// library with its one message, the loaded path through the stand-in library, and the process's
// one wrapper that reads the registry once until it is destroyed.
#include "tessel7/foundation/QuenroScrollWrap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"

namespace reg = platform::registry;

namespace {

constexpr const char16_t* kKey = u"Software\\Quenro\\Orvanta";

void Seed(const t7test::SeededRegistry& registry, std::optional<uint32_t> isWM65, std::optional<uint32_t> enable) {
  if (isWM65) registry.SetDword(reg::kLocalMachine, kKey, u"IsWM6.5", *isWM65);
  if (enable) registry.SetDword(reg::kLocalMachine, kKey, u"QuenroScroll.Enable", *enable);
}

class QuenroScrollWrapTest : public ::testing::Test {
 protected:
  void Switches(std::optional<uint32_t> isWM65, std::optional<uint32_t> enable) { Seed(registry, isWM65, enable); }

  t7test::SeededRegistry registry;
  t7test::CapturedDebugOutput output;
};

}  // namespace

TEST_F(QuenroScrollWrapTest, SwitchesMustBothReadOneBeforeAnythingIsLoaded) {
  const struct {
    std::optional<uint32_t> isWM65, enable;
    const char16_t* message;
  } cases[] = {
      {std::nullopt, 1, u"[QuenroScrollWrap] OS is not WM65!\r\n"},
      {2, 1, u"[QuenroScrollWrap] OS is not WM65!\r\n"},
      {1, std::nullopt, u"[QuenroScrollWrap] QuenroScroll is disabled!\r\n"},
      {1, 0, u"[QuenroScrollWrap] QuenroScroll is disabled!\r\n"},
  };
  for (const auto& c : cases) {
    t7test::SeededRegistry fresh;
    Seed(fresh, c.isWM65, c.enable);
    output.Clear();
    QuenroScrollWrap wrap(u"QuenroScroll2.dll");
    EXPECT_FALSE(wrap.IsApplyQuenroScroll());
    // One message, and no attempt to load (which would add the loader's own).
    EXPECT_EQ(output.Messages(), std::vector<std::u16string>{c.message});
  }
}

TEST_F(QuenroScrollWrapTest, EachStepToTheLibraryCanFail) {
  Switches(1, 1);
  const struct {
    const char16_t* library;
    const char* message;
    bool enabled;
  } cases[] = {
      {u"NoSuchScrollLibrary.dll", "[QuenroScrollWrap] LoadLibrary failed!\r\n", false},
      {u"libsqlite3.so.0", "[QuenroScrollWrap] Get ProcAddress CreateQuenroScrollInstance failed!\r\n", false},
      {u"QuenroScrollNoDestroy.dll", "[QuenroScrollWrap] Get ProcAddress DestroyQuenroScrollInstance failed!\r\n",
       false},
      {u"QuenroScroll2.dll", "[QuenroScrollWrap] QuenroScroll is enabled!\r\n", true},
  };
  for (const auto& c : cases) {
    output.Clear();
    QuenroScrollWrap wrap(c.library);
    EXPECT_EQ(wrap.IsApplyQuenroScroll(), c.enabled);
    EXPECT_TRUE(output.Contains(c.message)) << output.Text();
  }
}

TEST_F(QuenroScrollWrapTest, InstancesComeFromTheLoadedLibrary) {
  Switches(1, 1);
  QuenroScrollWrap wrap(u"QuenroScroll2.dll");
  IQuenroScroll* instance = nullptr;
  ASSERT_EQ(wrap.CreateQuenroScrollInstance(&instance), 0);
  EXPECT_NE(instance, nullptr);
  wrap.DestroyQuenroScrollInstance(instance);

  QuenroScrollWrap disabled(u"NoSuchScrollLibrary.dll");
  IQuenroScroll* none = nullptr;
  EXPECT_LT(disabled.CreateQuenroScrollInstance(&none), 0);
  EXPECT_EQ(none, nullptr);
  disabled.DestroyQuenroScrollInstance(none);  // nothing to call: nothing happens
}

TEST_F(QuenroScrollWrapTest, OneWrapperPerProcessUntilDestroyed) {
  Switches(1, 1);
  QuenroScrollWrap* first = QuenroScrollWrap::Instance();
  EXPECT_TRUE(first->IsApplyQuenroScroll());
  Switches(1, 0);  // not read again while the wrapper lives
  EXPECT_EQ(QuenroScrollWrap::Instance(), first);
  EXPECT_TRUE(QuenroScrollWrap::Instance()->IsApplyQuenroScroll());

  QuenroScrollWrap::Destroy();
  QuenroScrollWrap::Destroy();  // none left: nothing happens
  EXPECT_FALSE(QuenroScrollWrap::Instance()->IsApplyQuenroScroll());
  QuenroScrollWrap::Destroy();
}
