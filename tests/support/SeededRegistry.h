// SeededRegistry.h - a fresh, empty registry for one test.
// Owns a temporary device root (so "registry.reg" starts missing), reloads the registry from it,
// offers seeding by root, path and name, and on destruction puts the previous device root back and
// reloads the registry from there.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/registry.h"
#include "support/TempDeviceRoot.h"

namespace t7test {

class SeededRegistry {
 public:
  SeededRegistry();
  ~SeededRegistry();
  SeededRegistry(const SeededRegistry&) = delete;
  SeededRegistry& operator=(const SeededRegistry&) = delete;

  // Set a value, creating the key; a failure fails the test.
  void SetDword(platform::registry::Key root, std::u16string_view path, std::u16string_view name,
                uint32_t value) const;
  void SetString(platform::registry::Key root, std::u16string_view path, std::u16string_view name,
                 std::u16string_view value) const;

  const TempDeviceRoot& Root() const { return *m_root; }

 private:
  std::unique_ptr<TempDeviceRoot> m_root;
};

}  // namespace t7test
