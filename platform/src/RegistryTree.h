// RegistryTree.h - the registry's keys and values in memory.
// Every key is kept under its id, the lower-cased path from the root's name
// ("hkey_local_machine\software\x"), so that lookups ignore case and a key's subtree is one range of
// the ordered map. A key remembers its path as first written, and every ancestor of a key exists.
// The four roots always exist. Not thread-safe: the registry's lock guards it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::registry {

struct RegistryValue {
  std::u16string name;  // as first written; empty for the default value
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct RegistryKey {
  std::u16string path;                             // "HKEY_LOCAL_MACHINE\Software\X", as written
  std::map<std::u16string, RegistryValue> values;  // by lower-cased name
};

// One value (by lower-cased key id and value name) that was set, changed or removed.
struct RegistryChange {
  std::u16string key;
  std::u16string value;
};

class RegistryTree {
 public:
  RegistryTree();  // the four roots, empty

  // The root names, in the order of their numbers (0 classes root .. 3 users).
  static const std::u16string& RootName(int root);
  static std::u16string RootId(int root);
  static std::u16string ChildId(const std::u16string& parentId, std::u16string_view name);

  const RegistryKey* Find(const std::u16string& id) const;
  // Makes the key `components` below `parentId` (which must exist) with every missing level;
  // returns its id. `*created` tells whether the last level is new.
  std::u16string Create(const std::u16string& parentId, const std::vector<std::u16string>& components,
                        bool* created);
  // Removes a key with its subtree; every value removed is added to `changes`.
  bool Delete(const std::u16string& id, std::vector<RegistryChange>* changes);
  // The name of the index-th direct subkey, in the order of their ids.
  std::optional<std::u16string> ChildName(const std::u16string& id, uint32_t index) const;

  // Sets or removes a value of an existing key; false when nothing changed.
  bool SetValue(const std::u16string& id, std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
  bool DeleteValue(const std::u16string& id, std::u16string_view name);

  const std::map<std::u16string, RegistryKey>& Keys() const { return m_keys; }

  // Every value that differs between two trees (present in one only, or of other type or data).
  static std::vector<RegistryChange> Diff(const RegistryTree& before, const RegistryTree& after);

 private:
  std::map<std::u16string, RegistryKey> m_keys;
};

}  // namespace platform::registry
