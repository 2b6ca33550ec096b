// ObjectNamespace.h - the engine's name index over a hash table.
// Entries are found by the name hash and told apart by the whole name: two names that share a
// hash are two entries, and a lookup by text never returns the object of another name. A lookup by
// hash alone (the scene file's and the script runtime's ready-made hashes) returns the first
// object registered under that hash. An entry holds its object's life (Lifetime.h): an object
// deleted while registered (a script registered one it owned, then collected it) is no longer
// found, and its name is free again.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"
#include "tessel7/scene/INamespace.h"

namespace tessel7 {

class TESSEL7_API ObjectNamespace : public INamespace {
 public:
  ObjectNamespace();
  ~ObjectNamespace() override;

  bool RegisterName(const char16_t* name, Asset* object) override;
  bool UnregisterName(const char16_t* name, Asset* object) override;
  bool FindObject(uint32_t hash, Asset** out) override;
  bool FindObject(const char16_t* characters, int length, Asset** out) override;
  bool FindObject(const StringProperty& name, Asset** out) override;
  bool FindObject(const char16_t* name, Asset** out) override;
  ostrim::SwigScriptObject FindName(const char16_t* characters, int length) override;
  ostrim::SwigScriptObject FindName(uint32_t hash) override;

  size_t Size() const { return m_Entries.size(); }
  // Makes room for `names` entries in all, so that registering up to that many does not grow the
  // table again and again (a scene's tree registers all its names as it attaches).
  void Reserve(size_t names) { m_Entries.reserve(names); }

  static SwigTypeInfo* s_pvSwigType;

 private:
  struct Entry {
    Bstrlib::BString name;
    Asset* object;
    ostrim::LifeRef life;
  };
  using Entries = std::unordered_multimap<uint32_t, Entry>;
  // The entry of exactly this name, or end(). Entries of deleted objects met on the way go.
  Entries::iterator Find(std::u16string_view name, uint32_t hash);
  // The first entry of the hash, or end(), likewise.
  Entries::iterator Find(uint32_t hash);

  // Kept in registration order within one hash.
  Entries m_Entries;
};

}  // namespace tessel7
