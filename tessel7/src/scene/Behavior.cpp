// Behavior.cpp - running a behaviour's scripts when it loads.
#include "tessel7/scene/Behavior.h"

#include <lua.hpp>

#include "luart/limits.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/script/LuaError.h"
#include "tessel7/script/LuaLoadFile.h"

namespace tessel7 {

SwigTypeInfo* Behavior::s_pvSwigType = nullptr;

Behavior::Behavior() {
  SetTypeName(u"Behavior");
  AddTypeTag(*this, u"Behavior");
  GetPropertyList().Add(u"Script File", &m_ScriptFile);
}

Behavior::~Behavior() = default;

ostrim::SwigScriptObject Behavior::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

bool Behavior::RunScriptFile() {
  const Bstrlib::BString& path = m_ScriptFile.Get();
  if (path.length() == 0) return true;
  lua_State* L = GetLUAState();
  if (L == nullptr) return false;
  GetScriptObject().SetGlobal(L, u"this");
  if (!LuaLoadFile(L, path.CStr())) return false;
  // A plain protected call (within the runtime's limits): the file's errors are reported here, and
  // running it asks for no update.
  const ostrim::DeferredDelete::Hold hold;
  if (luart::ProtectedCall(L, 0, 0, 0) != 0) {
    LuaError(L);
    lua_pop(L, 1);
    return false;
  }
  return true;
}

void Behavior::RunLoadScripts() {
  if (!RunScript() || !RunScriptFile()) return;
  m_OnLoad_Script.Fire(GetScriptObject());
}

}  // namespace tessel7
