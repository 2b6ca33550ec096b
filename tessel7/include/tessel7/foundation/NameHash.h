// NameHash.h - the engine's name hash.
// The engine keys properties, type tags, scene-file children and attributes, characters and its
// caches by a 31-bit hash of the name instead of the name itself: djb2 over the UTF-16 code units,
// without case folding ("Name" and "name" differ). Names the engine looks up by hash are hashed
// once, into constants, when the library loads: `const uint32_t kFoo = NameHash(u"Foo");` at
// namespace scope. One pass, no allocation.
#pragma once

#include <cstdint>
#include <string_view>

// 0 for null and for the empty string.
constexpr uint32_t NameHash(const char16_t* name) {
  if (name == nullptr || *name == 0) return 0;
  uint32_t h = 5381;
  for (; *name != 0; ++name) h = h * 33u + *name;
  return h & 0x7FFFFFFFu;
}

// The same over a counted name (which may hold no terminator).
constexpr uint32_t NameHash(std::u16string_view name) {
  if (name.empty()) return 0;
  uint32_t h = 5381;
  for (char16_t c : name) h = h * 33u + c;
  return h & 0x7FFFFFFFu;
}
