// LUAObjectNamespace.cpp - mirroring registered names into script globals.
#include "tessel7/LUAObjectNamespace.h"

#include <lua.hpp>

#include "luart/boundary.h"
#include "tessel7/Asset.h"
#include "tessel7/Debug.h"

namespace tessel7 {

SwigTypeInfo* LUAObjectNamespace::s_pvSwigType = nullptr;

LUAObjectNamespace::LUAObjectNamespace(lua_State* state) : m_pState(state) {}
LUAObjectNamespace::~LUAObjectNamespace() = default;

bool LUAObjectNamespace::RegisterName(const char16_t* name, Asset* object) {
  if (!ObjectNamespace::RegisterName(name, object)) return false;
  if (m_pState == nullptr) return true;
  lua_State* L = m_pState;
  luart::PushUtf16(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  const bool taken = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (taken) {
    Debug::Trace(u"Instance name %s is a script global already: it stays as it is\n", name);
    return true;
  }
  object->GetScriptObject().SetGlobal(L, name);
  m_Mirrored.insert(Bstrlib::BString(name));
  return true;
}

bool LUAObjectNamespace::UnregisterName(const char16_t* name, Asset* object) {
  if (!ObjectNamespace::UnregisterName(name, object)) return false;
  if (m_pState == nullptr || m_Mirrored.erase(Bstrlib::BString(name)) == 0) return true;
  lua_State* L = m_pState;
  const int top = lua_gettop(L);
  luart::PushUtf16(L, name);
  lua_pushnil(L);
  lua_rawset(L, LUA_GLOBALSINDEX);
  lua_settop(L, top);
  return true;
}

}  // namespace tessel7
