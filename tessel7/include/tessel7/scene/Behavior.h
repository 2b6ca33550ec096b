// Behavior.h - an asset that runs a script file with "this" bound to itself ("Behavior").
// A behaviour is a child of any asset, kept in its owner's "Behavior" list and deleted with it. Each
// time it loads (its clip's frame enters its span) it runs its inline "Script", then the file named
// by "Script File", both with the global "this" set to the behaviour, and fires onLoad only when
// both ran without error. Script errors are reported through the state's error handler; a missing
// or invalid file is reported by the file loader.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/FilepathProperty.h"

namespace tessel7 {

class TESSEL7_API Behavior : public Asset {
 public:
  Behavior();
  Behavior(const Behavior&) = delete;
  Behavior& operator=(const Behavior&) = delete;
  ~Behavior() override;

  static const char16_t* GetType() { return u"Behavior"; }

  void RunLoadScripts() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  FilepathProperty& GetScriptFile() { return m_ScriptFile; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  // Runs "Script File"; true when it is empty or ran without error.
  bool RunScriptFile();

  FilepathProperty m_ScriptFile;
};

}  // namespace tessel7
