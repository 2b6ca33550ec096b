// LUAObjectNamespace.cpp - mirroring registered names into script globals.
#include "tessel7/LUAObjectNamespace.h"

#include <lua.hpp>

#include "luart/boundary.h"
#include "tessel7/Asset.h"

namespace tessel7 {

SwigTypeInfo* LUAObjectNamespace::s_pvSwigType = nullptr;

LUAObjectNamespace::LUAObjectNamespace(lua_State* state) : m_pState(state) {}
LUAObjectNamespace::~LUAObjectNamespace() = default;

bool LUAObjectNamespace::RegisterName(const char16_t* name, Asset* object) {
  if (!ObjectNamespace::RegisterName(name, object)) return false;
  if (m_pState != nullptr) object->GetScriptObject().SetGlobal(m_pState, name);
  return true;
}

bool LUAObjectNamespace::UnregisterName(const char16_t* name, Asset* object) {
  if (!ObjectNamespace::UnregisterName(name, object)) return false;
  if (m_pState == nullptr) return true;
  lua_State* L = m_pState;
  const int top = lua_gettop(L);
  luart::PushUtf16(L, name);
  lua_pushnil(L);
  lua_rawset(L, LUA_GLOBALSINDEX);
  lua_settop(L, top);
  return true;
}

}  // namespace tessel7
