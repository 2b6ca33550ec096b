// SwigTypeBinding.cpp - building the records of one type of a script module.
#include "tessel7/script/SwigTypeBinding.h"

// Collects what describes one script type, its class record, ancestors, methods and attributes, in
// lists that this object owns; SetClass comes first where methods need dispatcher names.
SwigTypeBinding::SwigTypeBinding(const char16_t* typeName, const char16_t* displayName, SwigTypeInfo** slot)
    : info{typeName, displayName, nullptr, nullptr, nullptr, 0}, slot(slot) {}

void SwigTypeBinding::SetClass(const char16_t* scriptName, void (*destructor)(void* object)) {
  record = std::make_unique<SwigClassRecord>(
      SwigClassRecord{scriptName, slot, nullptr, destructor, nullptr, nullptr, nullptr, nullptr, nullptr});
  // The info only borrows the record, so it must not be used after this object is gone.
  info.classRecord = record.get();
}

void SwigTypeBinding::AddAncestor(SwigTypeInfo** ancestorSlot, SwigConverter converter, bool direct) {
  ancestors.push_back({ancestorSlot, converter, direct});
}

void SwigTypeBinding::AddMethod(const char16_t* name, lua_CFunction function, bool dispatcher,
                                SwigDescriber describe, const char* note) {
  methods.push_back({name, function});
  // Pushed in step with the methods, so one index finds both a method and its notes.
  methodDocs.push_back({describe, note});
  // Class Foo and method Bar give the name Foo_Bar; without a class record the function stays
  // unnamed.
  if (dispatcher && record) SwigNameDispatcher(function, std::u16string(record->name) + u"_" + name);
}

void SwigTypeBinding::AddAttribute(const char16_t* name, lua_CFunction getter, lua_CFunction setter,
                                   SwigDescriber describe, const char* note) {
  attributes.push_back({name, getter, setter});
  attributeDocs.push_back({describe, note});
}
