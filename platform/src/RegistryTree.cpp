// RegistryTree.cpp - the registry's keys and values in memory, by lower-cased path.
#include "RegistryTree.h"

#include <array>
#include <iterator>

#include "platform/text.h"

namespace platform::registry {
namespace {

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Walks two maps with the same key type in key order, calling visit(key, a, b) once per key with
// the entry of each map, or null where a map lacks that key.
template <typename Map, typename Visit>
void WalkBoth(const Map& a, const Map& b, Visit visit) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() || j != b.end()) {
    if (j == b.end() || (i != a.end() && i->first < j->first)) {
      visit(i->first, &i->second, nullptr);
      ++i;
    } else if (i == a.end() || j->first < i->first) {
      visit(j->first, nullptr, &j->second);
      ++j;
    } else {
      visit(i->first, &i->second, &j->second);
      ++i;
      ++j;
    }
  }
}

}  // namespace

RegistryTree::RegistryTree() {
  for (int root = 0; root < 4; ++root) m_keys[RootId(root)].path = RootName(root);
}

const std::u16string& RegistryTree::RootName(int root) {
  static const std::array<std::u16string, 4> names = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                                      u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};
  return names.at(static_cast<size_t>(root));
}

std::u16string RegistryTree::RootId(int root) { return ToLower(RootName(root)); }

std::u16string RegistryTree::ChildId(const std::u16string& parentId, std::u16string_view name) {
  return parentId + u'\\' + ToLower(name);
}

const RegistryKey* RegistryTree::Find(const std::u16string& id) const {
  const auto it = m_keys.find(id);
  return it == m_keys.end() ? nullptr : &it->second;
}

std::u16string RegistryTree::Create(const std::u16string& parentId, const std::vector<std::u16string>& components,
                                    bool* created) {
  std::u16string id = parentId;
  std::u16string path = m_keys.at(parentId).path;
  bool made = false;
  for (const auto& name : components) {
    id = ChildId(id, name);
    auto [it, inserted] = m_keys.try_emplace(id);
    if (inserted) it->second.path = path + u'\\' + name;
    path = it->second.path;
    made = inserted;
  }
  if (created) *created = made;
  return id;
}

bool RegistryTree::Delete(const std::u16string& id, std::vector<RegistryChange>* changes) {
  auto it = m_keys.find(id);
  if (it == m_keys.end()) return false;
  const std::u16string prefix = id + u'\\';
  auto end = std::next(it);
  while (end != m_keys.end() && StartsWith(end->first, prefix)) ++end;
  for (auto k = it; k != end; ++k)
    for (const auto& value : k->second.values) changes->push_back({k->first, value.first});
  m_keys.erase(it, end);
  return true;
}

std::optional<std::u16string> RegistryTree::ChildName(const std::u16string& id, uint32_t index) const {
  const std::u16string prefix = id + u'\\';
  for (auto it = m_keys.lower_bound(prefix); it != m_keys.end() && StartsWith(it->first, prefix); ++it) {
    if (it->first.find(u'\\', prefix.size()) != std::u16string::npos) continue;  // deeper
    if (index-- == 0) return it->second.path.substr(it->second.path.rfind(u'\\') + 1);
  }
  return std::nullopt;
}

bool RegistryTree::SetValue(const std::u16string& id, std::u16string_view name, uint32_t type,
                            std::vector<uint8_t> data) {
  auto& values = m_keys.at(id).values;
  auto [it, inserted] = values.try_emplace(ToLower(name));
  RegistryValue& value = it->second;
  if (!inserted && value.type == type && value.data == data) return false;
  if (inserted) value.name = std::u16string(name);
  value.type = type;
  value.data = std::move(data);
  return true;
}

bool RegistryTree::DeleteValue(const std::u16string& id, std::u16string_view name) {
  return m_keys.at(id).values.erase(ToLower(name)) > 0;
}

std::vector<RegistryChange> RegistryTree::Diff(const RegistryTree& before, const RegistryTree& after) {
  static const std::map<std::u16string, RegistryValue> kNoValues;
  std::vector<RegistryChange> changes;
  WalkBoth(before.m_keys, after.m_keys, [&](const std::u16string& key, const RegistryKey* a, const RegistryKey* b) {
    WalkBoth(a ? a->values : kNoValues, b ? b->values : kNoValues,
             [&](const std::u16string& name, const RegistryValue* x, const RegistryValue* y) {
               if (!x || !y || x->type != y->type || x->data != y->data) changes.push_back({key, name});
             });
  });
  return changes;
}

}  // namespace platform::registry
