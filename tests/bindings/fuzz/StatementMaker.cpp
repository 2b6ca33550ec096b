// StatementMaker.cpp - making the script fuzzer's statements.
#include "StatementMaker.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <set>

#include "FuzzScene.h"
#include "platform/text.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/script/SwigRuntime.h"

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
    // Moves `o` under `to` (nil: out of the tree) from wherever it is.
    "function M(o, to) local q = o:GetParent() if q ~= nil then q:Detach(o) end if to ~= nil then to:Attach(o) end end",
    // What a handler does to its sender `o`, found under `p` and holding `c`, by `how`: 1 detaches
    // it, 2 moves it back under `p`, 3 moves it under its own child `c`, 4 and 5 attach it to `p` or
    // `c` as it is (while it is leaving, say), 6 drops it and `p` from the pool and collects them.
    "function D(o, how, p, c) if o == nil then return end "
    "if how == 1 then M(o, nil) elseif how == 2 then M(o, p) elseif how == 3 then M(o, c) "
    "elseif how == 4 then p:Attach(o) elseif how == 5 then c:Attach(o) else K(o) if p ~= nil then K(p) end end end",
    // A handler doing D to the objects, held weakly so that they may still be collected.
    "function H(how, ...) local w = setmetatable({...}, {__mode = 'v'}) "
    "return function() S(D, w[1], how, w[2], w[3]) end end",
};

// A pool slot as a script names it.
std::string At(int slot) { return "P[" + std::to_string(slot) + "]"; }

// The slot of the scene's node of that name.
std::string Named(const char* name) {
  for (int i = 0; i < kSceneNameCount; ++i)
    if (std::strcmp(kSceneNames[i], name) == 0) return At(StatementMaker::kFirstSceneSlot + i);
  return "nil";
}

}  // namespace

StatementMaker::StatementMaker(lua_State* L, uint64_t seed, int shapes) : m_random(seed), m_shapes(shapes) {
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
    names += " " + At(kFirstSceneSlot + i) + " = space:FindName('" + kSceneNames[i] + "')";
  lines.push_back(names);
  static_assert(kFirstSceneSlot + 15 <= kCameraSlot, "the scene's nodes come before the prologue's objects");
  const std::string items = At(kItemsSlot), generator = At(kGeneratorSlot), layout = At(kLayoutSlot);
  const std::string sequentialGenerator = At(kSequentialGeneratorSlot), sequentialLayout = At(kSequentialLayoutSlot);
  const int count = Chance(20) ? 0 : 1 + Below(200);
  lines.push_back(items + " = VectorNotifyint() for i = 1, " + std::to_string(count) + " do " + items +
                  ":push_back(i) end");
  lines.push_back(generator + " = LibraryGeneratorint(" + items + ", _root:GetMovie(), 'main', " +
                  std::to_string(1 + Below(2)) + ")");
  lines.push_back(Chance(30) ? layout + " = PathLayout() " + layout + ":SetItemSize(Vector3F(200, 30, 0))"
                             : layout + " = TileLayout() " + layout + ":SetItemSize(" + std::to_string(20 + Below(200)) +
                                   ", " + std::to_string(10 + Below(60)) + ", 0)");
  lines.push_back(Named("list") + ":SetGenerator(" + generator + ") " + Named("list") + ":SetLayout(" + layout + ")");
  lines.push_back(sequentialGenerator + " = SequentialLibraryGeneratorint(" + items + ", _root:GetMovie(), 'main', 1) " +
                  sequentialGenerator + ":SetHeaderComponent(_root:GetMovie(), 'main', 'other')");
  lines.push_back(sequentialLayout + " = SequentialLayout() " + sequentialLayout + ":SetItemSize(200, 30, 0) " +
                  sequentialLayout + ":SetHeaderSize(Vector3F(200, 20, 0))");
  lines.push_back(Named("groups") + ":SetGenerator(" + sequentialGenerator + ") " + Named("groups") + ":SetLayout(" +
                  sequentialLayout + ")");
  lines.push_back(At(kPhysicsSlot) + " = CListViewScrollPhysics()");
  // Often the plain list starts out inside a component under a camera the script made, both the
  // script's to collect.
  if (m_shapes > 0 && Chance(40))
    lines.push_back(At(kCameraSlot) + " = " + Camera() + " _root:Attach(" + At(kCameraSlot) + ") " + At(kHolderSlot) +
                    " = Component() " + At(kCameraSlot) + ":Attach(" + At(kHolderSlot) + ") M(" + Named("list") +
                    ", " + At(kHolderSlot) + ")");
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
  if (!m_pending.empty()) {
    std::string line = std::move(m_pending.front());
    m_pending.pop_front();
    return line;
  }
  if (Chance(20)) return Directive();
  if (Chance(m_shapes)) return Shape();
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

std::string StatementMaker::Shape() {
  const int roll = Below(100);
  if (roll < 28) return SenderHandler();
  if (roll < 40) return Rehoming();
  if (roll < 54) return CameraMoves();
  if (roll < 68) return FocusMoves();
  if (roll < 82) return EditBoxText();
  if (roll < 96) return ReplacedFromHandler();
  return DeepChain();
}

std::string StatementMaker::Lines(std::vector<std::string> lines) {
  m_pending.insert(m_pending.end(), std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
  return std::move(lines.front());
}

std::string StatementMaker::Camera() { return Chance(60) ? "GLESOrthographicCamera()" : "GLESPerspectiveCamera()"; }

int StatementMaker::AssetSlot() {
  std::vector<int> slots;
  for (int slot = 1; slot <= kPoolSize; ++slot)
    if (const ClassInfo* info = ClassAt(slot))
      if (std::find(info->methods.begin(), info->methods.end(), "Attach") != info->methods.end()) slots.push_back(slot);
  return slots.empty() ? kFirstSceneSlot + Below(kSceneNameCount) : Pick(slots);
}

StatementMaker::ListSlots StatementMaker::AnyList() {
  if (Chance(60)) return {Named("list"), At(kGeneratorSlot), At(kLayoutSlot), false};
  return {Named("groups"), At(kSequentialGeneratorSlot), At(kSequentialLayoutSlot), true};
}

// A handler that detaches, moves or collects its sender: an asset's own events (its detaching,
// loading, update, focus, taps, an edit box's text), or a list's (of the list, its generator or its
// layout) moving the list or the node that holds it. The sender gets a child of its own first, so
// that it can be moved under it.
std::string StatementMaker::SenderHandler() {
  const std::string how = std::to_string(1 + Below(6));
  std::string sender, owner, event;
  if (Chance(55)) {
    sender = owner = At(AssetSlot());
    event = Pick(std::vector<std::string>{"onDetached", "onDetached", "onLoad", "onUnload", "onUpdate", "onFocusIn",
                                          "onFocusOut", "onPress", "onRelease", "onKeyDown", "OnTextChanged"});
  } else {
    const ListSlots list = AnyList();
    sender = Chance(50) ? list.view : list.view + ":GetParent()";
    const int which = Below(3);
    owner = which == 0 ? list.view : which == 1 ? list.generator : list.layout;
    event = which == 0   ? Pick(std::vector<std::string>{"OnIndicatorBarVisibility", "onDetached", "onUpdate"})
            : which == 1 ? Pick(std::vector<std::string>{"ItemCreated", "ItemDestroyed", "SelectedIndexChanged",
                                                         "HeaderCreated", "ItemsAdded"})
                         : Pick(std::vector<std::string>{"onUpdateLayout", "onUpdateLayout", "onMomentumFinish",
                                                         "onLowMomentum", "OnItemArranged"});
  }
  const std::string child = At(kFirstScratch + Below(kPoolSize - kFirstScratch + 1));
  return "local o = " + sender + " local p, c = o:GetParent(), Node() " + child + " = c o:Attach(c) E(" + owner +
         ", '" + event + "', H(" + how + ", o, p, c))";
}

// A list view, a component or another node of the scene moved under a container the script made
// (attached somewhere, or never), which the script may then collect with all it holds.
std::string StatementMaker::Rehoming() {
  const std::string container = ResultSlot();
  const std::string kind =
      Pick(std::vector<std::string>{"Component()", "Group()", "Node()", "MovieClip()", "GLESSprite2D()", Camera()});
  const std::string moved = Chance(50) ? AnyList().view : At(AssetSlot());
  const std::string parent = Chance(15) ? "nil" : Chance(50) ? "_root" : At(AssetSlot());
  std::vector<std::string> lines = {container + " = " + kind + " if " + parent + " ~= nil then " + parent +
                                        ":Attach(" + container + ") end M(" + moved + ", " + container + ")",
                                    "--@frames " + std::to_string(1 + Below(3))};
  if (Chance(50)) lines.push_back(container + " = nil collectgarbage()");
  return Lines(std::move(lines));
}

// A camera the script made, a list (or the component holding it) drawn under it for a few frames,
// then moved out, and the camera detached or collected; then what reads the node's camera: a hit
// test of the list, a tap, a frame.
std::string StatementMaker::CameraMoves() {
  const std::string camera = ResultSlot();
  const ListSlots list = AnyList();
  std::vector<std::string> lines = {camera + " = " + Camera() + " " +
                                    (Chance(80) ? "_root" : At(AssetSlot())) + ":Attach(" + camera + ")"};
  std::string moved = list.view;
  if (Chance(60)) {
    moved = At(kHolderSlot);
    lines.push_back(moved + " = " + (Chance(70) ? "Component()" : "Group()") + " " + camera + ":Attach(" + moved +
                    ") M(" + list.view + ", " + moved + ")");
  } else {
    lines.push_back("M(" + moved + ", " + camera + ")");
  }
  lines.push_back("--@frames " + std::to_string(1 + Below(3)));
  const std::string away = Chance(70) ? "_root" : Chance(50) ? "nil" : At(AssetSlot());
  const std::string gone = Chance(70) ? camera + " = nil collectgarbage()" : "M(" + camera + ", nil)";
  if (Chance(50)) {
    lines.push_back("M(" + moved + ", " + away + ")");
    lines.push_back(gone);
  } else {
    lines.push_back(gone);
    lines.push_back("M(" + moved + ", " + away + ")");
  }
  const int probes = 1 + Below(3);
  for (int i = 0; i < probes; ++i) {
    switch (Below(4)) {
      case 0:
        lines.push_back(list.view + ":GetIndexAtMousePoint(" + std::to_string(Below(240)) + ", " +
                        std::to_string(Below(320)) + ")");
        break;
      case 1:
        lines.push_back("--@tap " + std::to_string(Below(240)) + " " + std::to_string(Below(320)));
        break;
      case 2:
        lines.push_back("--@frames 1");
        break;
      default:
        lines.push_back("--@drag " + std::to_string(Below(240)) + " " + std::to_string(Below(320)) + " " +
                        std::to_string(Below(240)) + " " + std::to_string(Below(320)));
        break;
    }
  }
  return Lines(std::move(lines));
}

// Focus given to a node the script made, attached or never attached, which then leaves the tree or
// is collected while it holds the focus; keys and frames follow.
std::string StatementMaker::FocusMoves() {
  const std::string node = ResultSlot();
  const std::string kind = Pick(
      std::vector<std::string>{"Component()", "GLESSprite2D()", "SceneGraphObject()", "Node()", "CWindowSprite()"});
  std::string make = node + " = " + kind + " " + node + ":SetFocusable(true)";
  if (Chance(50)) make += " " + At(AssetSlot()) + ":Attach(" + node + ")";
  std::vector<std::string> lines = {make, Chance(50) ? At(4) + ":Focus(" + node + ")" : node + ":Focus()"};
  if (Chance(30)) lines.push_back("--@frames 1");
  const int end = Below(4);
  if (end == 0) lines.push_back(node + " = nil collectgarbage()");
  if (end == 1) lines.push_back("M(" + node + ", nil)");
  if (end == 2) lines.push_back("M(" + node + ", " + At(AssetSlot()) + ")");
  lines.push_back("--@key " + std::to_string(Pick(std::vector<int>{13, 37, 38, 39, 40})));
  if (Chance(50)) lines.push_back(At(4) + ":Focus(" + At(AssetSlot()) + ")");
  return Lines(std::move(lines));
}

// An edit box (the scene's, or one the script made) whose text changes, by the script or by typing,
// with a handler of its text change that detaches, moves or collects it.
std::string StatementMaker::EditBoxText() {
  std::vector<std::string> lines;
  std::string box = Named("window");
  if (Chance(40)) {
    box = ResultSlot();
    lines.push_back(box + " = CWindowSprite() " + (Chance(70) ? "_root" : At(AssetSlot())) + ":Attach(" + box + ")");
    lines.push_back("--@frames 1");
  }
  if (Chance(70))
    lines.push_back("local o = " + box + " E(o, 'OnTextChanged', H(" + std::to_string(1 + Below(6)) +
                    ", o, o:GetParent(), nil))");
  const std::string text = Pick(std::vector<std::string>{"a", "ok", "x y", "12345", ""});
  switch (Below(4)) {
    case 0:
      lines.push_back(box + ":SetWindowText('" + text + "')");
      break;
    case 1:
      lines.push_back(box + ".WindowText = '" + text + "'");
      break;
    default:
      lines.push_back("--@type " + Pick(std::vector<std::string>{"a", "abc", "hello"}));
      break;
  }
  if (Chance(50)) lines.push_back(box + ":SetWindowText('" + text + "')");
  return Lines(std::move(lines));
}

// A list's generator or layout replaced (or the list reset) from a handler of its own events, or of
// the collection it shows.
std::string StatementMaker::ReplacedFromHandler() {
  const ListSlots list = AnyList();
  const int which = Below(3);
  const std::string owner = which == 0 ? list.generator : which == 1 ? list.layout : At(kItemsSlot);
  const std::string event =
      which == 0   ? Pick(std::vector<std::string>{"ItemCreated", "ItemDestroyed", "SelectedIndexChanged", "HeaderCreated"})
      : which == 1 ? Pick(std::vector<std::string>{"onUpdateLayout", "onMomentumFinish", "OnItemArranged"})
                   : Pick(std::vector<std::string>{"ItemsAdded", "ItemsRemoved", "CollectionReset"});
  const std::string generator = list.sequential ? "SequentialLibraryGeneratorint(" + At(kItemsSlot) +
                                                      ", _root:GetMovie(), 'main', 1)"
                                                : "LibraryGeneratorint(" + At(kItemsSlot) + ", _root:GetMovie(), 'main', 1)";
  const std::string layout = list.sequential ? "SequentialLayout()"
                                             : Chance(50) ? "TileLayout()" : "PathLayout()";
  std::string action;
  switch (Below(5)) {
    case 0:
      action = list.view + ":SetGenerator(" + generator + ")";
      break;
    case 1:
      action = list.view + ":SetLayout(" + layout + ")";
      break;
    case 2:
      action = list.view + ":Reset()";
      break;
    case 3:
      action = list.view + ":SetGenerator(" + generator + ") " + list.view + ":SetLayout(" + layout + ")";
      break;
    default:
      action = At(kItemsSlot) + ":clear()";
      break;
  }
  std::vector<std::string> lines = {"E(" + owner + ", '" + event + "', function() S(function() " + action +
                                    " end) end)"};
  // Something that makes the list work: a change of what it shows, frames, a drag over it.
  switch (Below(3)) {
    case 0:
      lines.push_back(At(kItemsSlot) + ":push_back(" + std::to_string(Below(50)) + ")");
      break;
    case 1:
      lines.push_back("--@frames 2");
      break;
    default:
      lines.push_back("--@drag 100 200 100 " + std::to_string(Below(320)));
      break;
  }
  return Lines(std::move(lines));
}

// A chain of nested nodes thousands deep: grown under a node already in the tree (each attach
// below all the others) or made apart and attached at once; kept by a table in the pool or given
// up to the tree, then drawn and dropped.
std::string StatementMaker::DeepChain() {
  const int depth = Chance(15) ? 12000 : Pick(std::vector<int>{300, 1000, 2000, 4000});
  const std::string slot = ResultSlot();
  const std::string parent = Chance(70) ? "_root" : At(AssetSlot());
  const bool keep = Chance(60);
  const bool first = Chance(50);  // the chain's top joins the tree before it grows
  std::string line = "local t = {Node()} " + slot + " = " + (keep ? "t" : "t[1]") + " ";
  if (first) line += parent + ":Attach(t[1]) ";
  line += "for i = 2, " + std::to_string(depth) + " do t[i] = Node() t[i - 1]:Attach(t[i]) " +
          (keep ? "" : "swig_disown(t[i]) ") + "end";
  if (!first) line += " " + parent + ":Attach(t[1])";
  std::vector<std::string> lines = {line, "--@frames " + std::to_string(1 + Below(2))};
  if (Chance(50)) lines.push_back(slot + " = nil collectgarbage()");
  return Lines(std::move(lines));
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
