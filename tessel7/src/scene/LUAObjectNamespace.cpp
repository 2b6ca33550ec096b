// LUAObjectNamespace.cpp - mirroring registered names into script globals.
#include "tessel7/scene/LUAObjectNamespace.h"

#include <lua.hpp>

#include "luart/globals.h"
#include "tessel7/scene/Asset.h"

namespace tessel7 {

// Keeps script globals in step with the registered names. The base class decides first: a global
// is set only after it accepts the name, and cleared only after it removes it. Without a script
// state the names are still kept, but no globals are touched.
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
  if (m_pState != nullptr) luart::ClearGlobal(m_pState, name);
  return true;
}

}  // namespace tessel7
