// RegistryReaders.h - the two readers every engine setting goes through.
// One result convention lets callers tell a missing key, a missing or unreadable value and a value
// of the wrong type apart (several switches count a missing value as on):
//   0                  the value was read and stored;
//   1                  the key could not be opened;
//   1629               the value has another type than the one asked for;
//   negative           reading failed: 0x80070000 | the system error (0x80070002 for a missing
//                      value, 0x800700EA for a string that does not fit the buffer).
// Nothing is stored unless the result is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/registry.h"
#include "tessel7/foundation/Export.h"

constexpr int32_t kRegistryRead = 0;
constexpr int32_t kRegistryKeyNotOpened = 1;
constexpr int32_t kRegistryWrongType = 1629;

// Units of the string reader's buffer, terminator included.
constexpr size_t kRegistryStringUnits = 260;

TESSEL7_API int32_t ReadRegistryDword(platform::registry::Key root, const char16_t* keyPath,
                                      const char16_t* valueName, uint32_t* value);
// `buffer` holds kRegistryStringUnits units; it receives the string with its terminator (a stored
// string without one is terminated; one of 260 units or more does not fit and fails).
TESSEL7_API int32_t ReadRegistryString(platform::registry::Key root, const char16_t* keyPath,
                                       const char16_t* valueName, char16_t* buffer);
