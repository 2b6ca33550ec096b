// RegistryTree.h - the registry's keys and values in memory.
// A tree below the four roots: each key holds its subkeys and its values under their names as first
// written, matched and ordered without regard to case, so a key costs its own name and not its whole
// path. From outside a key is named by its id, the lower-cased path from the root's name
// ("hkey_local_machine\software\x"). The tree keeps within the registry's bounds (a key at most
// kMaxDepth levels below its root, names of at most kMaxKeyName units) and counts roughly what it
// takes in memory, so that what is read or written can be held in proportion to the file. The four
// roots always exist. Beside the keys it keeps the lines of a file that its reader did not take, as
// they were, so that the file written from the tree loses none of them. Not thread-safe: the
// registry's lock guards it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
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

  // Lines of a file the reader did not take (comments, lines it could not read or that go past a
  // bound), as they were with their line ends, by the id of the key whose section they followed (""
  // for those before the first section): first the key's own (values it could not take), then the
  // sections that came after it, each with its header. A key's own lines go with it when it is
  // deleted; the sections after it move to the end of the file, with the rest of a file that was
  // read only so far.
  struct KeptLines {
    std::string own;
    std::string after;
  };
  void Keep(std::u16string_view id, bool own, std::string_view lines);
  void KeepAtEnd(std::string_view lines) { m_keptAtEnd += lines; }
  const KeptLines* Kept(std::u16string_view id) const;
  const std::string& KeptAtEnd() const { return m_keptAtEnd; }
  bool HasKept() const { return !m_kept.empty() || !m_keptAtEnd.empty(); }

  // Roughly what the keys and values take in memory, in bytes (the lines kept, no more than the
  // text they came from, aside).
  size_t Bytes() const { return m_bytes; }

  // Every value that differs between two trees (present in one only, or of other type or data).
  static std::vector<RegistryChange> Diff(const RegistryTree& before, const RegistryTree& after);

 private:
  std::array<RegistryKey, 4> m_roots;
  size_t m_bytes = 0;
  std::map<std::u16string, KeptLines, std::less<>> m_kept;
  std::string m_keptAtEnd;
};

}  // namespace platform::registry
