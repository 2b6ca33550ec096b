// SwigRuntimeModules.cpp - the binding runtime's ring of module records: each module of bindings
// joins the ring the state publishes, its types filled once per process (a type several modules
// know is one record, its casts gathered), and a type is found by its key or its display name.
#include "tessel7/script/SwigRuntime.h"

#include <set>
#include <string_view>

namespace {

constexpr const char* kModuleKey = "swig_runtime_data_type_pointer3";

// Compares a searched name with one alternative of a display name, blanks ignored on both sides.
bool SameIgnoringBlanks(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == u' ') ++i;
    while (j < b.size() && b[j] == u' ') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

bool MatchesDisplayName(const char16_t* displayName, std::u16string_view name) {
  if (!displayName) return false;
  std::u16string_view rest(displayName);
  for (;;) {
    const size_t bar = rest.find(u'|');
    if (SameIgnoringBlanks(rest.substr(0, bar), name)) return true;
    if (bar == std::u16string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

// The modules whose types are filled (once per module and process).
std::set<const SwigModule*>& FilledModules() {
  static std::set<const SwigModule*> modules;
  return modules;
}

bool InRing(SwigModule* start, const SwigModule* module) {
  SwigModule* m = start;
  do {
    if (m == module) return true;
    m = m->next;
  } while (m && m != start);
  return false;
}

// The record of that name in the modules of the ring other than `module`, or null.
SwigTypeInfo* FindInOtherModules(SwigModule* module, const char16_t* name) {
  return module->next == module ? nullptr : SwigFindTypeInModules(module->next, module, name);
}

void AddCastEntry(SwigTypeInfo* type, SwigCastEntry* entry) {
  entry->prev = nullptr;
  entry->next = type->cast;
  if (type->cast) type->cast->prev = entry;
  type->cast = entry;
}

void FillTypes(SwigModule* module) {
  for (int i = 0; i < module->size; ++i) {
    SwigTypeInfo* own = module->initialTypes[i];
    SwigTypeInfo* represented = FindInOtherModules(module, own->name);
    if (represented) {
      if (own->classRecord) represented->classRecord = own->classRecord;
    } else {
      represented = own;
    }
    for (SwigCastEntry* entry = module->initialCasts[i]; entry->type; ++entry) {
      if (SwigTypeInfo* elsewhere = FindInOtherModules(module, entry->type->name)) entry->type = elsewhere;
      if (represented != own) {
        bool present = false;
        for (SwigCastEntry* e = represented->cast; e && !present; e = e->next) present = e->type == entry->type;
        if (present) continue;
      }
      AddCastEntry(represented, entry);
    }
    module->types[i] = represented;
  }
  module->types[module->size] = nullptr;
}

}  // namespace

SwigModule* SwigGetModule(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kModuleKey);
  auto* module = lua_islightuserdata(L, -1) ? static_cast<SwigModule*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return module;
}

SwigTypeInfo* SwigFindTypeInModules(SwigModule* start, SwigModule* end, const char16_t* name) {
  if (!start || !name) return nullptr;
  const std::u16string_view key(name);
  SwigModule* module = start;
  do {
    int low = 0, high = module->size - 1;
    while (low <= high && module->types) {
      const int middle = (low + high) / 2;
      SwigTypeInfo* type = module->types[middle];
      if (!type) break;
      const int order = key.compare(type->name);
      if (order == 0) return type;
      if (order < 0)
        high = middle - 1;
      else
        low = middle + 1;
    }
    module = module->next;
  } while (module && module != end);
  return nullptr;
}

SwigTypeInfo* SwigFindType(SwigModule* start, SwigModule* end, const char16_t* name) {
  if (SwigTypeInfo* type = SwigFindTypeInModules(start, end, name)) return type;
  if (!start || !name) return nullptr;
  SwigModule* module = start;
  do {
    for (int i = 0; module->types && i < module->size && module->types[i]; ++i)
      if (MatchesDisplayName(module->types[i]->displayName, name)) return module->types[i];
    module = module->next;
  } while (module && module != end);
  return nullptr;
}

void SwigInitModule(lua_State* L, SwigModule* module) {
  if (!module->next) module->next = module;
  SwigModule* published = SwigGetModule(L);
  if (!published) {
    lua_pushlightuserdata(L, module);
    lua_setfield(L, LUA_REGISTRYINDEX, kModuleKey);
  } else if (!InRing(published, module)) {
    // A module alone in its ring joins after the published one.
    module->next = published->next;
    published->next = module;
  }
  if (!FilledModules().insert(module).second) return;
  FillTypes(module);
}

void SwigShareClassRecords(SwigTypeInfo* type, SwigClassRecord* classRecord) {
  type->classRecord = classRecord;
  for (SwigCastEntry* entry = type->cast; entry; entry = entry->next)
    if (!entry->converter && entry->type && !entry->type->classRecord) SwigShareClassRecords(entry->type, classRecord);
}
