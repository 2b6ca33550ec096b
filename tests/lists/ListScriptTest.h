// ListScriptTest.h - the script side of the list-event tests.
// A prepared script state in which the classes that list events hand to scripts are registered for
// the length of a test, standing in for the script module's rows: "Vector3F" (x, y, z and a
// constructor), the out-parameter classes "out_param_bool", "out_paramfloat", "out_paramVector3F"
// and "out_paramIListItemp" (get, set, value), and stand-ins of the node and list-item classes
// ("Node", "IListItem", each with an "id"). Script handlers write what they receive into `log`
// through note(...), which joins its arguments with commas.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/PooledState.h"
#include "support/CapturedTrace.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/out_param.h"

namespace listtest {

// Stands in for the engine's node class.
struct StandInNode {
  int id = 0;
  bool visible = false;
  static SwigTypeInfo* s_pvSwigType;
};

// Stands in for the engine's list-item class.
struct StandInItem {
  int id = 0;
  static SwigTypeInfo* s_pvSwigType;
};

class ListScriptTest : public ::testing::Test {
 protected:
  ListScriptTest();
  ~ListScriptTest() override;

  // Defines the script function `function` and connects it to `event` (with `context`, a script
  // expression, when one is given).
  void Connect(ostrim::detail::ILuaEvent& event, const std::string& function, const std::string& context = "");
  // Runs `code`; "" on success, else the error message.
  std::string Run(const std::string& code) { return L.Run(code); }
  // Sets the global `name` to `object`, borrowed.
  template <class T>
  void SetGlobal(const char* name, T& object) {
    SetGlobal(name, &object, T::s_pvSwigType);
  }
  // What handlers noted since the last call, entries separated by " ".
  std::string Log();

  scripttest::PooledState L;
  t7test::CapturedTrace trace;  // handler errors land here

 private:
  void SetGlobal(const char* name, void* object, SwigTypeInfo* type);
};

}  // namespace listtest
