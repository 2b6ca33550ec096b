// TypeTagged.cpp - adding and testing type tags.
#include "tessel7/TypeTagged.h"

#include <algorithm>

#include "tessel7/NameHash.h"

namespace tessel7 {

TypeTagged::~TypeTagged() = default;

bool TypeTagged::TypeOf(const char16_t* name) const { return TypeOfHash(NameHash(name)); }

bool TypeTagged::TypeOfHash(uint32_t hash) const {
  if (hash == 0) return false;
  auto found = std::lower_bound(m_TypeHashes.begin(), m_TypeHashes.end(), hash);
  return found != m_TypeHashes.end() && *found == hash;
}

bool AddTypeTag(TypeTagged& tags, const char16_t* name) {
  const uint32_t hash = NameHash(name);
  if (hash == 0) return false;
  auto& hashes = tags.m_TypeHashes;
  hashes.insert(std::lower_bound(hashes.begin(), hashes.end(), hash), hash);
  return true;
}

}  // namespace tessel7
