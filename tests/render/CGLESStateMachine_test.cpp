// Tests of the GL ES state cache: which calls reach GL (seen through the cache's function table),
// what Reset forgets and keeps, force-update, the texture-binding rules inside and outside the
// drawing pass, and the refusal of texture units outside the tables.
#include "tessel7/render/CGLESStateMachine.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/CapturedTrace.h"
#include "support/HeadlessGL.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every call that reaches GL, as "Name(arguments)", arguments in hex.
std::vector<std::string> g_calls;

// Uppercase hex with no prefix or leading zeros, so GL_BLEND (0x0BE2) gives "BE2". Sixteen bytes
// hold the eight digits of a 32-bit value and the terminator.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

void Record(const char* name, std::initializer_list<unsigned> arguments) {
  std::string call = std::string(name) + "(";
  // An open bracket at the end of the text marks the first argument, which takes no comma: {0xDE1,
  // 7} grows from "BindTexture(" to "BindTexture(DE1" to "BindTexture(DE1,7", and the bracket is
  // closed after the loop.
  for (const unsigned a : arguments) call += (call.back() == '(' ? "" : ",") + Hex(a);
  g_calls.push_back(call + ")");
}

// Entries are matched to the table's members by position, so their order must follow GLFunctions:
// Enable and Disable take the same argument, and swapping them would compile but record the wrong
// name. The lambdas capture nothing, which is why they write to a global list.
const CGLESStateMachine::GLFunctions kRecorder = {
    [](unsigned c) { Record("Enable", {c}); },
    [](unsigned c) { Record("Disable", {c}); },
    [](unsigned m) { Record("CullFace", {m}); },
    [](unsigned f) { Record("DepthFunc", {f}); },
    [](unsigned a) { Record("EnableClientState", {a}); },
    [](unsigned a) { Record("DisableClientState", {a}); },
    [](unsigned t, unsigned n) { Record("BindTexture", {t, n}); },
    [](unsigned s, unsigned d) { Record("BlendFunc", {s, d}); },
    [](unsigned t, unsigned n, int v) { Record("TexEnvx", {t, n, unsigned(v)}); },
    [](unsigned m) { Record("MatrixMode", {m}); },
};

// Records what reaches GL instead of calling it, on a fresh cache.
class StateCache : public ::testing::Test {
 protected:
  // Destroys the instance while the recorder is still in place, then puts back the table that was
  // there before the test, so that a test without this fixture finds the table it expects.
  ~StateCache() override {
    CGLESStateMachine::Destroy();
    CGLESStateMachine::SetGLFunctions(m_real);
  }

  // The calls an action makes.
  std::vector<std::string> Calls(const std::function<void()>& action) {
    // Clearing first drops what the test's preparation recorded, so the result holds the action's
    // calls alone, in the order they were made.
    g_calls.clear();
    action();
    return std::move(g_calls);
  }

  // Destroys the current instance, so a reference taken earlier, the fixture's own included, must
  // not be used after this; use the returned one.
  static CGLESStateMachine& Fresh() {
    CGLESStateMachine::Destroy();
    g_calls.clear();
    return CGLESStateMachine::Instance();
  }

  // Must stay declared before the cache reference: members are initialised in declaration order,
  // so the recorder is installed, and the previous table saved, before the instance is created.
  const CGLESStateMachine::GLFunctions m_real = CGLESStateMachine::SetGLFunctions(kRecorder);
  CGLESStateMachine& cache = Fresh();
};

// Each operation from a forgotten state: what reaches GL the first time; a repeat reaches nothing.
struct Operation {
  const char* name;
  std::function<void(CGLESStateMachine&)> call;
  std::vector<std::string> first;
};

// Expected calls are compared as whole lists, so the order counts too: the enabling comes before
// its mode or factors. The -1 arguments go with switching off, where just the Disable is expected.
// Texture units vary within 0 to 31 but never show in the recorded call.
std::vector<Operation> Operations() {
  return {
      {"cull on", [](auto& c) { c.glCullFace(true, GL_BACK); }, {"Enable(B44)", "CullFace(405)"}},
      {"cull off", [](auto& c) { c.glCullFace(false, -1); }, {"Disable(B44)"}},
      {"depth on", [](auto& c) { c.glDepthFunc(true, GL_LEQUAL); }, {"Enable(B71)", "DepthFunc(203)"}},
      {"depth off", [](auto& c) { c.glDepthFunc(false, -1); }, {"Disable(B71)"}},
      {"texture on", [](auto& c) { c.glEnableTexture(true, 0); }, {"Enable(DE1)"}},
      {"texture off", [](auto& c) { c.glEnableTexture(false, 3); }, {"Disable(DE1)"}},
      {"colour array on", [](auto& c) { c.glEnableColorArray(true); }, {"EnableClientState(8076)"}},
      {"colour array off", [](auto& c) { c.glEnableColorArray(false); }, {"DisableClientState(8076)"}},
      {"coordinates on", [](auto& c) { c.glEnableTextureCoordinateArray(true, 1); }, {"EnableClientState(8078)"}},
      {"coordinates off", [](auto& c) { c.glEnableTextureCoordinateArray(false, 31); }, {"DisableClientState(8078)"}},
      {"blend on",
       [](auto& c) { c.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
       {"Enable(BE2)", "BlendFunc(302,303)"}},
      {"blend off", [](auto& c) { c.glEnableBlend(false, -1, -1); }, {"Disable(BE2)"}},
      {"texture env",
       [](auto& c) { c.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); },
       {"TexEnvx(2300,2200,2100)"}},
      {"matrix mode", [](auto& c) { c.glMatrixMode(GL_PROJECTION); }, {"MatrixMode(1701)"}},
      {"bind while drawing",
       [](auto& c) {
         // Without the drawing flag the repeat would reach GL as well, since bindings are not
         // remembered outside the pass. The name is not 0, because 0 already counts as bound after
         // a reset. The flag survives Reset, so this entry would affect any bind added after it.
         c.SetRendering(true);
         c.glBindTexture(GL_TEXTURE_2D, 7);
       },
       {"BindTexture(DE1,7)"}},
  };
}

TEST_F(StateCache, TheFirstCallAfterResetReachesGLAndARepeatDoesNot) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    // Makes each operation independent of the one before. Forgotten means unknown, not off: even
    // "cull off" must reach GL as Disable(B44) on its first call.
    cache.Reset();
    EXPECT_EQ(Calls([&] { op.call(cache); }), op.first);
    EXPECT_THAT(Calls([&] { op.call(cache); }), IsEmpty());
  }
}

TEST_F(StateCache, ForceUpdateMakesEveryRepeatReachGL) {
  cache.ForceUpdate(true);
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    // Made outside Calls, this puts the state in place, so the call measured next is a true repeat
    // and must still reach GL in full.
    op.call(cache);
    EXPECT_EQ(Calls([&] { op.call(cache); }), op.first);
  }
  cache.ForceUpdate(false);
  // Sets the mode once more with forcing off, so the check below does not depend on whether forced
  // calls were remembered.
  cache.glMatrixMode(GL_PROJECTION);
  EXPECT_THAT(Calls([&] { cache.glMatrixMode(GL_PROJECTION); }), IsEmpty());
}

TEST_F(StateCache, ResetForgetsTheStateButKeepsBothFlags) {
  cache.SetRendering(true);
  cache.ForceUpdate(false);
  cache.glMatrixMode(GL_MODELVIEW);
  cache.glBindTexture(GL_TEXTURE_2D, 5);
  cache.Reset();
  EXPECT_THAT(Calls([&] { cache.glMatrixMode(GL_MODELVIEW); }), ElementsAre("MatrixMode(1700)"));
  // Still drawing: the binding is remembered again after one call.
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 5); }), ElementsAre("BindTexture(DE1,5)"));
  // Dropping this repeat takes both flags as they were before Reset: drawing still on and
  // force-update still off.
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 5); }), IsEmpty());
}

TEST_F(StateCache, BindingsAreRememberedOnlyWhileDrawing) {
  // Texture name 0 counts as bound after a reset while drawing.
  cache.SetRendering(true);
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 0); }), IsEmpty());

  cache.SetRendering(false);
  EXPECT_THAT(Calls([&] {
                cache.glBindTexture(GL_TEXTURE_2D, 9);
                cache.glBindTexture(GL_TEXTURE_2D, 9);
              }),
              ElementsAre("BindTexture(DE1,9)", "BindTexture(DE1,9)"));
  // An upload outside the pass leaves the binding forgotten: the next bind while drawing reaches GL.
  cache.SetRendering(true);
  // GL already has 9 bound from the calls above, yet the cache must not rely on that and sends it
  // once more.
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 9); }), ElementsAre("BindTexture(DE1,9)"));
  // Other targets are never remembered.
  EXPECT_THAT(Calls([&] {
                cache.glBindTexture(GL_TEXTURE_CUBE_MAP_OES, 4);
                cache.glBindTexture(GL_TEXTURE_CUBE_MAP_OES, 4);
              }),
              ElementsAre("BindTexture(8513,4)", "BindTexture(8513,4)"));
  // The last 2D name was 9; the cube map binds of 4 must not be mistaken for a 2D binding of 4.
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 4); }), ElementsAre("BindTexture(DE1,4)"));
}

// The sprites check a bind for errors only when it reaches GL, which they ask first.
TEST_F(StateCache, IsTextureBoundSaysWhetherABindOfTheNameIsDropped) {
  // One expectation serves two checks: what IsTextureBound answers, and whether a bind of the same
  // name then makes no call.
  struct Case {
    const char* name;
    std::function<void(CGLESStateMachine&)> setUp;
    unsigned texture;
    bool bound;
  };
  // Common start of the cases: 5 is remembered as bound. The last three then change one thing
  // each, and that alone must turn the answer to false.
  const auto drawingWith5 = [](CGLESStateMachine& c) {
    c.SetRendering(true);
    c.glBindTexture(GL_TEXTURE_2D, 5);
  };
  const std::vector<Case> cases = {
      {"the bound name while drawing", drawingWith5, 5, true},
      {"another name", drawingWith5, 6, false},
      {"under force-update",
       [&](CGLESStateMachine& c) {
         drawingWith5(c);
         c.ForceUpdate(true);
       },
       5, false},
      {"after the pass",
       [&](CGLESStateMachine& c) {
         drawingWith5(c);
         c.SetRendering(false);
       },
       5, false},
      {"texturing switched off",
       [&](CGLESStateMachine& c) {
         drawingWith5(c);
         c.glEnableTexture(false, 0);
       },
       5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGLESStateMachine& fresh = Fresh();
    c.setUp(fresh);
    // Asked before the bind, which would itself make the name the remembered one.
    EXPECT_EQ(fresh.IsTextureBound(c.texture), c.bound);
    EXPECT_EQ(Calls([&] { fresh.glBindTexture(GL_TEXTURE_2D, c.texture); }).empty(), c.bound);
  }
}

TEST_F(StateCache, SwitchingTexturingOffOnAnyUnitForgetsTheBinding) {
  cache.SetRendering(true);
  cache.glEnableTexture(true, 0);
  cache.glBindTexture(GL_TEXTURE_2D, 3);
  // Unit 2 is not the unit switched on above, yet turning it off must forget the binding of 3.
  cache.glEnableTexture(false, 2);
  EXPECT_THAT(Calls([&] { cache.glBindTexture(GL_TEXTURE_2D, 3); }), ElementsAre("BindTexture(DE1,3)"));
  // Units are cached one by one.
  EXPECT_THAT(Calls([&] { cache.glEnableTexture(true, 0); }), IsEmpty());
  EXPECT_THAT(Calls([&] { cache.glEnableTexture(true, 2); }), ElementsAre("Enable(DE1)"));
}

TEST_F(StateCache, BlendingAlreadyOnOnlyChangesItsFactors) {
  cache.glEnableBlend(true, GL_ONE, GL_ZERO);
  EXPECT_THAT(Calls([&] { cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE); }), ElementsAre("BlendFunc(302,1)"));
  EXPECT_THAT(Calls([&] { cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE); }), IsEmpty());
  // After switching off, the same factors as before are sent again along with the Enable, although
  // they were the last ones GL received.
  cache.glEnableBlend(false, -1, -1);
  EXPECT_THAT(Calls([&] { cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE); }),
              ElementsAre("Enable(BE2)", "BlendFunc(302,1)"));
}

TEST_F(StateCache, OneTextureEnvironmentTripleIsRemembered) {
  const auto mode = [&] { cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE); };
  const auto combine = [&] { cache.glTextureEnvx(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE); };
  // Each call replaces the single remembered triple, so alternating two of them never hits: four
  // calls, four reach GL. The last was combine, whose repeat is then dropped.
  EXPECT_EQ(Calls([&] { mode(), combine(), mode(), combine(); }).size(), 4u);
  EXPECT_THAT(Calls(combine), IsEmpty());
}

TEST_F(StateCache, ViewportSaysWhetherItChangedAndNeverCallsGL) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "forced" : "not forced");
    cache.Reset();
    cache.ForceUpdate(force);
    // The answer compares with the last viewport given, and forcing does not alter it: new after
    // Reset, the same on the repeat, then changed when 480 and 640 trade places.
    EXPECT_TRUE(cache.glViewport(0, 0, 480, 640));
    EXPECT_FALSE(cache.glViewport(0, 0, 480, 640));
    EXPECT_TRUE(cache.glViewport(0, 0, 640, 480));
    EXPECT_THAT(g_calls, IsEmpty());
  }
}

TEST_F(StateCache, UnitsOutsideTheTablesAreReportedAndChangeNothing) {
  t7test::CapturedTrace output;
  // Valid units run from 0 to 31, so -1 and 32 are the nearest values outside on either side.
  // Clearing the trace each round makes the two lines expected below one per refused call.
  for (const int unit : {-1, 32, 1000}) {
    SCOPED_TRACE(unit);
    output.Clear();
    EXPECT_THAT(Calls([&] {
                  cache.glEnableTexture(true, unit);
                  cache.glEnableTextureCoordinateArray(true, unit);
                }),
                IsEmpty());
    EXPECT_EQ(output.Lines().size(), 2u);
    EXPECT_TRUE(output.Contains("nIndex >=0 && nIndex < 32"));
  }
  // The valid units were left alone.
  EXPECT_THAT(Calls([&] { cache.glEnableTexture(true, 31); }), ElementsAre("Enable(DE1)"));
}

TEST_F(StateCache, DestroyGivesAFreshObjectWithBothFlagsOff) {
  cache.SetRendering(true);
  cache.ForceUpdate(true);
  CGLESStateMachine::Destroy();
  CGLESStateMachine& fresh = CGLESStateMachine::Instance();
  // Outside the pass binding twice reaches GL twice; without force a repeat is dropped.
  EXPECT_EQ(Calls([&] {
              fresh.glBindTexture(GL_TEXTURE_2D, 1);
              fresh.glBindTexture(GL_TEXTURE_2D, 1);
              fresh.glMatrixMode(GL_TEXTURE);
              fresh.glMatrixMode(GL_TEXTURE);
            }),
            (std::vector<std::string>{"BindTexture(DE1,1)", "BindTexture(DE1,1)", "MatrixMode(1702)"}));
}

TEST_F(StateCache, AssignmentCopiesTheStateAndTheFlags) {
  cache.SetRendering(true);
  cache.glBindTexture(GL_TEXTURE_2D, 6);
  cache.glMatrixMode(GL_TEXTURE);
  // A copy by value, taken before Destroy, since the reference would not outlive the instance.
  const CGLESStateMachine saved = cache;
  CGLESStateMachine::Destroy();
  CGLESStateMachine& restored = CGLESStateMachine::Instance();
  // Assigns into the new instance. Without the copied drawing flag the bind of 6 would reach GL,
  // and without the copied state the matrix mode would.
  restored = saved;
  EXPECT_THAT(Calls([&] {
                restored.glBindTexture(GL_TEXTURE_2D, 6);
                restored.glMatrixMode(GL_TEXTURE);
              }),
              IsEmpty());
}

// The table in place at first is GL's own: the cache's calls change the real context.
TEST(StateCacheOnGL, ReachesTheCurrentContext) {
  // The context must exist before the first cache call and outlast the last query. Destroying the
  // instance next discards remembered state that could hold back calls this new context needs.
  t7test::HeadlessGL gl(8, 8);
  CGLESStateMachine::Destroy();
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cache.glCullFace(true, GL_FRONT);
  cache.glMatrixMode(GL_TEXTURE);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLint value = 0;
  glGetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_FRONT);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_TEXTURE);
  cache.glEnableBlend(false, -1, -1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Keeps state remembered for this context from being taken as true of a later one.
  CGLESStateMachine::Destroy();
}

}  // namespace
