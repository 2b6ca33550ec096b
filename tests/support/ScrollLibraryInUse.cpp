// ScrollLibraryInUse.cpp - the stand-in scroll library in use for one test.
#include "support/ScrollLibraryInUse.h"

#include <gtest/gtest.h>

#include "tessel7/foundation/QuenroScrollWrap.h"

namespace t7test {

ScrollLibraryInUse::ScrollLibraryInUse() {
  constexpr const char16_t* kKey = u"Software\\Quenro\\Orvanta";
  m_registry.SetDword(platform::registry::kLocalMachine, kKey, u"IsWM6.5", 1);
  m_registry.SetDword(platform::registry::kLocalMachine, kKey, u"QuenroScroll.Enable", 1);
  QuenroScrollWrap::Destroy();
  EXPECT_TRUE(QuenroScrollWrap::Instance()->IsApplyQuenroScroll()) << "the stand-in library was not loaded";
}

// The body runs before m_registry is destroyed, so the wrapper goes while the seeded values still
// stand.
ScrollLibraryInUse::~ScrollLibraryInUse() { QuenroScrollWrap::Destroy(); }

ScriptedQuenroScroll* ScrollLibraryInUse::Create() const {
  IQuenroScroll* instance = nullptr;
  if (QuenroScrollWrap::Instance()->CreateQuenroScrollInstance(&instance) < 0) return nullptr;
  return static_cast<ScriptedQuenroScroll*>(instance);
}

void ScrollLibraryInUse::Release(ScriptedQuenroScroll* instance) const {
  QuenroScrollWrap::Instance()->DestroyQuenroScrollInstance(instance);
}

}  // namespace t7test
