// The texture-unit count: GL is asked only with a current context, an answer of none is not kept,
// and the count never exceeds what the state cache keeps per unit.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/HeadlessGL.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/TextureUnits.h"

namespace t7test {
namespace {

using tessel7::TextureUnits;

TEST(TextureUnits, AskedOnlyWithACurrentContext) {
  TextureUnits::Forget();
  int withoutContext = -1;
  std::thread([&] { withoutContext = TextureUnits::Available(); }).join();
  EXPECT_EQ(withoutContext, 0);

  HeadlessGL gl(8, 8);
  GLint reported = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &reported);
  ASSERT_GT(reported, 0);
  EXPECT_EQ(TextureUnits::Available(), std::min<int>(reported, CGLESStateMachine::kTextureUnits))
      << "the probe without a context was not taken as the answer";
}

}  // namespace
}  // namespace t7test
