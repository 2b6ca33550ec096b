// SwigModuleTable.cpp - building a script module's records and opening it in script states.
#include "tessel7/bindings/SwigModuleTable.h"

#include <algorithm>
#include <string_view>

#include "luart/boundary.h"
#include "luart/ceiling.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/Debug.h"

// Gathers a script module's types, functions and constants, lays them out as the terminated arrays
// the SWIG runtime reads, and publishes them in Lua states. Rows are added first; the first Open
// calls Build, which sorts the types and points m_record into this object's vectors. Each Open
// then passes that same record to SwigInitModule and sets the globals of one state. Rows offered
// after Build are refused, because growing a vector could move storage the record points to.
SwigModuleTable::SwigModuleTable() : m_record{nullptr, 0, nullptr, nullptr, nullptr, this} {}

SwigModuleTable::~SwigModuleTable() = default;

bool SwigModuleTable::Refuse() {
  if (!m_built) return false;
  Debug::AssertFailure(u"!m_built", u".\\swig\\SwigModuleTable.cpp", __LINE__);
  return true;
}

void SwigModuleTable::Add(std::unique_ptr<SwigTypeBinding> type) {
  if (!Refuse() && type) m_types.push_back(std::move(type));
}

// Names and docs go in side by side, so equal indexes describe the same function; Build later ends
// m_functions, but not the docs, with a null row.
void SwigModuleTable::AddFunctions(std::initializer_list<ostrim::swig::MethodRow> functions) {
  if (Refuse()) return;
  for (const auto& row : functions) {
    m_functions.push_back({row.name, row.function});
    m_functionDocs.push_back({row.name, row.describe, row.note});
    if (row.dispatcher) SwigNameDispatcher(row.function, row.name);
  }
}

void SwigModuleTable::AddConstants(std::initializer_list<SwigConstant> constants) {
  if (!Refuse()) m_constants.insert(m_constants.end(), constants);
}

std::vector<SwigConstant> SwigModuleTable::Constants() const {
  std::vector<SwigConstant> constants;
  for (const SwigConstant& constant : m_constants)
    if (constant.kind != kSwigEnd) constants.push_back(constant);
  return constants;
}

void SwigModuleTable::Build() {
  m_built = true;
  // Sorting comes before any index is taken: m_casts, m_initialTypes and the slots Open fills all
  // rely on a type keeping its place in m_types.
  std::sort(m_types.begin(), m_types.end(), [](const auto& a, const auto& b) {
    return std::u16string_view(a->info.name) < std::u16string_view(b->info.name);
  });
  const auto indexOf = [this](SwigTypeInfo** slot) {
    for (size_t i = 0; i < m_types.size(); ++i)
      if (m_types[i]->slot == slot) return static_cast<int>(i);
    return -1;
  };

  // Every list holds its own type first, then one entry per class that derives from it.
  m_casts.resize(m_types.size());
  for (size_t i = 0; i < m_types.size(); ++i) m_casts[i].push_back({&m_types[i]->info, nullptr, nullptr, nullptr});
  for (const auto& type : m_types) {
    for (const SwigTypeBinding::Ancestor& ancestor : type->ancestors) {
      const int index = indexOf(ancestor.slot);
      if (index < 0) {
        Debug::AssertFailure(u"ancestor declared in the module", u".\\swig\\SwigModuleTable.cpp", __LINE__);
        continue;
      }
      // The entry goes into the ancestor's list, not the type's own: a camera with ancestors Node
      // and Asset adds one entry to each of those two lists, with the converter to that ancestor.
      m_casts[index].push_back({&type->info, ancestor.converter, nullptr, nullptr});
    }
    type->Finish([&](SwigTypeInfo** slot) {
      const int index = indexOf(slot);
      return index < 0 ? nullptr : m_types[index]->info.displayName;
    });
  }
  for (auto& casts : m_casts) {
    // The end marker goes in before data() is taken, since push_back may move the list and leave
    // the head dangling.
    casts.push_back({nullptr, nullptr, nullptr, nullptr});
    m_castHeads.push_back(casts.data());
  }
  for (const auto& type : m_types) m_initialTypes.push_back(&type->info);
  m_typeArray.assign(m_types.size() + 1, nullptr);
  m_functions.push_back({nullptr, nullptr});
  m_constants.push_back({kSwigEnd, nullptr, 0, 0, nullptr, nullptr});

  m_record.types = m_typeArray.data();
  m_record.size = static_cast<int>(m_types.size());
  m_record.initialTypes = m_initialTypes.data();
  m_record.initialCasts = m_castHeads.data();
}

namespace {

// Takes `globals` as an absolute stack index, since the name pushed first would shift a relative
// one; the raw set bypasses any metamethod on the globals table.
void SetGlobal(lua_State* L, int globals, const char16_t* name, lua_CFunction function) {
  luart::PushUtf16(L, name);
  lua_pushcfunction(L, function);
  lua_rawset(L, globals);
}

}  // namespace

int SwigModuleTable::Open(lua_State* L) {
  // The module is opened whole or not at all: nothing the memory ceiling does refuses it.
  const luart::Unrefused opening;
  if (!m_built) Build();
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  const int globals = lua_gettop(L);

  SwigInitModule(L, &m_record);
  // The slots can be filled only after SwigInitModule, which supplies the entries of
  // m_record.types; Build leaves them null.
  for (size_t i = 0; i < m_types.size(); ++i) *m_types[i]->slot = m_record.types[i];
  if (!m_shared) {
    m_shared = true;
    for (int i = 0; i < m_record.size; ++i)
      if (m_record.types[i]->classRecord) SwigShareClassRecords(m_record.types[i], m_record.types[i]->classRecord);
  }

  SetGlobal(L, globals, u"swig_type", swig_type);
  luart::PushUtf16(L, u"swig_equals");
  SwigPushEquals(L);
  lua_rawset(L, globals);
  SetGlobal(L, globals, u"swig_disown", swig_disown);
  for (const SwigMethodEntry* f = m_functions.data(); f->name; ++f) SetGlobal(L, globals, f->name, f->function);

  SwigModule* published = SwigGetModule(L);
  for (int i = 0; i < m_record.size; ++i) {
    SwigTypeInfo* type = m_record.types[i];
    SwigClassRecord* record = type->classRecord;
    if (!record) continue;
    if (record->constructor) SetGlobal(L, globals, record->name, record->constructor);
    // Bases are looked up by name among the published modules. One that is not found stays null
    // and is tried again at the next Open.
    for (int b = 0; record->baseNames && record->baseNames[b]; ++b)
      if (!record->bases[b])
        if (SwigTypeInfo* base = SwigFindType(published, published, record->baseNames[b]))
          record->bases[b] = base->classRecord;
    if (record->scriptTypeSlot && !*record->scriptTypeSlot) *record->scriptTypeSlot = type;
  }

  SwigInstallConstants(L, m_constants.data());
  lua_pop(L, 1);
  return 1;
}
