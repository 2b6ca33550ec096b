// Scenes whose scripts go past the bounds of the runtime, played as the host plays them: forty
// update handlers that each loop for ever share one frame's script time instead of taking a call's
// each, and the cancel flag of a focus change that a script kept in a list reads nil a frame later
// instead of reaching the stack of the code that fired it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "luart/limits.h"
#include "platform/clock.h"
#include "support/CapturedTrace.h"
#include "support/ScenePlayer.h"
#include "support/SceneWriter.h"

namespace {

using t7test::SceneWriter;

// A 2D camera "scCamera" holding a focusable sprite "scSprite".
SceneWriter CameraScene() {
  SceneWriter scene;
  SceneWriter::Element& movie = scene.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  movie.Add(u"LibraryManager").Add(u"Library");
  SceneWriter::Element& camera = movie.Add(u"Scene").Add(u"Children").ShownObject(u"2D Camera", u"scCamera");
  camera.Add(u"Children").ShownObject(u"GLESSprite2D", u"scSprite").Property(u"Focusable").Bool(u"Value", true);
  return scene;
}

// How many times `text` occurs in `in`.
int Count(const std::string& in, const std::string& text) {
  int count = 0;
  for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++count;
  return count;
}

TEST(ScriptBounds, TheUpdateHandlersOfAFrameShareItsScriptTime) {
  luart::SetTimeLimit(1000);
  luart::SetFrameTimeLimit(3000);
  {
    t7test::ScenePlayer player;
    ASSERT_TRUE(player.Load(CameraScene()));
    // wait(): a millisecond of the virtual clock goes by.
    lua_register(player.L(), "wait", [](lua_State*) {
      platform::Sleep(1);
      return 0;
    });
    ASSERT_EQ(player.Run("for i = 1, 40 do scSprite.onUpdate:connect(function() while true do wait() end end) end"), "");
    t7test::CapturedTrace trace;
    for (int frame = 1; frame <= 2; ++frame) {
      const uint32_t start = platform::TickCount();
      player.Frames(1);
      const uint32_t took = platform::TickCount() - start;
      EXPECT_GE(took, 3000u) << "frame " << frame;
      EXPECT_LT(took, 20000u) << "frame " << frame << ": forty handlers each stopped at a call's time take 40 s";
    }
    const std::string text = trace.Text();
    EXPECT_GE(Count(text, "ran longer than 1000 ms and was stopped\n"), 2) << "each frame's first handler has a call's time";
    EXPECT_GE(Count(text, "was stopped: the frame's scripts ran longer than 3000 ms\n"), 2 * 36) << text;
  }
  luart::SetTimeLimit(luart::kDefaultTimeLimitMs);
  luart::SetFrameTimeLimit(luart::kDefaultFrameTimeLimitMs);
}

TEST(ScriptBounds, AFocusChangesCancelFlagKeptInAListReadsNilAFrameLater) {
  t7test::ScenePlayer player;
  ASSERT_TRUE(player.Load(CameraScene()));
  ASSERT_EQ(player.Run("v = scCamera:GetLuaNodes()\n"
                       "Selection.onFocusChange:connect(function(l, g, cancel) v:push_back(cancel) end)\n"
                       "Selection:Focus(scSprite)"),
            "");
  player.Frames(1);
  EXPECT_EQ(player.Run("assert(v:size() == 2 and v[v:size() - 1] == nil)\n"
                       "assert(not pcall(function() v[v:size() - 1].value = true end))"),
            "");
}

}  // namespace
