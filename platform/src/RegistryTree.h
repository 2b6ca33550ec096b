// RegistryTree.h - the registry's keys and values in memory.
// A tree below the four roots: each key holds its subkeys and its values under their names as first
// written, matched and ordered without regard to case, so a key costs its own name and not its whole
// path. From outside a key is named by its id, the lower-cased path from the root's name
// ("hkey_local_machine\software\x"). The tree keeps within the registry's bounds (a key at most
// kMaxDepth levels below its root, names of at most kMaxKeyName units) and counts roughly what it
// takes in memory, so that what is read or written can be held in proportion to the file. The four
// roots always exist. Not thread-safe: the registry's lock guards it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/map.hpp>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform::registry {

// Orders names as their lower-cased forms order, so that names differing only in case are one.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return CompareNoCase(a, b) < 0; }
};

struct RegistryValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// Changed only through the tree, which counts what its keys and values take. (boost's map holds
// its own type as items, in smaller nodes than the standard one.)
struct RegistryKey {
  boost::container::map<std::u16string, RegistryKey, NoCaseLess> subkeys;
  boost::container::map<std::u16string, RegistryValue, NoCaseLess> values;  // "" is the default value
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
  // Makes an id the id of its key's subkey `name`.
  static void AppendToId(std::u16string& id, std::u16string_view name);
  // Whether the key `names` below a key `depth` levels below its root, or a value, keeps within the
  // registry's bounds.
  static bool PathFits(size_t depth, const std::vector<std::u16string>& names);
  static bool ValueFits(std::u16string_view name, size_t size);
  // What a tree read from `textSize` bytes of text may take in memory: kBytesMade, and a few times
  // the text beyond it. A tree grows by changes only as far as kBytesMade, so what the registry
  // writes it reads back whole.
  static constexpr size_t kBytesMade = size_t{16} << 20;
  static size_t BytesRead(size_t textSize);

  const RegistryKey& Root(int root) const { return m_roots.at(static_cast<size_t>(root)); }
  const RegistryKey* Find(std::u16string_view id) const;
  RegistryKey* Find(std::u16string_view id);
  // Makes the key `names` below the key `parentId` with every missing level, and returns it; null
  // when the parent is missing or the path does not fit. `*created` tells whether the last level is
  // new.
  RegistryKey* Create(std::u16string_view parentId, const std::vector<std::u16string>& names, bool* created);
  // Removes a key (not a root) with its subtree; every value removed is added to `changes`.
  bool Delete(const std::u16string& id, std::vector<RegistryChange>* changes);

  // Sets or removes a value of a key of this tree; false when nothing changed. The value must fit.
  bool SetValue(RegistryKey& key, std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
  bool DeleteValue(RegistryKey& key, std::u16string_view name);

  // Roughly what the keys and values take in memory, in bytes.
  size_t Bytes() const { return m_bytes; }

  // Every value that differs between two trees (present in one only, or of other type or data).
  static std::vector<RegistryChange> Diff(const RegistryTree& before, const RegistryTree& after);

 private:
  std::array<RegistryKey, 4> m_roots;
  size_t m_bytes = 0;
};

}  // namespace platform::registry
