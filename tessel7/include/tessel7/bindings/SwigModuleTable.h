// SwigModuleTable.h - a script module: its types and classes, module functions and constants.
// Binding tables add their rows when the library loads; the first opening builds the module record
// (types sorted by key, cast lists, base names) and every opening puts the module into a state:
// it links the module into the state's ring, sets the globals "swig_type", "swig_equals" and
// "swig_disown", one global per module function, one per class constructor and one per constant,
// resolves base classes by display name over the ring and stores each class's record into the
// engine class's own type pointer (s_pvSwigType). The engine's module is opened by luaopen_tessel7;
// other modules (the album's) make their own table the same way. UI thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/SwigRuntime.h"
#include "tessel7/script/SwigTypeBinding.h"

namespace ostrim::swig {
struct MethodRow;
}

class TESSEL7_API SwigModuleTable {
 public:
  SwigModuleTable();
  ~SwigModuleTable();
  SwigModuleTable(const SwigModuleTable&) = delete;
  SwigModuleTable& operator=(const SwigModuleTable&) = delete;

  // Adding after the first opening is refused (a trace): the records are fixed by then.
  void Add(std::unique_ptr<SwigTypeBinding> type);
  void AddFunctions(std::initializer_list<ostrim::swig::MethodRow> functions);
  void AddConstants(std::initializer_list<SwigConstant> constants);

  // Opens the module in the state: returns 1 and leaves the stack as it found it.
  int Open(lua_State* L);
  SwigModule* Record() { return &m_record; }

  // What the module holds, for its reference (SwigReference): the types as added (sorted by key
  // once the module was opened), the module functions with their describers, the constants.
  struct FunctionDoc {
    const char16_t* name;
    SwigDescriber describe;
    const char* note;
  };
  const std::vector<std::unique_ptr<SwigTypeBinding>>& Types() const { return m_types; }
  const std::vector<FunctionDoc>& Functions() const { return m_functionDocs; }
  std::vector<SwigConstant> Constants() const;

 private:
  void Build();
  bool Refuse();

  std::vector<std::unique_ptr<SwigTypeBinding>> m_types;
  std::vector<SwigMethodEntry> m_functions;
  std::vector<FunctionDoc> m_functionDocs;
  std::vector<SwigConstant> m_constants;
  std::vector<SwigTypeInfo*> m_initialTypes;
  std::vector<SwigTypeInfo*> m_typeArray;
  std::vector<std::vector<SwigCastEntry>> m_casts;
  std::vector<SwigCastEntry*> m_castHeads;
  SwigModule m_record;
  bool m_built = false;
  bool m_shared = false;
};
