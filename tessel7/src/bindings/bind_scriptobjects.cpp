// bind_scriptobjects.cpp - the script class "vector_SwigScriptObject": the list in which the engine
// hands several script objects at once (a node's or a clip's children). Items are counted from 0;
// v[i] reads and v[i] = object writes an item. An item names an object without owning it: the list
// made for a script is the script's, the objects in it are not; an item whose object the engine
// deleted reads nil, and so does one whose object the script made and has since collected. An item
// taken from a script value is nil (an empty item) or a bound object (a packed value, which lives
// in its handle, is an invalid argument); anything else is raised as the script error itself. A list's
// room counts against the memory ceiling, as everything a script makes the engine hold.
#include <cstdint>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/script/SwigScriptObject.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using ScriptObjects = std::vector<ostrim::SwigScriptObject>;

// The largest item count, as the list reports it.
constexpr lua_Number kMaxSize = 357913941;

ScriptObjects& Self(lua_State* L) { return *detail::ArgReader<ScriptObjects&, word::Object>::Read(L, 1); }

ostrim::SwigScriptObject ItemOf(lua_State* L, int index) {
  if (lua_isnil(L, index)) return {};
  if (const SwigObject* object = SwigObjectAt(L, index)) {
    ostrim::LifeRef life(SwigKeptLifeAt(L, index));
    if (!life && lua_objlen(L, index) != sizeof(SwigObject)) SwigRaiseInvalidArgument(L, index);
    return {object->type, object->ptr, 0, std::move(life)};
  }
  lua_pushvalue(L, index);
  lua_error(L);
  return {};
}

// The index argument, when it names an item; else the range error of the operation.
size_t IndexOf(lua_State* L, const ScriptObjects& items, const char* operation) {
  const auto index = static_cast<uint32_t>(static_cast<int64_t>(lua_tonumber(L, 2)));
  if (index >= items.size()) luaL_error(L, "%s:%s", "SWIG_IndexError", operation);
  return index;
}

int Size(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Self(L).size()));
  return 1;
}

int MaxSize(lua_State* L) {
  Self(L);
  lua_pushnumber(L, kMaxSize);
  return 1;
}

int Empty(lua_State* L) {
  lua_pushboolean(L, Self(L).empty());
  return 1;
}

int Clear(lua_State* L) {
  Self(L).clear();
  return 0;
}

int PushBack(lua_State* L) {
  ScriptObjects& items = Self(L);
  items.push_back(ItemOf(L, 2));
  return 0;
}

int PopBack(lua_State* L) {
  ScriptObjects& items = Self(L);
  if (!items.empty()) items.pop_back();
  return 0;
}

// An empty list has no first or last item: nil.
int Front(lua_State* L) {
  const ScriptObjects& items = Self(L);
  (items.empty() ? ostrim::SwigScriptObject() : items.front()).Push(L);
  return 1;
}

int Back(lua_State* L) {
  const ScriptObjects& items = Self(L);
  (items.empty() ? ostrim::SwigScriptObject() : items.back()).Push(L);
  return 1;
}

int GetItem(lua_State* L) {
  const ScriptObjects& items = Self(L);
  items[IndexOf(L, items, "in vector::__getitem__()")].Push(L);
  return 1;
}

int SetItem(lua_State* L) {
  ScriptObjects& items = Self(L);
  const size_t index = IndexOf(L, items, "in vector::__setitem__()");
  items[index] = ItemOf(L, 3);
  return 0;
}

const bool kRegistered = [] {
  Tessel7Module().Add(ClassTable<ScriptObjects>(u"vector_SwigScriptObject",
                                                u"_p_std__vectorTostrim__SwigScriptObject_t",
                                                u"std::vector<ostrim::SwigScriptObject > *")
                          .Methods({
                              Method<&Size>(u"size"),
                              Method<&MaxSize>(u"max_size"),
                              Method<&Empty>(u"empty"),
                              Method<&Clear>(u"clear"),
                              Method<&PushBack>(u"push_back"),
                              Method<&PopBack>(u"pop_back"),
                              Method<&Front>(u"front"),
                              Method<&Back>(u"back"),
                              Method<&GetItem>(u"__getitem"),
                              Method<&SetItem>(u"__setitem"),
                          }));
  return true;
}();

}  // namespace
