// bstr.cpp - BSTR allocation: one heap block holding the byte length, the characters and a null.
#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text.h"

namespace platform {

namespace {

// Allocates, measures and frees strings that carry their byte length in the four bytes before the
// first character. Callers hold a pointer to the characters, not to the start of the block, so
// SysStringLen and SysFreeString step back by kPrefix, and a string from here must be freed with
// SysFreeString.
constexpr size_t kPrefix = sizeof(uint32_t);

}  // namespace

Bstr SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  size_t length = Length(text);
  if (length > std::numeric_limits<uint32_t>::max() / sizeof(char16_t)) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(length));
}

Bstr SysAllocStringLen(const char16_t* text, uint32_t length) {
  if (length > std::numeric_limits<uint32_t>::max() / sizeof(char16_t)) return nullptr;
  size_t bytes = size_t{length} * sizeof(char16_t);
  // Three characters take 4 + 6 + 2 = 12 bytes, and the stored length is 6: the closing null is
  // not counted.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  auto* characters = reinterpret_cast<char16_t*>(block + kPrefix);
  // Exactly `length` characters are copied, nulls among them included; without a source the string
  // is zero-filled for the caller to write into.
  if (text)
    std::memcpy(characters, text, bytes);
  else
    std::memset(characters, 0, bytes);
  characters[length] = u'\0';
  return characters;
}

uint32_t SysStringLen(Bstr text) {
  if (!text) return 0;
  uint32_t byteLength;
  std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return byteLength / sizeof(char16_t);
}

void SysFreeString(Bstr text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

}  // namespace platform
