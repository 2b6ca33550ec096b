// Tests of the script face of node input: the key and gesture events of nodes, the auto-test dump
// with its overloads, the raw message record that scripts cannot make, and key records that are
// valid only while their handler runs.
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "tessel7/scene/Key.h"
#include "tessel7/scene/Keyboard.h"
#include "tessel7/scene/Node.h"

namespace {

using bindingtest::ModuleState;

TEST(InputBinding, NodesOfferTheirKeyAndGestureEventsAndTheAutoTestDump) {
  ModuleState state;
  EXPECT_EQ(state.Run("local n = Node()\n"
                      "for _, name in ipairs({'onKeyDown', 'onKeyUp', 'onQuenroGesture'}) do\n"
                      "  assert(swig_type(n[name]) == 'ostrim::detail::ILuaEvent *', name)\n"
                      "end\n"
                      "assert(n:DumpData() == false and n:DumpData(3) == false, 'no movie: no automatic test')\n"
                      "n:OnDumpData()"),
            "");
  const std::string error = state.Run("Node():DumpData(1, 2)");
  EXPECT_NE(error.find("No matching function for overloaded 'Node_DumpData'"), std::string::npos) << error;
  EXPECT_NE(state.Run("WMMessage()"), "") << "scripts cannot make a message record";
}

TEST(InputBinding, AKeyRecordIsValidOnlyWhileItsHandlerRuns) {
  ModuleState state;
  tessel7::Keyboard keyboard;
  state.Lend(keyboard, u"keyboard");
  ASSERT_EQ(state.Run("keyboard.onKeyDown:connect(function(key) kept = key; code = key.Code end)"), "");
  {
    tessel7::Key key(0x41);
    keyboard.onKeyDown.Fire(key);
  }
  EXPECT_EQ(state.Run("assert(code == 65)"), "");
  EXPECT_NE(state.Run("return kept.Code"), "") << "the record is gone with the key that was reported";
}

}  // namespace
