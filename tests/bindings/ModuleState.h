// ModuleState.h - a pooled script state with the engine's module opened, for the tests of the bound
// classes: runs script text, lends engine objects and events to scripts as globals, and finds the
// engine object behind a script global.
#pragma once

#include <string>

#include "script/PooledState.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/ObjectContext.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/SwigRuntime.h"
#include "tessel7/script/SwigScriptObject.h"

namespace bindingtest {

class ModuleState {
 public:
  ModuleState() { luaopen_tessel7(L); }

  // "" on success, else the error message.
  std::string Run(const std::string& code) const { return L.Run(code); }

  // The module's type record of that key ("_p_tessel7__RectF").
  SwigTypeInfo* Type(const char16_t* key) const {
    SwigModule* module = SwigGetModule(L);
    return SwigFindTypeInModules(module, module, key);
  }

  // Attaches the asset as a scene attaches its objects, with this state (and the movie, if given).
  bool Attach(tessel7::Asset& asset, tessel7::Movie* movie = nullptr) const {
    tessel7::ObjectContext context;
    context.m_pMovie = movie;
    context.m_pState = L;
    return asset.OnAttached(context);
  }

  // Sets the global `name` to the object, borrowed (the script never deletes it).
  void Lend(SwigTypeInfo* type, void* object, const char16_t* name) const {
    ostrim::SwigScriptObject{type, object, 0}.SetGlobal(L, name);
  }
  template <class T>
  void Lend(T& object, const char16_t* name) const {
    Lend(T::s_pvSwigType, &object, name);
  }
  // Sets the global `name` to the event's script face, as engine objects hand their events out.
  void LendEvent(ostrim::detail::ILuaEvent& event, const char16_t* name) const {
    Lend(Type(u"_p_ostrim__detail__ILuaEvent"), &event, name);
  }

  // The engine object held by the global `name` as that type; null when it holds none.
  template <class T>
  T* Object(const char* name, SwigTypeInfo* type) const {
    lua_getglobal(L, name);
    void* pointer = nullptr;
    const int result = SwigConvertPointer(L, -1, &pointer, type, 0);
    lua_pop(L, 1);
    return result == 0 ? static_cast<T*>(pointer) : nullptr;
  }

  scripttest::PooledState L;
};

}  // namespace bindingtest
