// Tests of the movie's script class: no constructor, and UpdateReset forces the next frame.
#include <gtest/gtest.h>

#include "scene/MovieTest.h"
#include "script/PooledState.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/scene/Movie.h"

namespace {

TEST(MovieBinding, ScriptsForceTheNextFrameOfTheirMovie) {
  // Time stands still in this test unless the test moves the clock, so elapsed time cannot make a
  // frame due.
  t7test::ScopedVirtualClock clock;
  tessel7::Movie movie;
  t7test::CountingStage stage;
  tessel7::RenderContext context;
  context.GetSurfaceRect()->width = platform::process::GetMetric(platform::process::kScreenWidth);
  movie.UpdateAndRender(&stage, &context);
  ASSERT_EQ(0, stage.begun) << "no time passed: nothing is due";

  scripttest::PooledState L;
  luaopen_tessel7(L);
  SwigModule* module = SwigGetModule(L);
  // The 0 leaves the movie unowned by Lua: it lives on this test's stack, and a collected script
  // object must not delete it.
  SwigPushObject(L, &movie, SwigFindTypeInModules(module, module, u"_p_tessel7__Movie"), 0, nullptr, nullptr);
  lua_setglobal(L, "movie");
  EXPECT_EQ(L.Run("assert(Movie == nil, 'no constructor')\n"
                  "assert(swig_type(movie) == 'tessel7::Movie *')\n"
                  "movie:UpdateReset()"),
            "");
  // The clock has not moved since the first call, so the one frame begun here can come only from
  // the script's UpdateReset.
  movie.UpdateAndRender(&stage, &context);
  EXPECT_EQ(1, stage.begun);
}

}  // namespace
