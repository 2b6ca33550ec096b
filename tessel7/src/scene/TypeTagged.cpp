// TypeTagged.cpp - adding and testing type tags.
#include "tessel7/scene/TypeTagged.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "tessel7/foundation/NameHash.h"

namespace tessel7 {

// One set of tags, and the sets one more addition leads to from it.
struct TypeTagged::TagSet {
  std::vector<uint32_t> hashes;  // ascending
  std::map<uint32_t, std::unique_ptr<TagSet>> next;
};

namespace {

// The set with no tags, root of every sequence of additions; objects may be made on any thread.
TypeTagged::TagSet& NoTags() {
  static TypeTagged::TagSet* const none = new TypeTagged::TagSet();
  return *none;
}
std::mutex& TagSetsLock() {
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

}  // namespace

TypeTagged::~TypeTagged() = default;

bool TypeTagged::TypeOf(const char16_t* name) const { return TypeOfHash(NameHash(name)); }

bool TypeTagged::TypeOfHash(uint32_t hash) const {
  if (hash == 0 || m_Tags == nullptr) return false;
  const std::vector<uint32_t>& hashes = m_Tags->hashes;
  auto found = std::lower_bound(hashes.begin(), hashes.end(), hash);
  return found != hashes.end() && *found == hash;
}

bool AddTypeTag(TypeTagged& tags, const char16_t* name) {
  const uint32_t hash = NameHash(name);
  if (hash == 0) return false;
  std::lock_guard<std::mutex> guard(TagSetsLock());
  TypeTagged::TagSet& from = tags.m_Tags ? const_cast<TypeTagged::TagSet&>(*tags.m_Tags) : NoTags();
  std::unique_ptr<TypeTagged::TagSet>& to = from.next[hash];
  if (!to) {
    to = std::make_unique<TypeTagged::TagSet>();
    to->hashes = from.hashes;
    to->hashes.insert(std::lower_bound(to->hashes.begin(), to->hashes.end(), hash), hash);
  }
  tags.m_Tags = to.get();
  return true;
}

}  // namespace tessel7
