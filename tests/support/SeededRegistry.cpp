// SeededRegistry.cpp - a fresh registry in a temporary device root, for one test.
#include "support/SeededRegistry.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace t7test {
namespace {

// Gives a test a registry of its own by swapping the device root and reloading on both sides of
// the swap. Seeding writes through to the platform registry and reports a failed write as a
// non-fatal failure, so the test carries on.
void ExpectSeeded(long result, std::u16string_view path, std::u16string_view name) {
  if (result != platform::registry::kSuccess)
    ADD_FAILURE() << "seeding " << platform::Utf16ToUtf8(path) << " \"" << platform::Utf16ToUtf8(name)
                  << "\" failed with " << result;
}

}  // namespace

SeededRegistry::SeededRegistry() : m_root(std::make_unique<TempDeviceRoot>()) { platform::registry::Reload(); }

SeededRegistry::~SeededRegistry() {
  // Reset by hand, since the member would otherwise outlive this body and Reload would read the
  // temporary root again.
  m_root.reset();
  platform::registry::Reload();
}

void SeededRegistry::SetDword(platform::registry::Key root, std::u16string_view path, std::u16string_view name,
                              uint32_t value) const {
  ExpectSeeded(platform::registry::WriteDword(root, path, name, value), path, name);
}

void SeededRegistry::SetString(platform::registry::Key root, std::u16string_view path, std::u16string_view name,
                               std::u16string_view value) const {
  ExpectSeeded(platform::registry::WriteString(root, path, name, value), path, name);
}

}  // namespace t7test
