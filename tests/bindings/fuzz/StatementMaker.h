// StatementMaker.h - the script fuzzer's statements, made from the script module's own tables.
// Each statement is one line of Lua that the fuzzer runs in the scene's script state, protected:
// a construction through a class's constructor global, a call of a method of the class of a value
// of the pool P (or of another class, with that value as its object), an attribute read into the
// pool or written, a handler connected to an event attribute, a module function, a slot of the
// pool dropped, a collection, a disowning. Arguments are values of the pool (objects of any class,
// handles of deleted objects among them), numbers (the module's constants, edges of the 32-bit and
// 16.16 ranges), strings (the scene's names among them), booleans, nil, tables and handlers.
// Handlers run a statement of their own, may keep their arguments in the pool (an item an event
// hands out, an out-parameter), drop every value naming their sender and collect, or answer a
// hook through its out-parameters. Between statements come the driver's directives, written as
// Lua comments: "--@frames N", "--@idle MS", "--@tap X Y", "--@drag X1 Y1 X2 Y2", "--@key CODE".
// What the pool holds is read from the state when a statement is made, so the choices follow
// what earlier statements did; the same seed in the same process makes the same statements.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

struct lua_State;
struct SwigClassRecord;

namespace scriptfuzz {

class StatementMaker {
 public:
  // The pool's slots: the globals, the scene's nodes (kSceneNames, in order), what the prologue makes
  // (a camera and a component holding the plain list, when made; the collection both lists show,
  // the lists' generators and layouts, a scroll physics), then scratch.
  static constexpr int kPoolSize = 41;
  static constexpr int kFirstSceneSlot = 6;
  static constexpr int kCameraSlot = 21;
  static constexpr int kHolderSlot = 22;
  static constexpr int kItemsSlot = 23;
  static constexpr int kGeneratorSlot = 24;
  static constexpr int kLayoutSlot = 25;
  static constexpr int kSequentialGeneratorSlot = 26;
  static constexpr int kSequentialLayoutSlot = 27;
  static constexpr int kPhysicsSlot = 28;
  // Results go mostly to the slots from here on, so what the prologue set up stays a while.
  static constexpr int kFirstScratch = 29;

  // Reads the module's classes, module functions and constants from the state it is opened in.
  // `shapes` is the percent of statements (directives aside) made in the shapes of lifetime faults;
  // with 0 the prologue makes none either.
  StatementMaker(lua_State* L, uint64_t seed, int shapes = kShapes);
  static constexpr int kShapes = 15;

  // The statements that set up the pool: the helpers the handlers use, the scene's objects, and a
  // list of each kind handed a collection, a generator and a layout.
  std::vector<std::string> Prologue();
  // The next statement or directive.
  std::string Next(lua_State* L);

 private:
  struct Attribute {
    std::string name;
    bool readOnly;
  };
  struct ClassInfo {
    std::string name;
    bool constructible = false;
    std::vector<std::string> methods;
    std::vector<Attribute> attributes;
  };

  void AddMembers(const SwigClassRecord* record, ClassInfo& info) const;
  // The class of the bound object in pool slot `slot`, or null.
  const ClassInfo* ClassAt(int slot) const;
  // A slot holding a bound object, else any slot.
  int ObjectSlot();

  std::string Statement(int depth);
  std::string Construction(int depth);
  std::string MethodCall(int depth);
  std::string AttributeAccess(int depth);
  std::string Connection(int depth);
  std::string ModuleFunction(int depth);
  std::string Directive();
  // The shapes of the faults of object lifetime: a few lines each, the first returned and the rest
  // queued for the next calls.
  std::string Shape();
  std::string SenderHandler();
  std::string Rehoming();
  std::string CameraMoves();
  std::string FocusMoves();
  std::string EditBoxText();
  std::string ReplacedFromHandler();
  std::string DeepChain();
  // Queues the lines after the first and returns it.
  std::string Lines(std::vector<std::string> lines);
  // A new camera of either kind, as an expression.
  std::string Camera();
  // A slot holding an asset (a class with Attach), else one of the scene's nodes.
  int AssetSlot();
  // One of the two list views, as a pool slot, with the slots of its generator and layout.
  struct ListSlots {
    std::string view, generator, layout;
    bool sequential;
  };
  ListSlots AnyList();
  std::string Arguments(int count, int depth);
  std::string Argument(int depth);
  std::string Handler(int depth);
  std::string Slot();
  std::string ResultSlot();

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

  lua_State* m_L = nullptr;  // the state of the statement being made
  std::deque<std::string> m_pending;  // the rest of a shape's lines
  std::mt19937_64 m_random;
  int m_shapes;
  std::map<const SwigClassRecord*, ClassInfo> m_classes;
  std::vector<const ClassInfo*> m_constructible;
  std::vector<const ClassInfo*> m_withMembers;
  std::vector<std::string> m_functions;
  std::vector<std::string> m_constants;
};

}  // namespace scriptfuzz
