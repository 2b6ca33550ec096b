// SwigRuntimeDetail.h - what the parts of the binding runtime (SwigRuntime*.cpp) share: the mark
// every class metatable carries, reading and letting go of a handle (SwigRuntimeObjects.cpp), the
// members of a class (SwigRuntimeClasses.cpp), and the script errors the runtime raises, said where
// the script made them (SwigRuntime.cpp).
#pragma once

#include <string>

#include "tessel7/script/SwigRuntime.h"

namespace swig_detail {

inline int Absolute(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// The mark every class metatable carries: its address (a registry key), at index kMarkIndex. One
// object for the whole library, defined in SwigRuntimeObjects.cpp.
extern const char kBoundMark;
inline constexpr int kMarkIndex = 1;

inline void PushKey(lua_State* L, const char& key) { lua_pushlightuserdata(L, const_cast<char*>(&key)); }

// SwigRuntimeObjects.cpp
SwigObject* WholeObjectAt(lua_State* L, int index);
bool Gone(lua_State* L, int index, const SwigObject* object);
void LetGo(lua_State* L, int index, SwigObject* object);
void SetRaw(lua_State* L, const char* name, lua_CFunction function);

// SwigRuntimeClasses.cpp
int IndexFilled(lua_State* L);

// Calls `visit` with each member of the class, its bases' included, but not its metamethods: the
// attributes, then (with `methods`) the methods, each with its name, its function (a getter's) and
// whether it is a method.
template <class Visit>
void ForEachMember(const SwigClassRecord* record, bool methods, Visit&& visit) {
  if (record->bases)
    for (SwigClassRecord** base = record->bases; *base; ++base) ForEachMember(*base, methods, visit);
  if (record->attributes)
    for (const SwigAttributeEntry* a = record->attributes; a->name; ++a) visit(a->name, a->getter, false);
  if (methods && record->methods)
    for (const SwigMethodEntry* m = record->methods; m->name; ++m)
      if (!(m->name[0] == u'_' && m->name[1] == u'_')) visit(m->name, m->function, true);
}

// SwigRuntime.cpp
[[noreturn]] int Raise(lua_State* L, const char* text);
[[noreturn]] void Raise(lua_State* L, const std::string& text);
std::string ScriptTypeName(const SwigTypeInfo* type);
std::string GivenKind(lua_State* L, int index);
std::string Where(lua_State* L, int level);

// The call a wrapper refuses, found on the stack: the member the script read or wrote (the name
// asked of the member metamethod that ran the wrapper) or the name it called the wrapper by, and
// the level of the script's call.
struct RefusedCall {
  std::string name;
  int callerLevel = 1;
  bool member = false;  // an attribute read or written: the object at index 1 is named too
};

RefusedCall FindRefusedCall(lua_State* L);
std::string ObjectNamed(lua_State* L, int index);

}  // namespace swig_detail
