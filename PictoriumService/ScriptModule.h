// ScriptModule.h - the album's script module "pictorium_svc", which the host opens in the script
// states of its scenes, after the engine's module. Its binding tables (the bind_*.cpp files of the
// service) add their rows to the album's own module table as the library loads; opening joins the
// album's type records to the engine's in the state, so objects of either module pass to the other's
// wrappers (an AlbumPathLayout to a list view's SetLayout, an album event to its connect).
#pragma once

#include <new>

#include "CountedAlloc.h"

struct lua_State;
class SwigModuleTable;

constexpr const char16_t* kScriptModuleName = u"pictorium_svc";

// The album's module table, to which the binding tables add their rows.
SwigModuleTable& PictoriumModule();

// Opens the module in a script state: the classes QuenroPictorium, AlbumPathLayout and
// out_param_bool, the module functions and the platform constants become globals. Returns 1. From
// the first opening on, the library stays loaded for the life of the process.
int luaopen_pictorium_svc(lua_State* state);

// A script constructor's object, made in the service's counted memory: null when that memory is
// exhausted (the script gets nil). A class without counted operators of its own is given back with
// DeleteCounted.
template <class T>
T* NewCounted() {
  void* block = CountedAlloc(sizeof(T));
  if (!block) return nullptr;
  try {
    return ::new (block) T();
  } catch (...) {
    CountedFree(block);
    throw;
  }
}

template <class T>
void DeleteCounted(void* object) {
  static_cast<T*>(object)->~T();
  CountedFree(object);
}
