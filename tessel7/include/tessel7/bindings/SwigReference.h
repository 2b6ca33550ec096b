// SwigReference.h - the reference of a script module, written from its binding tables: every class
// with its bases, constructors, methods with their argument and result words, attributes (with
// the read-only ones marked) and events, then the module functions and the constants. The text is
// Markdown; the engine's module writes docs/script-api.md through it, and a test compares that file
// with what the module holds, so it can't drift from the tables.
#pragma once

#include <string>

#include "tessel7/bindings/SwigModuleTable.h"
#include "tessel7/foundation/Export.h"

class TESSEL7_API SwigReference {
 public:
  // The module must have been opened in a state (its type records then name the classes that
  // arguments and results take). `preface` follows the title as it stands.
  static std::string Write(const SwigModuleTable& module, const std::string& title, const std::string& preface);
};

// The reference of the engine's own module "tessel7", opened for it in a script state of its own.
TESSEL7_API std::string Tessel7ScriptReference();
