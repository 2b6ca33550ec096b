// ListScriptTest.cpp - test-only script classes for list events, and the fixture that installs them.
#include "ListScriptTest.h"

#include "tessel7/script/detail/LuaCallScope.h"
#include "tessel7/script/LuaArgument.h"
#include "tessel7/script/SwigRuntime.h"

namespace listtest {

// Gives a Lua state just enough SWIG classes for list-event handlers to read and answer their
// arguments. Tables of getters and setters fill a ScriptClass for each C++ type, and the accessors
// use Argument to turn the Lua value they are called on back into a C++ object. The fixture's
// constructor points the static s_pvSwigType slots at these classes, and its destructor clears
// them. In between, a test attaches handlers with Connect and reads what they noted with Log.
SwigTypeInfo* StandInNode::s_pvSwigType = nullptr;
SwigTypeInfo* StandInItem::s_pvSwigType = nullptr;

namespace {

using Item = StandInItem;

// One bound class: its type (accepting only itself) and its class record.
struct ScriptClass {
  // The type, cast and record refer to one another, so some addresses are taken before the member
  // behind them is initialized. That works because they are only stored here, not read through.
  ScriptClass(const char16_t* name, const char16_t* typeName, const char16_t* displayName, SwigMethodEntry* methods,
              SwigAttributeEntry* attributes)
      : type{typeName, displayName, nullptr, &cast, &record, 0},
        cast{&type, nullptr, nullptr, nullptr},
        typePointer(&type),
        record{name, &typePointer, nullptr, nullptr, methods, attributes, bases, baseNames, nullptr} {}
  // A copy would keep pointers into the object it was copied from, so copying is ruled out.
  ScriptClass(const ScriptClass&) = delete;
  ScriptClass& operator=(const ScriptClass&) = delete;

  SwigTypeInfo type;
  SwigCastEntry cast;
  SwigTypeInfo* typePointer;
  // Both base lists hold nothing but their terminating null, so the class has no bases.
  SwigClassRecord* bases[1] = {nullptr};
  const char16_t* baseNames[1] = {nullptr};
  SwigClassRecord record;
};

// Declared ahead because the accessors name these objects, while their definitions need the tables
// that list the accessors.
extern ScriptClass g_vector, g_node, g_item, g_flag, g_float, g_vectorOut, g_itemOut;

// Argument `index` as an object of `scriptClass`; raises "Invalid argument %d" otherwise (nil too).
template <class T>
T* Argument(lua_State* L, int index, ScriptClass& scriptClass) {
  void* object = nullptr;
  // The null check is separate because a nil can convert without an error and leave the pointer
  // null. luaL_error does not return, so the cast below is reached only with a real object.
  if (SwigConvertPointer(L, index, &object, &scriptClass.type, 0) != 0 || !object)
    luaL_error(L, "Invalid argument %d", index);
  return static_cast<T*>(object);
}

// The member pointer is a template argument, so each field gets its own plain Lua C function
// without a handwritten getter.
template <float Vector3F::*Member>
int GetComponent(lua_State* L) {
  lua_pushnumber(L, Argument<Vector3F>(L, 1, g_vector)->*Member);
  return 1;
}
template <float Vector3F::*Member>
int SetComponent(lua_State* L) {
  Argument<Vector3F>(L, 1, g_vector)->*Member = static_cast<float>(lua_tonumber(L, 2));
  return 0;
}
// lua_tonumber reads a missing or non-numeric argument as 0, so Vector3F(1, 2) in a script gives
// (1, 2, 0).
int NewVector(lua_State* L) {
  return ostrim::LuaArgument<Vector3F>::Push(
      L, Vector3F(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                  static_cast<float>(lua_tonumber(L, 3))));
}

int GetNodeId(lua_State* L) {
  lua_pushnumber(L, Argument<StandInNode>(L, 1, g_node)->id);
  return 1;
}
int GetItemId(lua_State* L) {
  lua_pushnumber(L, Argument<Item>(L, 1, g_item)->id);
  return 1;
}

int GetFlag(lua_State* L) {
  lua_pushboolean(L, Argument<out_param<bool>>(L, 1, g_flag)->get());
  return 1;
}
int SetFlag(lua_State* L) {
  // Lua truth applies: only nil and false store false, so setting 0 stores true.
  Argument<out_param<bool>>(L, 1, g_flag)->set(lua_toboolean(L, 2) != 0);
  return 0;
}

int GetFloat(lua_State* L) {
  lua_pushnumber(L, Argument<out_param<float>>(L, 1, g_float)->get());
  return 1;
}
int SetFloat(lua_State* L) {
  Argument<out_param<float>>(L, 1, g_float)->set(static_cast<float>(lua_tonumber(L, 2)));
  return 0;
}

// The answer vector itself, so that writing its fields writes the answer; it lives as long as the
// out-parameter that handed it out.
int GetVectorOut(lua_State* L) {
  // The 0 pushes the vector as borrowed, leaving its ownership in C++. In the next call, -1 is the
  // vector just pushed and 1 is the out-parameter it expires with.
  SwigPushObject(L, &Argument<out_param<Vector3F>>(L, 1, g_vectorOut)->get(), &g_vector.type, 0, nullptr, nullptr);
  ostrim::detail::LuaCallScope::ExpireWith(L, -1, 1);
  return 1;
}
int SetVectorOut(lua_State* L) {
  const out_param<Vector3F>* holder = Argument<out_param<Vector3F>>(L, 1, g_vectorOut);
  // The new value goes through Argument as well, so nil or another class raises "Invalid argument
  // 2" and the answer stays as it was.
  holder->set(*Argument<Vector3F>(L, 2, g_vector));
  return 0;
}

int GetItemOut(lua_State* L) {
  SwigPushObject(L, Argument<out_param<Item*>>(L, 1, g_itemOut)->get(), &g_item.type, 0, nullptr, nullptr);
  return 1;
}
int SetItemOut(lua_State* L) {
  const out_param<Item*>* holder = Argument<out_param<Item*>>(L, 1, g_itemOut);
  void* item = nullptr;
  // Only a failed conversion raises here. Argument would also refuse a null pointer, but a null
  // item is a valid answer and is stored.
  if (SwigConvertPointer(L, 2, &item, &g_item.type, 0) != 0) luaL_error(L, "Invalid argument %d", 2);
  holder->set(static_cast<Item*>(item));
  return 0;
}

// The runtime walks these tables up to an entry of nulls, so a class without methods still needs
// this one.
SwigMethodEntry g_noMethods[] = {{nullptr, nullptr}};
SwigAttributeEntry g_vectorAttributes[] = {{u"x", GetComponent<&Vector3F::x>, SetComponent<&Vector3F::x>},
                                           {u"y", GetComponent<&Vector3F::y>, SetComponent<&Vector3F::y>},
                                           {u"z", GetComponent<&Vector3F::z>, SetComponent<&Vector3F::z>},
                                           {nullptr, nullptr, nullptr}};
// With SwigImmutableSet as the setter, scripts can read the id but not change it.
SwigAttributeEntry g_nodeAttributes[] = {{u"id", GetNodeId, SwigImmutableSet}, {nullptr, nullptr, nullptr}};
SwigAttributeEntry g_itemAttributes[] = {{u"id", GetItemId, SwigImmutableSet}, {nullptr, nullptr, nullptr}};

// The method pair and the value attribute share the same functions, as both forms pass the object
// at index 1 and a new value at index 2.
SwigMethodEntry g_flagMethods[] = {{u"get", GetFlag}, {u"set", SetFlag}, {nullptr, nullptr}};
SwigAttributeEntry g_flagAttributes[] = {{u"value", GetFlag, SetFlag}, {nullptr, nullptr, nullptr}};
SwigMethodEntry g_floatMethods[] = {{u"get", GetFloat}, {u"set", SetFloat}, {nullptr, nullptr}};
SwigAttributeEntry g_floatAttributes[] = {{u"value", GetFloat, SetFloat}, {nullptr, nullptr, nullptr}};
SwigMethodEntry g_vectorOutMethods[] = {{u"get", GetVectorOut}, {u"set", SetVectorOut}, {nullptr, nullptr}};
SwigAttributeEntry g_vectorOutAttributes[] = {{u"value", GetVectorOut, SetVectorOut}, {nullptr, nullptr, nullptr}};
SwigMethodEntry g_itemOutMethods[] = {{u"get", GetItemOut}, {u"set", SetItemOut}, {nullptr, nullptr}};
SwigAttributeEntry g_itemOutAttributes[] = {{u"value", GetItemOut, SetItemOut}, {nullptr, nullptr, nullptr}};

ScriptClass g_vector(u"Vector3F", u"_p_tessel7__Vector3F", u"tessel7::Vector3F *", g_noMethods, g_vectorAttributes);
// Scripts and type checks see the engine's type names, though the objects behind this class and
// the next are StandInNode and StandInItem.
ScriptClass g_node(u"Node", u"_p_tessel7__Node", u"tessel7::Node *", g_noMethods, g_nodeAttributes);
ScriptClass g_item(u"IListItem", u"_p_tessel7__IListItem", u"tessel7::IListItem *", g_noMethods, g_itemAttributes);
ScriptClass g_flag(u"out_param_bool", u"_p_out_paramTbool_t", u"out_param<bool > *", g_flagMethods, g_flagAttributes);
ScriptClass g_float(u"out_paramfloat", u"_p_out_paramTfloat_t", u"out_param<float > *", g_floatMethods,
                    g_floatAttributes);
ScriptClass g_vectorOut(u"out_paramVector3F", u"_p_out_paramTtessel7__Vector3F_t", u"out_param<tessel7::Vector3F > *",
                        g_vectorOutMethods, g_vectorOutAttributes);
ScriptClass g_itemOut(u"out_paramIListItemp", u"_p_out_paramTtessel7__IListItem_p_t",
                      u"out_param<tessel7::IListItem * > *", g_itemOutMethods, g_itemOutAttributes);

}  // namespace

// The type slots are filled before a test body runs, so events fired there can push their
// arguments. In note, select('#', ...) counts nils too, so note(nil, 2) logs "nil,2".
ListScriptTest::ListScriptTest() {
  Vector3F::s_pvSwigType = &g_vector.type;
  StandInNode::s_pvSwigType = &g_node.type;
  StandInItem::s_pvSwigType = &g_item.type;
  out_param<bool>::s_pvSwigType = &g_flag.type;
  out_param<float>::s_pvSwigType = &g_float.type;
  out_param<Vector3F>::s_pvSwigType = &g_vectorOut.type;
  out_param<Item*>::s_pvSwigType = &g_itemOut.type;
  lua_register(L, "Vector3F", NewVector);
  EXPECT_EQ(L.Run("log = {}\n"
                  "function note(...)\n"
                  "  local parts = {}\n"
                  "  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end\n"
                  "  log[#log + 1] = table.concat(parts, ',')\n"
                  "end"),
            "");
}

// The slots are static and outlive the fixture, so they are cleared to keep these classes from
// leaking into tests that run later.
ListScriptTest::~ListScriptTest() {
  Vector3F::s_pvSwigType = nullptr;
  StandInNode::s_pvSwigType = nullptr;
  StandInItem::s_pvSwigType = nullptr;
  out_param<bool>::s_pvSwigType = nullptr;
  out_param<float>::s_pvSwigType = nullptr;
  out_param<Vector3F>::s_pvSwigType = nullptr;
  out_param<Item*>::s_pvSwigType = nullptr;
}

void ListScriptTest::Connect(ostrim::detail::ILuaEvent& event, const std::string& function,
                             const std::string& context) {
  // Assigning to globals lets any script expression serve as handler or context. An empty context
  // sets the global to nil, so none lingers from an earlier call. A failed assertion leaves only
  // Connect, and the calling test carries on.
  ASSERT_EQ(L.Run("handler = " + function + "\ncontext = " + (context.empty() ? "nil" : context)), "");
  if (context.empty())
    event.connect(L.Global("handler"));
  else
    event.connect(L.Global("handler"), L.Global("context"));
}

std::string ListScriptTest::Log() {
  // Reading also empties the log, so each call returns just the newer entries: note(1, 2) then
  // note(3) gives "1,2 3", and a second call gives an empty string.
  L.Run("text = table.concat(log, ' ') log = {}");
  lua_getglobal(L, "text");
  // Lua owns the characters, so they are copied into the std::string before the pop lets the value
  // be collected.
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

void ListScriptTest::SetGlobal(const char* name, void* object, SwigTypeInfo* type) {
  // Pushed as borrowed, so the caller must keep the object alive for as long as scripts may use
  // the global.
  SwigPushObject(L, object, type, 0, nullptr, nullptr);
  lua_setglobal(L, name);
}

}  // namespace listtest
