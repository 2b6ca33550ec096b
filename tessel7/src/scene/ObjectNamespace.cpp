// ObjectNamespace.cpp - registering and finding instance names.
#include "tessel7/scene/ObjectNamespace.h"

#include <string_view>

#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/StringProperty.h"

namespace tessel7 {

using Bstrlib::BString;

// Maps name hashes to registered objects and answers lookups by text or by hash alone, for C++
// callers and for scripts. Each entry carries its object's alive flag, so an object may die while
// still registered: the private Find overloads drop the dead entries they pass, and the public
// methods go through them. A name belongs to one living object at a time. The FindName overloads
// wrap a found object for scripts and return an empty script object otherwise.
SwigTypeInfo* ObjectNamespace::s_pvSwigType = nullptr;

ObjectNamespace::ObjectNamespace() = default;
ObjectNamespace::~ObjectNamespace() = default;

// Different names can share a hash, so the text decides among the living entries. The liveness
// test comes first, which keeps a dead object's name from matching.
ObjectNamespace::Entries::iterator ObjectNamespace::Find(std::u16string_view name, uint32_t hash) {
  auto [it, last] = m_Entries.equal_range(hash);
  while (it != last) {
    if (!*it->second.life)
      it = m_Entries.erase(it);
    else if (it->second.name.View() == name)
      return it;
    else
      ++it;
  }
  return m_Entries.end();
}

// With no text to compare, the first living entry of the hash is taken, even if another name
// shares that hash.
ObjectNamespace::Entries::iterator ObjectNamespace::Find(uint32_t hash) {
  auto [it, last] = m_Entries.equal_range(hash);
  while (it != last && !*it->second.life) it = m_Entries.erase(it);
  // The end of the range may be an entry of another hash, so a miss is turned into the container's
  // end, which the callers test for.
  return it != last ? it : m_Entries.end();
}

bool ObjectNamespace::RegisterName(const char16_t* name, Asset* object) {
  if (name == nullptr || object == nullptr) return false;
  const std::u16string_view view(name);
  const uint32_t hash = NameHash(view);
  // A living holder blocks the name, even when it is this same object; a dead one was erased by
  // Find and does not.
  if (Find(view, hash) != m_Entries.end()) return false;
  // Nearly always the object's own instance name: its text is shared rather than copied.
  BString text = object->GetInstanceName();
  if (text.View() != view) text = BString(name);
  m_Entries.emplace(hash, Entry{text, object, object->AliveFlag()});
  return true;
}

bool ObjectNamespace::UnregisterName(const char16_t* name, Asset* object) {
  if (name == nullptr) return false;
  const std::u16string_view view(name);
  auto found = Find(view, NameHash(view));
  // Only the holder can remove a name, so a late call from a former holder leaves the new one
  // registered.
  if (found == m_Entries.end() || found->second.object != object) return false;
  m_Entries.erase(found);
  return true;
}

bool ObjectNamespace::FindObject(uint32_t hash, Asset** out) {
  if (out == nullptr) return false;
  auto found = Find(hash);
  if (found == m_Entries.end()) return false;
  *out = found->second.object;
  return true;
}

// The text need not end in a null character. A length of 0 looks up the empty name here, and *out
// is left untouched on a miss.
bool ObjectNamespace::FindObject(const char16_t* characters, int length, Asset** out) {
  if (characters == nullptr || out == nullptr || length < 0) return false;
  const std::u16string_view name(characters, static_cast<size_t>(length));
  auto found = Find(name, NameHash(name));
  if (found == m_Entries.end()) return false;
  *out = found->second.object;
  return true;
}

bool ObjectNamespace::FindObject(const StringProperty& name, Asset** out) {
  const BString& text = name.Get();
  return FindObject(text.CStr(), text.length(), out);
}

bool ObjectNamespace::FindObject(const char16_t* name, Asset** out) {
  if (name == nullptr) return false;
  return FindObject(name, static_cast<int>(std::char_traits<char16_t>::length(name)), out);
}

ostrim::SwigScriptObject ObjectNamespace::FindName(const char16_t* characters, int length) {
  // Here a length of 0 asks for the text to be measured: u"Door" with 0 is looked up with 4. Null
  // text skips this and is refused by FindObject.
  if (characters != nullptr && length == 0) length = static_cast<int>(std::char_traits<char16_t>::length(characters));
  Asset* object = nullptr;
  if (!FindObject(characters, length, &object)) return {};
  return object->GetScriptObject();
}

ostrim::SwigScriptObject ObjectNamespace::FindName(uint32_t hash) {
  Asset* object = nullptr;
  if (!FindObject(hash, &object)) return {};
  return object->GetScriptObject();
}

}  // namespace tessel7
