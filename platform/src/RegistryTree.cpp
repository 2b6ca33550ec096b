// RegistryTree.cpp - the registry's keys and values in memory, a tree of names without regard to case.
#include "RegistryTree.h"

#include <algorithm>

namespace platform::registry {
namespace {

// What one map entry takes beyond its name and item: the map's node and the allocator's own words.
constexpr size_t kEntryBytes = 32;
// What a tree read from a text may take beyond kBytesMade for each byte of the text.
constexpr size_t kBytesPerTextByte = 6;

// Counts the string object, and heap storage only for names too long to sit inside it: 7 units add
// nothing, 8 units add (8 + 1) * 2 = 18 bytes, the extra unit being the terminating null.
size_t NameBytes(std::u16string_view name) {
  constexpr size_t kInline = 7;  // units a string holds without an allocation of its own
  return sizeof(std::u16string) + (name.size() > kInline ? (name.size() + 1) * sizeof(char16_t) : 0);
}

size_t KeyBytes(std::u16string_view name) { return kEntryBytes + NameBytes(name) + sizeof(RegistryKey); }

// Uses the size of the data, not its capacity, so that removing a value subtracts exactly what
// setting it added.
size_t ValueBytes(std::u16string_view name, const RegistryValue& value) {
  return kEntryBytes + NameBytes(name) + sizeof(RegistryValue) + value.data.size();
}

// Counts what lies below the key but not the key's own entry; Delete adds KeyBytes for that.
size_t SubtreeBytes(const RegistryKey& key) {
  size_t bytes = 0;
  for (const auto& [name, value] : key.values) bytes += ValueBytes(name, value);
  for (const auto& [name, subkey] : key.subkeys) bytes += KeyBytes(name) + SubtreeBytes(subkey);
  return bytes;
}

// Walks two maps of one type in their order, calling visit(name, a, b) once per name with the item
// of each map, or null where a map lacks that name.
template <typename Map, typename Visit>
void WalkBoth(const Map& a, const Map& b, Visit visit) {
  // Both maps are sorted by this same comparison, so one pass that advances the smaller name pairs
  // them up. Names that are not less either way are equal, even if they differ in case.
  const auto less = a.key_comp();
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() || j != b.end()) {
    if (j == b.end() || (i != a.end() && less(i->first, j->first))) {
      visit(i->first, &i->second, nullptr);
      ++i;
    } else if (i == a.end() || less(j->first, i->first)) {
      visit(j->first, nullptr, &j->second);
      ++j;
    } else {
      visit(i->first, &i->second, &j->second);
      ++i;
      ++j;
    }
  }
}

// Adds to `changes` every value that differs between two keys of the id `id` (either may be
// missing) and their subtrees.
void DiffKeys(const RegistryKey* a, const RegistryKey* b, std::u16string& id, std::vector<RegistryChange>& changes) {
  // An empty key takes the place of a missing one, so a subtree present on one side only is walked
  // by the same code and reports each of its values. A key without values adds no change of its
  // own.
  static const RegistryKey kNoKey;
  const RegistryKey& x = a ? *a : kNoKey;
  const RegistryKey& y = b ? *b : kNoKey;
  WalkBoth(x.values, y.values, [&](const std::u16string& name, const RegistryValue* v, const RegistryValue* w) {
    // The maps keep names as first written, while watches compare exactly, so the name is
    // lower-cased here.
    if (!v || !w || v->type != w->type || v->data != w->data) changes.push_back({id, ToLower(name)});
  });
  WalkBoth(x.subkeys, y.subkeys, [&](const std::u16string& name, const RegistryKey* v, const RegistryKey* w) {
    // One id buffer serves the whole recursion: the subkey's name is appended for the call and cut
    // off again, so that the next sibling starts from this key's id.
    const size_t length = id.size();
    RegistryTree::AppendToId(id, name);
    DiffKeys(v, w, id, changes);
    id.resize(length);
  });
}

// The levels of an id: the root's name first.
std::vector<std::u16string_view> Levels(std::u16string_view id) {
  std::vector<std::u16string_view> levels;
  // The test is <= so that an empty id gives one empty level and a trailing backslash an empty
  // last one; front() is therefore valid for any id. The views point into `id`, which must outlive
  // them.
  for (size_t start = 0; start <= id.size();) {
    const size_t end = std::min(id.find(u'\\', start), id.size());
    levels.push_back(id.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

}  // namespace

RegistryTree::RegistryTree() = default;

const std::u16string& RegistryTree::RootName(int root) {
  static const std::array<std::u16string, 4> names = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                                      u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};
  // A number outside 0 to 3 throws std::out_of_range, and so does a negative one, which the cast
  // turns into a huge index.
  return names.at(static_cast<size_t>(root));
}

std::u16string RegistryTree::RootId(int root) { return ToLower(RootName(root)); }

void RegistryTree::AppendToId(std::u16string& id, std::u16string_view name) {
  const size_t start = id.size() + 1;
  id += u'\\';
  id += name;
  // Lower-cases only the part just added; what was in `id` before must already be lower-cased.
  std::transform(id.begin() + static_cast<std::ptrdiff_t>(start), id.end(), id.begin() + static_cast<std::ptrdiff_t>(start),
                 [](char16_t c) { return ToLower(c); });
}

bool RegistryTree::PathFits(size_t depth, const std::vector<std::u16string>& names) {
  return depth + names.size() <= kMaxDepth &&
         std::all_of(names.begin(), names.end(), [](const std::u16string& name) { return name.size() <= kMaxKeyName; });
}

bool RegistryTree::ValueFits(std::u16string_view name, size_t size) {
  return name.size() <= kMaxValueName && size <= kMaxValueData;
}

// For a text of 1000 bytes this gives 16777216 + 6000 = 16783216.
size_t RegistryTree::BytesRead(size_t textSize) { return kBytesMade + kBytesPerTextByte * textSize; }

const RegistryKey* RegistryTree::Find(std::u16string_view id) const {
  const auto levels = Levels(id);
  // The levels include the root, which kMaxDepth does not count, hence the one more.
  if (levels.size() > kMaxDepth + 1) return nullptr;
  const RegistryKey* key = nullptr;
  for (int root = 0; root < 4 && !key; ++root)
    if (EqualsNoCase(levels.front(), RootName(root))) key = &Root(root);
  for (size_t i = 1; key && i < levels.size(); ++i) {
    const auto it = key->subkeys.find(levels[i]);
    key = it == key->subkeys.end() ? nullptr : &it->second;
  }
  return key;
}

RegistryKey* RegistryTree::Find(std::u16string_view id) {
  return const_cast<RegistryKey*>(static_cast<const RegistryTree*>(this)->Find(id));
}

RegistryKey* RegistryTree::Create(std::u16string_view parentId, const std::vector<std::u16string>& names,
                                  bool* created) {
  RegistryKey* key = Find(parentId);
  // Each backslash in an id is one level below the root: "hkey_local_machine\software" has depth
  // 1.
  const size_t depth = static_cast<size_t>(std::count(parentId.begin(), parentId.end(), u'\\'));
  // Checked before the first level is made, so a refused path leaves no part of itself behind.
  if (!key || !PathFits(depth, names)) return nullptr;
  bool made = false;
  for (const auto& name : names) {
    // An existing level is left as it is, with the spelling it was first given. Below a new level
    // every further one is new too, so `made` ends up telling about the last. With no names the
    // parent itself is returned and `*created` is false.
    auto [it, inserted] = key->subkeys.try_emplace(name);
    if (inserted) m_bytes += KeyBytes(name);
    key = &it->second;
    made = inserted;
  }
  if (created) *created = made;
  return key;
}

bool RegistryTree::Delete(const std::u16string& id, std::vector<RegistryChange>* changes) {
  const size_t last = id.rfind(u'\\');
  // An id without a backslash names a root, which cannot be removed.
  if (last == std::u16string::npos) return false;
  RegistryKey* parent = Find(std::u16string_view(id).substr(0, last));
  if (!parent) return false;
  const auto it = parent->subkeys.find(std::u16string_view(id).substr(last + 1));
  if (it == parent->subkeys.end()) return false;
  // Collects the removed values while the subtree still exists, in a copy because the walk alters
  // its id. `id` must be lower-cased, since it goes into the changes and is compared exactly with
  // the kept lines' ids below.
  std::u16string walked = id;
  DiffKeys(&it->second, nullptr, walked, *changes);
  // The lines kept in the subtree's sections go with it; the sections after them stay, at the end.
  for (auto kept = m_kept.lower_bound(id); kept != m_kept.end() && kept->first.compare(0, id.size(), id) == 0;) {
    // A longer name that merely starts alike is passed over, not taken as the end: deleting "r\a"
    // meets "r\a b" before "r\a\c", because a space sorts before a backslash.
    if (kept->first.size() > id.size() && kept->first[id.size()] != u'\\') {
      ++kept;
      continue;
    }
    m_keptAtEnd += kept->second.after;
    kept = m_kept.erase(kept);
  }
  // Must come before the erase, which destroys the name and the subtree being counted.
  m_bytes -= KeyBytes(it->first) + SubtreeBytes(it->second);
  parent->subkeys.erase(it);
  return true;
}

void RegistryTree::Keep(std::u16string_view id, bool own, std::string_view lines) {
  // Looks up by view first, so that a string is made only for an id not seen before.
  auto it = m_kept.find(id);
  if (it == m_kept.end()) it = m_kept.try_emplace(std::u16string(id)).first;
  (own ? it->second.own : it->second.after) += lines;
}

const RegistryTree::KeptLines* RegistryTree::Kept(std::u16string_view id) const {
  const auto it = m_kept.find(id);
  return it == m_kept.end() ? nullptr : &it->second;
}

// Writing the same type and data again returns false and leaves the count alone. Replacing a value
// takes its old size off and adds the new one, and the name keeps its first spelling.
bool RegistryTree::SetValue(RegistryKey& key, std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
  auto it = key.values.find(name);
  if (it == key.values.end()) {
    it = key.values.try_emplace(std::u16string(name)).first;
  } else {
    if (it->second.type == type && it->second.data == data) return false;
    m_bytes -= ValueBytes(it->first, it->second);
  }
  it->second.type = type;
  it->second.data = std::move(data);
  // Counted only after the data is in place, as ValueBytes reads its size.
  m_bytes += ValueBytes(it->first, it->second);
  return true;
}

bool RegistryTree::DeleteValue(RegistryKey& key, std::u16string_view name) {
  const auto it = key.values.find(name);
  if (it == key.values.end()) return false;
  m_bytes -= ValueBytes(it->first, it->second);
  key.values.erase(it);
  return true;
}

std::vector<RegistryChange> RegistryTree::Diff(const RegistryTree& before, const RegistryTree& after) {
  std::vector<RegistryChange> changes;
  for (int root = 0; root < 4; ++root) {
    // DiffKeys extends this string as it descends, so each root starts with its own id.
    std::u16string id = RootId(root);
    DiffKeys(&before.Root(root), &after.Root(root), id, changes);
  }
  return changes;
}

}  // namespace platform::registry
