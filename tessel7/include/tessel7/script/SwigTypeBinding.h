// SwigTypeBinding.h - one type of a script module as its binding table declares it.
// It owns the type record and, for a bound class, the class record with its method and attribute
// tables, and lists the ancestors whose parameters take the class's objects (each with the
// converter of a pointer to that ancestor). The module table (SwigModuleTable) gathers these,
// resolves base names and cast lists when it is first opened, and keeps them for the process.
// Each constructor, method and attribute may carry a describer: what its wrapper takes and gives,
// in the script-type words, for the module's reference (SwigReference); methods and attributes may
// carry a note on what they mean as well.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/SwigRuntime.h"

// One way of calling a wrapper: the words of its script arguments (the object of a method first)
// and of its result (empty for none).
struct SwigCallDoc {
  std::vector<std::u16string> arguments;
  std::u16string result;
};
// The ways of calling one wrapper (several for an overload set); null when the row can't tell.
using SwigDescriber = std::vector<SwigCallDoc> (*)();
// What the reference says of one member: its calls, and the row's note on what it means (the
// meaning of an event's arguments, the base of an index; UTF-8, null for none).
struct SwigMemberDoc {
  SwigDescriber describe;
  const char* note;
};

class TESSEL7_API SwigTypeBinding {
 public:
  struct Ancestor {
    SwigTypeInfo** slot;  // the ancestor's type slot in the same module
    SwigConverter converter;
    bool direct;  // a direct base: its members are the class's too
  };

  // `slot` is the module's variable that will hold the record representing the type.
  SwigTypeBinding(const char16_t* typeName, const char16_t* displayName, SwigTypeInfo** slot);
  SwigTypeBinding(const SwigTypeBinding&) = delete;
  SwigTypeBinding& operator=(const SwigTypeBinding&) = delete;

  // Makes the type a bound class of that script name.
  void SetClass(const char16_t* scriptName, void (*destructor)(void* object));
  void AddAncestor(SwigTypeInfo** slot, SwigConverter converter, bool direct);
  // A dispatcher's error text names it <class>_<name>.
  void AddMethod(const char16_t* name, lua_CFunction function, bool dispatcher, SwigDescriber describe = nullptr,
                 const char* note = nullptr);
  void AddAttribute(const char16_t* name, lua_CFunction getter, lua_CFunction setter,
                    SwigDescriber describe = nullptr, const char* note = nullptr);
  // Ends the tables and points the class record at them, with one base entry (still null) and one
  // base name per direct base; `displayNameOf` gives the display name of an ancestor's slot.
  template <class DisplayNameOf>
  void Finish(DisplayNameOf displayNameOf) {
    if (!record) return;
    methods.push_back({nullptr, nullptr});
    attributes.push_back({nullptr, nullptr, nullptr});
    for (const Ancestor& ancestor : ancestors)
      if (ancestor.direct) baseNames.push_back(displayNameOf(ancestor.slot));
    baseNames.push_back(nullptr);
    bases.assign(baseNames.size(), nullptr);
    record->methods = methods.data();
    record->attributes = attributes.data();
    record->bases = bases.data();
    record->baseNames = baseNames.data();
  }

  SwigTypeInfo info;
  SwigTypeInfo** slot;
  std::unique_ptr<SwigClassRecord> record;  // null for a type without a class
  std::vector<Ancestor> ancestors;
  std::vector<SwigMethodEntry> methods;
  std::vector<SwigAttributeEntry> attributes;
  // Parallel to the tables above (without their end marks); the attribute's describes its getter.
  std::vector<SwigMemberDoc> methodDocs;
  std::vector<SwigMemberDoc> attributeDocs;
  SwigDescriber constructorDoc = nullptr;
  const char* note = nullptr;  // what the reference says of the class after its bases, if anything
  std::vector<SwigClassRecord*> bases;
  std::vector<const char16_t*> baseNames;
};
