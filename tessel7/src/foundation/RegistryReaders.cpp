// RegistryReaders.cpp - the DWORD and string readers over the platform registry.
#include "tessel7/foundation/RegistryReaders.h"

#include <algorithm>
#include <string_view>

namespace {

namespace reg = platform::registry;

constexpr long kMoreData = reg::kMoreData;

int32_t FromSystemError(long error) {
  return error > 0 ? static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu))
                   : static_cast<int32_t>(error);
}

std::u16string_view View(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }

// Opens the key, queries the value into `data` (at most `*size` bytes) and closes the key.
int32_t Query(reg::Key root, const char16_t* keyPath, const char16_t* valueName, uint32_t* type, void* data,
              uint32_t* size) {
  reg::Key key = nullptr;
  if (reg::OpenKey(root, View(keyPath), &key) != reg::kSuccess) return kRegistryKeyNotOpened;
  const long result = reg::QueryValue(key, View(valueName), type, data, size);
  reg::CloseKey(key);
  return result == reg::kSuccess ? kRegistryRead : FromSystemError(result);
}

}  // namespace

int32_t ReadRegistryDword(reg::Key root, const char16_t* keyPath, const char16_t* valueName, uint32_t* value) {
  uint32_t type = 0;
  uint32_t data = 0;
  uint32_t size = sizeof data;
  const int32_t result = Query(root, keyPath, valueName, &type, &data, &size);
  if (result != kRegistryRead) return result;
  if (type != reg::kDword) return kRegistryWrongType;
  *value = data;
  return kRegistryRead;
}

int32_t ReadRegistryString(reg::Key root, const char16_t* keyPath, const char16_t* valueName, char16_t* buffer) {
  char16_t data[kRegistryStringUnits];
  uint32_t type = 0;
  uint32_t size = sizeof data;
  const int32_t result = Query(root, keyPath, valueName, &type, data, &size);
  if (result != kRegistryRead) return result;
  if (type != reg::kString) return kRegistryWrongType;
  // The stored data need not end with a terminator: end it after the units read, and refuse a
  // string that fills the buffer without one.
  const size_t units = size / sizeof(char16_t);
  char16_t* end = std::find(data, data + units, u'\0');
  if (end == data + units) {
    if (units >= kRegistryStringUnits) return FromSystemError(kMoreData);
    *end = 0;
  }
  std::copy(data, end + 1, buffer);
  return kRegistryRead;
}
