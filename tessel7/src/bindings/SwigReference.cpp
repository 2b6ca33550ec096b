// SwigReference.cpp - writing a script module's reference from its binding tables.
#include "tessel7/bindings/SwigReference.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/text.h"

namespace {

// Turns a module's binding tables into one Markdown text: class index, class sections, handles,
// functions and constants. Write separates types with a class record from bare handles, then
// WriteClass and WriteCalls append to the same string, with CallText and NoteText shaping the
// lines. The module must have been opened in a Lua state first, because BaseList reads ancestors
// through the slots Open fills; before that, bases would be missing from the text.
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// "(integer, Node or nil) → boolean" for a call whose first `skipped` arguments are implied (the
// object of a method or attribute).
std::string CallText(const SwigCallDoc& call, size_t skipped) {
  std::string text = "(";
  // Starting at `skipped` also decides the commas: arguments (Node, integer, string) with one
  // skipped give "(integer, string)", and index 1 gets no comma before it.
  for (size_t i = skipped; i < call.arguments.size(); ++i)
    text += (i > skipped ? ", " : "") + Utf8(call.arguments[i]);
  text += ")";
  if (!call.result.empty()) text += " → " + Utf8(call.result);
  return text;
}

// " — note" after a member's line, when its row has a note.
std::string NoteText(const char* note) { return note ? std::string(" — ") + note : std::string(); }

// One line per way of calling, the row's note after the first; a native function reads its own
// arguments.
void WriteCalls(std::string& out, const std::string& prefix, SwigDescriber describe, size_t skipped,
                const char* note = nullptr) {
  if (!describe) {
    out += "- `" + prefix + "(...)`: reads its arguments itself" + NoteText(note) + "\n";
    return;
  }
  bool first = true;
  for (const SwigCallDoc& call : describe()) {
    out += "- `" + prefix + CallText(call, skipped) + "`" + (first ? NoteText(note) : "") + "\n";
    first = false;
  }
}

// Lists only ancestors marked direct, each as a link to its section; two of them, A and B, give
// "[A](#A), [B](#B)". A slot still null, or a type without a class record, is passed over before
// its name is read.
std::string BaseList(const SwigTypeBinding& type) {
  std::string text;
  for (const SwigTypeBinding::Ancestor& ancestor : type.ancestors) {
    if (!ancestor.direct || !*ancestor.slot || !(*ancestor.slot)->classRecord) continue;
    text += (text.empty() ? "" : ", ") + ("[" + Utf8((*ancestor.slot)->classRecord->name) + "](#") +
            Utf8((*ancestor.slot)->classRecord->name) + ")";
  }
  return text.empty() ? "none" : text;
}

// rfind from position 0 can match only at the start, so this is a prefix test: "event(integer)"
// passes, "an event" does not.
bool IsEvent(const std::u16string& word) { return word.rfind(u"event", 0) == 0; }

// Needs a type with a class record, which Write ensures by passing only its `classes`. Docs and
// entries of methods and attributes are paired by index, so both lists must keep the same order.
void WriteClass(std::string& out, const SwigTypeBinding& type) {
  const SwigClassRecord& record = *type.record;
  const std::string name = Utf8(record.name);
  out += "### " + name + "\n\nBases: " + BaseList(type) + ".\n\n";
  if (type.note) out += std::string(type.note) + "\n\n";
  if (type.constructorDoc) {
    out += "Constructors (the global `" + name + "`):\n\n";
    WriteCalls(out, name, type.constructorDoc, 0);
    out += "\n";
  } else if (record.constructor) {
    out += "Constructor: `" + name + "(...)`, which reads its arguments itself.\n\n";
  } else {
    out += "Scripts can't make one: they receive it from the engine.\n\n";
  }
  if (!type.methodDocs.empty()) {
    out += "Methods:\n\n";
    for (size_t i = 0; i < type.methodDocs.size(); ++i)
      WriteCalls(out, "obj:" + Utf8(type.methods[i].name), type.methodDocs[i].describe, 1, type.methodDocs[i].note);
    out += "\n";
  }
  std::string attributes, events;
  for (size_t i = 0; i < type.attributeDocs.size(); ++i) {
    const SwigAttributeEntry& attribute = type.attributes[i];
    const SwigDescriber describe = type.attributeDocs[i].describe;
    const std::string note = NoteText(type.attributeDocs[i].note);
    // An attribute's word is the result of its first described call, so a describer must return at
    // least one. The fallback text does not begin with "event" and therefore lands among the
    // attributes.
    const std::u16string word = describe ? describe().front().result : u"(read by a native function)";
    const bool readOnly = attribute.setter == &SwigImmutableSet;
    if (IsEvent(word)) {
      events += "- `" + Utf8(attribute.name) + "`: " + Utf8(word) + note + "\n";
    } else {
      attributes += "- `" + Utf8(attribute.name) + "`: " + Utf8(word) + (readOnly ? ", read-only" : "") + note + "\n";
    }
  }
  if (!attributes.empty()) out += "Attributes:\n\n" + attributes + "\n";
  if (!events.empty()) out += "Events (`obj.Name:connect(handler)`; the handler's arguments where shown):\n\n" + events + "\n";
}

// `kind` tells which field holds the value. %g keeps six significant digits, so 3.14159265 is
// written as 3.14159.
std::string ConstantValue(const SwigConstant& constant) {
  char text[64];
  switch (constant.kind) {
    case kSwigInteger:
      std::snprintf(text, sizeof text, "%d", constant.intValue);
      return text;
    case kSwigFloat:
      std::snprintf(text, sizeof text, "%g", constant.doubleValue);
      return text;
    case kSwigString:
      return "\"" + Utf8(static_cast<const char16_t*>(constant.pointerValue)) + "\"";
    default:
      return "(an object)";
  }
}

}  // namespace

std::string SwigReference::Write(const SwigModuleTable& module, const std::string& title, const std::string& preface) {
  std::string out = "# " + title + "\n\n" + preface + "\n";

  std::vector<const SwigTypeBinding*> classes, handles;
  for (const auto& type : module.Types()) (type->record ? classes : handles).push_back(type.get());
  // Build ordered the types by type name, which differs from script name order:
  // "_p_out_paramTbool_t" precedes "_p_tessel7__Component", yet Component comes before
  // out_param_bool here.
  std::sort(classes.begin(), classes.end(), [](const SwigTypeBinding* a, const SwigTypeBinding* b) {
    return std::u16string_view(a->record->name) < std::u16string_view(b->record->name);
  });

  out += "## Classes\n\n";
  for (const SwigTypeBinding* type : classes) out += "[" + Utf8(type->record->name) + "](#" + Utf8(type->record->name) + ") ";
  out += "\n\n";
  for (const SwigTypeBinding* type : classes) WriteClass(out, *type);

  if (!handles.empty()) {
    out += "## Handles\n\nTypes that cross only as opaque values, to be passed back to the engine:";
    // A type without a display name is listed by its type name, as "_p_p_tessel7__Component" is.
    for (const SwigTypeBinding* type : handles)
      out += " `" + Utf8(type->info.displayName ? type->info.displayName : type->info.name) + "`";
    out += ".\n\n";
  }

  out += "## Module functions\n\n";
  for (const SwigModuleTable::FunctionDoc& function : module.Functions())
    WriteCalls(out, Utf8(function.name), function.describe, 0, function.note);

  out += "\n## Constants\n\n| name | value |\n| --- | --- |\n";
  for (const SwigConstant& constant : module.Constants())
    out += "| `" + Utf8(constant.name) + "` | " + ConstantValue(constant) + " |\n";
  return out;
}
