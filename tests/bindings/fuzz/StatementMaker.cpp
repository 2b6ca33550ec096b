// StatementMaker.cpp - making the script fuzzer's statements.
#include "StatementMaker.h"

#include <lua.hpp>

#include <algorithm>
#include <set>

#include "FuzzScene.h"
#include "platform/text.h"
#include "tessel7/luaopen_tessel7.h"
#include "tessel7/swig/SwigRuntime.h"

namespace scriptfuzz {
namespace {

std::string Utf8(const char16_t* text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

const char* const kNumbers[] = {"0",   "1",    "2",     "-1",         "3",          "7",     "0.5",  "-0.25",
                                "40",  "239",  "1000",  "32767",      "32768",      "-32769", "65535", "1e9",
                                "-1e9", "2^31", "2^32", "0/0",        "math.huge", "-math.huge"};
const char* const kStrings[] = {"''", "'x'", "'Node'", "'ListView'", "'\\0'", "'main'", "'badge'", "'other'",
                                "'\\\\pictures\\\\dots.bmp'", "'\\\\none.png'", "string.rep('w', 300)"};
const char* const kValues[] = {"Vector3F(240, 40, 0)", "Vector3(1, 2, 3)", "Color()", "RectF(0, 0, 10, 10)",
                               "{}", "Image()", "VectorNotifyint()", "Node()"};

// The helpers the statements use, defined first in every case.
const char* const kHelpers[] = {
    "P = {}",
    // Drops every value of the pool that names `s`, then collects: a handler deleting its sender.
    "function K(s) for k, v in pairs(P) do if rawequal(v, s) or swig_equals(v, s) then P[k] = nil end end "
    "collectgarbage() end",
    // Connects `f` to the event attribute `name` of `o`, with a context when one is given.
    "function E(o, name, f, c) local e = o[name] if swig_type(e) == 'ostrim::detail::ILuaEvent *' then "
    "if c ~= nil then e:connect(f, c) else e:connect(f) end end end",
    // Answers a hook: writes `a` into every out-parameter among the arguments.
    "function W(a, ...) for _, v in ipairs({...}) do if type(v) == 'userdata' then pcall(function() v.value = a end) "
    "end end return a ~= nil end",
    // Runs a handler's statement, protected: its errors are the script's own.
    "function S(f, ...) pcall(f, ...) end",
};

}  // namespace

StatementMaker::StatementMaker(lua_State* L, uint64_t seed) : m_random(seed) {
  SwigModule* start = SwigGetModule(L);
  SwigModule* module = start;
  do {
    for (int i = 0; module && module->types && i < module->size && module->types[i]; ++i) {
      const SwigClassRecord* record = module->types[i]->classRecord;
      if (!record || m_classes.count(record)) continue;
      ClassInfo& info = m_classes[record];
      info.name = Utf8(record->name);
      info.constructible = record->constructor != nullptr;
      AddMembers(record, info);
    }
    module = module ? module->next : nullptr;
  } while (module && module != start);
  for (const auto& [record, info] : m_classes) {
    if (info.constructible) m_constructible.push_back(&info);
    if (!info.methods.empty() || !info.attributes.empty()) m_withMembers.push_back(&info);
  }
  // The module functions and constants are the globals the module makes in a bare state that are
  // not the runtime's functions or a class's constructor.
  std::set<std::string> classNames;
  for (const auto& [record, info] : m_classes) classNames.insert(info.name);
  lua_State* bare = luaL_newstate();
  luaopen_tessel7(bare);
  lua_pushnil(bare);
  while (lua_next(bare, LUA_GLOBALSINDEX)) {
    if (lua_type(bare, -2) == LUA_TSTRING) {
      const std::string name = lua_tostring(bare, -2);
      if (lua_type(bare, -1) == LUA_TNUMBER)
        m_constants.push_back(name);
      else if (lua_iscfunction(bare, -1) && !classNames.count(name) && name.rfind("swig_", 0) != 0)
        m_functions.push_back(name);
    }
    lua_pop(bare, 1);
  }
  lua_close(bare);
  // Global tables are walked in the order of their hash: sorted, the choices do not depend on it.
  std::sort(m_constants.begin(), m_constants.end());
  std::sort(m_functions.begin(), m_functions.end());
}

void StatementMaker::AddMembers(const SwigClassRecord* record, ClassInfo& info) const {
  for (SwigClassRecord* const* base = record->bases; base && *base; ++base) AddMembers(*base, info);
  for (const SwigMethodEntry* m = record->methods; m && m->name; ++m) info.methods.push_back(Utf8(m->name));
  for (const SwigAttributeEntry* a = record->attributes; a && a->name; ++a)
    info.attributes.push_back({Utf8(a->name), a->setter == SwigImmutableSet});
}

std::vector<std::string> StatementMaker::Prologue() {
  std::vector<std::string> lines(std::begin(kHelpers), std::end(kHelpers));
  lines.push_back("P[1] = _root P[2] = Mouse P[3] = Keyboard P[4] = Selection P[5] = Locale");
  std::string names = "local space = _root:GetNamespace()";
  for (int i = 0; i < kSceneNameCount; ++i)
    names += " P[" + std::to_string(6 + i) + "] = space:FindName('" + kSceneNames[i] + "')";
  lines.push_back(names);
  // P[16] is the list view, P[17] the sequential one.
  const int count = Chance(20) ? 0 : 1 + Below(200);
  lines.push_back("P[22] = VectorNotifyint() for i = 1, " + std::to_string(count) + " do P[22]:push_back(i) end");
  lines.push_back("P[23] = LibraryGeneratorint(P[22], _root:GetMovie(), 'main', " + std::to_string(1 + Below(2)) + ")");
  lines.push_back(Chance(30) ? "P[24] = PathLayout() P[24]:SetItemSize(Vector3F(200, 30, 0))"
                             : "P[24] = TileLayout() P[24]:SetItemSize(" + std::to_string(20 + Below(200)) + ", " +
                                   std::to_string(10 + Below(60)) + ", 0)");
  lines.push_back("P[16]:SetGenerator(P[23]) P[16]:SetLayout(P[24])");
  lines.push_back("P[25] = SequentialLibraryGeneratorint(P[22], _root:GetMovie(), 'main', 1) "
                  "P[25]:SetHeaderComponent(_root:GetMovie(), 'main', 'other')");
  lines.push_back("P[26] = SequentialLayout() P[26]:SetItemSize(200, 30, 0) P[26]:SetHeaderSize(Vector3F(200, 20, 0))");
  lines.push_back("P[17]:SetGenerator(P[25]) P[17]:SetLayout(P[26])");
  lines.push_back("P[27] = CListViewScrollPhysics()");
  static_assert(kFirstScratch == 28, "the prologue fills the slots before the scratch ones");
  return lines;
}

const StatementMaker::ClassInfo* StatementMaker::ClassAt(int slot) const {
  lua_State* L = m_L;
  lua_getglobal(L, "P");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  lua_rawgeti(L, -1, slot);
  const SwigObject* object = SwigObjectAt(L, -1);
  const SwigClassRecord* record = object && object->type ? object->type->classRecord : nullptr;
  lua_pop(L, 2);
  const auto found = record ? m_classes.find(record) : m_classes.end();
  return found != m_classes.end() ? &found->second : nullptr;
}

int StatementMaker::ObjectSlot() {
  std::vector<int> slots;
  for (int slot = 1; slot <= kPoolSize; ++slot)
    if (ClassAt(slot)) slots.push_back(slot);
  return slots.empty() || Chance(5) ? 1 + Below(kPoolSize) : Pick(slots);
}

std::string StatementMaker::Slot() { return "P[" + std::to_string(1 + Below(kPoolSize)) + "]"; }

std::string StatementMaker::ResultSlot() {
  return Chance(15) ? Slot() : "P[" + std::to_string(kFirstScratch + Below(kPoolSize - kFirstScratch + 1)) + "]";
}

std::string StatementMaker::Next(lua_State* L) {
  m_L = L;
  if (Chance(20)) return Directive();
  return Statement(0);
}

std::string StatementMaker::Statement(int depth) {
  const int roll = Below(100);
  if (roll < 14) return Construction(depth);
  if (roll < 52) return MethodCall(depth);
  if (roll < 70) return AttributeAccess(depth);
  if (roll < 82) return Connection(depth);
  if (roll < 85) return ModuleFunction(depth);
  if (roll < 93) return ResultSlot() + " = nil";
  if (roll < 97) return "collectgarbage()";
  return "swig_disown(P[" + std::to_string(ObjectSlot()) + "])";
}

std::string StatementMaker::Construction(int depth) {
  const ClassInfo& info = *Pick(m_constructible);
  return ResultSlot() + " = " + info.name + "(" + Arguments(Below(5), depth) + ")";
}

std::string StatementMaker::MethodCall(int depth) {
  const int slot = ObjectSlot();
  const ClassInfo* info = ClassAt(slot);
  const std::string object = "P[" + std::to_string(slot) + "]";
  std::string call;
  if (info && !info->methods.empty() && !Chance(10)) {
    call = object + ":" + Pick(info->methods) + "(" + Arguments(Below(5), depth) + ")";
  } else {
    // The method of another value's class, given this value as its object.
    const int otherSlot = ObjectSlot();
    const ClassInfo* other = ClassAt(otherSlot);
    if (!other || other->methods.empty()) return "collectgarbage('step')";
    const std::string arguments = Arguments(Below(4), depth);
    call = "P[" + std::to_string(otherSlot) + "]." + Pick(other->methods) + "(" + object +
           (arguments.empty() ? "" : ", " + arguments) + ")";
  }
  return Chance(40) ? ResultSlot() + " = " + call : call;
}

std::string StatementMaker::AttributeAccess(int depth) {
  const int slot = ObjectSlot();
  const ClassInfo* info = ClassAt(slot);
  if (!info || info->attributes.empty()) return ResultSlot() + " = P[" + std::to_string(slot) + "]";
  const Attribute& attribute = Pick(info->attributes);
  const std::string member = "P[" + std::to_string(slot) + "]." + attribute.name;
  if (Chance(attribute.readOnly ? 10 : 45)) return member + " = " + Argument(depth);
  return ResultSlot() + " = " + member;
}

std::string StatementMaker::Connection(int depth) {
  const int slot = ObjectSlot();
  const ClassInfo* info = ClassAt(slot);
  std::vector<std::string> events;
  if (info)
    for (const Attribute& attribute : info->attributes)
      if (attribute.readOnly) events.push_back(attribute.name);
  if (events.empty()) return MethodCall(depth);
  return "E(P[" + std::to_string(slot) + "], '" + Pick(events) + "', " + Handler(depth) +
         (Chance(20) ? ", " + Argument(depth + 1) : "") + ")";
}

std::string StatementMaker::ModuleFunction(int depth) {
  if (m_functions.empty()) return "collectgarbage('step')";
  return ResultSlot() + " = " + Pick(m_functions) + "(" + Arguments(Below(4), depth) + ")";
}

std::string StatementMaker::Directive() {
  const auto number = [this](int below) { return std::to_string(Below(below)); };
  switch (Below(8)) {
    case 0:
    case 1:
    case 2:
      return "--@frames " + std::to_string(1 + Below(4));
    case 3:
      return "--@idle " + std::to_string(100 + Below(1500));
    case 4:
    case 5:
      return "--@tap " + number(240) + " " + number(320);
    case 6:
      return "--@drag " + number(240) + " " + number(320) + " " + number(240) + " " + number(320);
    default:
      return "--@key " + std::to_string(Pick(std::vector<int>{13, 37, 38, 39, 40, 0x70, 0x71, 230, 231}));
  }
}

std::string StatementMaker::Arguments(int count, int depth) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? ", " : "") + Argument(depth);
  return text;
}

std::string StatementMaker::Argument(int depth) {
  const int roll = Below(100);
  if (roll < 38) return Slot();
  if (roll < 58) return kNumbers[Below(static_cast<int>(std::size(kNumbers)))];
  if (roll < 64 && !m_constants.empty()) return Pick(m_constants);
  if (roll < 72) return kStrings[Below(static_cast<int>(std::size(kStrings)))];
  if (roll < 76) return Chance(50) ? "true" : "false";
  if (roll < 84) return "nil";
  if (roll < 92 && depth < 2) return Handler(depth);
  return kValues[Below(static_cast<int>(std::size(kValues)))];
}

std::string StatementMaker::Handler(int depth) {
  switch (Below(depth < 1 ? 5 : 3)) {
    case 0:
      return "function(s) K(s) end";
    case 1:
      return "function(...) return W(" + Argument(depth + 1) + ", ...) end";
    case 2:
      return "function(...) " + ResultSlot() + " = select(" + std::to_string(1 + Below(4)) + ", ...) end";
    default: {
      // The statement is made now, from the pool as it is, and runs whenever the event fires.
      return "function(...) S(function(...) " + Statement(depth + 1) + " end, ...) end";
    }
  }
}

}  // namespace scriptfuzz
