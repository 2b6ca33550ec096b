// PropertyList.cpp - registering, updating and loading an object's properties, and the shared
// layouts of the registrations.
#include "tessel7/scene/PropertyList.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SceneObjectName.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/NearestName.h"
#include "tessel7/foundation/ProblemTally.h"

// A sequence of registrations: (hash, the property's distance from the list in bytes), ascending
// hash, and the layouts one more registration leads to from it.
struct PropertyList::Layout {
  std::vector<std::pair<uint32_t, int32_t>> entries;
  std::map<std::pair<uint32_t, int32_t>, std::unique_ptr<Layout>> next;
  // The registration that led here (and the name's text it was made with), and the layout last led
  // to from here: objects of one class take the same path every time, with the same texts, so that
  // one is found without the lock and without hashing the name.
  std::pair<uint32_t, int32_t> key{};
  const char16_t* name = nullptr;
  mutable std::atomic<const Layout*> last{nullptr};
};

namespace {

constexpr uint32_t kProperty = NameHash(u"Property");
constexpr uint32_t kName = NameHash(u"Name");

// A property this close to its list is taken for a member of the object that holds the list.
constexpr std::ptrdiff_t kNear = 1 << 16;

// Objects are made on any thread; the layouts are made under this lock and never change after.
std::mutex& LayoutsLock() {
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

// The names of the properties registered, by hash: what the problem tally offers as the name
// meant. Filled as layouts and own tables are made (under the lock), so once per registration of a
// class, not once per object.
std::unordered_map<uint32_t, const char16_t*>& Names() {
  static auto* const names = new std::unordered_map<uint32_t, const char16_t*>();
  return *names;
}

PropertyList::Layout& NoLayout() {
  static PropertyList::Layout* const none = new PropertyList::Layout();
  return *none;
}

// The layout `from` with (name, distance) registered, replacing a registration of the same hash.
const PropertyList::Layout* Registered(const PropertyList::Layout* from, const char16_t* name, int32_t distance) {
  PropertyList::Layout& base = from ? const_cast<PropertyList::Layout&>(*from) : NoLayout();
  const PropertyList::Layout* last = base.last.load(std::memory_order_acquire);
  if (last && last->name == name && last->key.second == distance) return last;
  const uint32_t hash = NameHash(name);
  const std::pair<uint32_t, int32_t> key(hash, distance);
  if (last && last->key == key) return last;
  std::lock_guard<std::mutex> guard(LayoutsLock());
  std::unique_ptr<PropertyList::Layout>& to = base.next[key];
  if (!to) {
    Names()[hash] = name;
    to = std::make_unique<PropertyList::Layout>();
    to->key = key;
    to->name = name;
    to->entries = base.entries;
    auto at = std::lower_bound(to->entries.begin(), to->entries.end(), hash,
                               [](const std::pair<uint32_t, int32_t>& entry, uint32_t h) { return entry.first < h; });
    if (at != to->entries.end() && at->first == hash)
      at->second = distance;
    else
      to->entries.insert(at, {hash, distance});
  }
  base.last.store(to.get(), std::memory_order_release);
  return to.get();
}

}  // namespace

PropertyList::~PropertyList() = default;

size_t PropertyList::Size() const {
  if (m_own) return m_own->size();
  return m_layout ? m_layout->entries.size() : 0;
}

PropertyList::Entry PropertyList::At(size_t index) const {
  if (m_own) return (*m_own)[index];
  const auto& [hash, distance] = m_layout->entries[index];
  return {hash, reinterpret_cast<PropertyBase*>(const_cast<char*>(reinterpret_cast<const char*>(this) + distance))};
}

bool PropertyList::Add(const char16_t* name, PropertyBase* property) {
  if (name == nullptr || property == nullptr) return false;
  property->SetAnimationCounter(&m_animationCount);
  const std::ptrdiff_t distance = reinterpret_cast<const char*>(property) - reinterpret_cast<const char*>(this);
  if (!m_own && distance > -kNear && distance < kNear) {
    m_layout = Registered(m_layout, name, static_cast<int32_t>(distance));
    return true;
  }
  const uint32_t hash = NameHash(name);
  {
    std::lock_guard<std::mutex> guard(LayoutsLock());
    Names()[hash] = name;
  }
  if (!m_own) {
    auto own = std::make_unique<std::vector<Entry>>();
    for (size_t i = 0; i < Size(); ++i) own->push_back(At(i));
    m_own = std::move(own);
  }
  std::vector<Entry>& entries = *m_own;
  auto at = std::lower_bound(entries.begin(), entries.end(), hash,
                             [](const Entry& entry, uint32_t h) { return entry.first < h; });
  if (at != entries.end() && at->first == hash)
    at->second = property;
  else
    entries.insert(at, Entry(hash, property));
  return true;
}

PropertyBase* PropertyList::Find(uint32_t hash) const {
  size_t low = 0, high = Size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const Entry entry = At(middle);
    if (entry.first == hash) return entry.second;
    if (entry.first < hash)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

void PropertyList::Update(tessel7::UpdateContext& context, int32_t frame, const ostrim::Lifetime* owner) {
  if (m_animationCount == 0) return;
  for (size_t i = 0; i < Size(); ++i) {
    At(i).second->Update(context, frame);
    if (owner != nullptr && owner->LifeEnded()) return;
  }
}

bool PropertyList::Load(IDeserializerNode& node, const char16_t* owner) {
  std::vector<std::u16string> unknown;  // the names the object does not have, noted once all are read
  node.ForEachChild(kProperty, [this, &unknown](DeserializerNodePtr& element) {
    uint32_t name = 0;
    if (!element->GetAttributeHash(kName, name)) return true;
    if (PropertyBase* property = Find(name)) {
      property->Load(*element);
      return true;
    }
    const char16_t* text = nullptr;
    element->GetAttributeText(kName, text);
    unknown.emplace_back(text ? text : u"");
    element->SetAside();  // noted below
    return true;
  });
  if (!unknown.empty()) {
    const std::u16string object = SceneObjectName(node, owner ? owner : u"object");
    for (const std::u16string& name : unknown) {
      const std::u16string meant = NameMeant(name);
      ProblemTally::Note(ProblemTally::kPropertySkipped,
                         u"\"" + name + u"\"" + (meant.empty() ? u"" : u" (did you mean \"" + meant + u"\"?)") +
                             u" in " + object);
    }
  }
  return true;
}

std::u16string PropertyList::NameMeant(std::u16string_view written) const {
  NearestName nearest(written);
  std::lock_guard<std::mutex> guard(LayoutsLock());
  for (size_t i = 0; i < Size(); ++i) {
    const auto name = Names().find(At(i).first);
    if (name != Names().end()) nearest.Offer(name->second);
  }
  return nearest.Best();
}
