// TypeTagged.h - the type tags by which an engine object says which classes it is built from.
// Every asset and every library character keeps the name hashes of all the classes of its
// constructor chain, each added by that class's constructor, in ascending order; TypeOf answers "is
// this object of class X" by one hash and a binary search, without comparing any text. Names are
// case-sensitive ("node" is not "Node"); a null or empty name is never a type. Every object of a
// class goes through the same additions, so the tags are one shared, never-freed set per sequence
// of additions, which each object only points at.
#pragma once

#include <cstdint>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API TypeTagged {
 public:
  TypeTagged() = default;
  TypeTagged(const TypeTagged&) = default;
  TypeTagged& operator=(const TypeTagged&) = default;
  virtual ~TypeTagged();

  // Whether a class of that name is among the object's tags.
  bool TypeOf(const char16_t* name) const;
  // The same for a name hash; 0 (no name) is never a tag.
  bool TypeOfHash(uint32_t hash) const;

  // Adds the hash of `name` in order (also when already present); false for a null or empty name.
  // Called by constructors only.
  friend TESSEL7_API bool AddTypeTag(TypeTagged& tags, const char16_t* name);

  struct TagSet;

 private:
  const TagSet* m_Tags = nullptr;  // null: no tags
};

TESSEL7_API bool AddTypeTag(TypeTagged& tags, const char16_t* name);

}  // namespace tessel7
