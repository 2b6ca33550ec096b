// Tests of behaviours: at every load the inline script and then the script file run with "this"
// bound to the behaviour, and onLoad fires only when both ran; a missing file or a script error is
// reported and fires nothing.
#include "tessel7/scene/Behavior.h"

#include <gtest/gtest.h>

#include <string>

#include "SceneTreeTest.h"
#include "support/CapturedTrace.h"
#include "support/Utf16File.h"

namespace t7test {
namespace {

using tessel7::Behavior;
using tessel7::MovieClip;

// Runs behaviours placed on one named node of a clip and counts how often their load event fires.
// The fixture writes two Lua files to the registry root; each test then adds its behaviours,
// attaches the clip to a scene and picks frames with UpdateAt. The scripts leave what they saw in
// Lua globals, which Global reads back as text, while the slot connected in the behaviour's
// constructor raises the load count.
class CountingBehavior : public Behavior {
 public:
  CountingBehavior() { m_OnLoad_Script.ConnectMember(this, &CountingBehavior::Loaded); }
  void Loaded() { ++loads; }
  int loads = 0;
};

class BehaviorTest : public SceneTreeTest {
 protected:
  BehaviorTest() {
    m_clip.Stop();
    m_owner = new tessel7::Node();
    m_owner->SetInstanceName(u"owner");
    m_clip.Attach(m_owner);
    m_registry.Root().Write("b/seen.lua", Utf16File(u"runs = (runs or 0) + 1\n"
                                                     u"seen = this.Type .. ' of ' .. this:GetParent().InstanceName\n"
                                                     u"order = (order or '') .. 'file '"));
    m_registry.Root().Write("b/broken.lua", Utf16File(u"error('broken behaviour')"));
  }

  CountingBehavior* AddBehavior(const char16_t* file, const char16_t* inlineScript = u"") {
    auto* behavior = new CountingBehavior();
    behavior->GetScriptFile().Set(file);
    // Frame 1 lies inside this duration and frame 3 outside it, so going 1, 3, 1 makes the
    // behaviour load twice.
    behavior->SetDuration(2);
    behavior->GetScriptProperty().Set(inlineScript);
    EXPECT_TRUE(m_owner->Attach(behavior));
    return behavior;
  }
  void UpdateAt(int frame) {
    m_clip.SetCurrentFrame(frame);
    Update(m_clip);
  }
  std::string Global(const char* name) {
    // tostring turns nil into text too: lua_tostring gives null for nil, and a std::string can't
    // be built from that. The text is copied before the pop, after which Lua may free its own.
    m_state.Run(std::string("result = tostring(") + name + ")");
    lua_getglobal(m_state, "result");
    std::string text = lua_tostring(m_state, -1);
    lua_pop(m_state, 1);
    return text;
  }

  MovieClip m_clip;
  tessel7::Node* m_owner = nullptr;
};

TEST_F(BehaviorTest, RunsItsScriptsWithThisBoundAtEveryLoadThenFiresOnLoad) {
  CountingBehavior* behavior = AddBehavior(u"\\b\\seen.lua", u"order = (order or '') .. 'inline '");
  AttachScene(m_clip);
  // Attaching runs no script; the first load waits for an update.
  EXPECT_EQ(Global("runs"), "nil");
  UpdateAt(1);
  EXPECT_EQ(Global("seen"), "Behavior of owner");
  EXPECT_EQ(Global("order"), "inline file ");
  EXPECT_EQ(behavior->loads, 1);
  UpdateAt(1);
  EXPECT_EQ(Global("runs"), "1") << "once per load";
  UpdateAt(3);
  UpdateAt(1);
  EXPECT_EQ(Global("runs"), "2");
  EXPECT_EQ(behavior->loads, 2);
}

TEST_F(BehaviorTest, AMissingFileOrAScriptErrorIsReportedAndFiresNoOnLoad) {
  CountingBehavior* missing = AddBehavior(u"\\b\\missing.lua");
  CountingBehavior* broken = AddBehavior(u"\\b\\broken.lua");
  // seen.lua raises "runs" whenever it executes, so "runs" staying nil shows that it was not
  // started after the inline error.
  CountingBehavior* badInline = AddBehavior(u"\\b\\seen.lua", u"error('inline first')");
  AttachScene(m_clip);
  CapturedTrace trace;
  UpdateAt(1);
  EXPECT_EQ(missing->loads, 0);
  EXPECT_EQ(broken->loads, 0);
  EXPECT_EQ(badInline->loads, 0);
  EXPECT_EQ(Global("runs"), "nil") << "a failed inline script stops the file";
  EXPECT_TRUE(trace.Contains("missing.lua")) << trace.Text();
  EXPECT_TRUE(trace.Contains("broken behaviour")) << trace.Text();
}

}  // namespace
}  // namespace t7test
