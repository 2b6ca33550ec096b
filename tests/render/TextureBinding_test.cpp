// Tests of the checked texture bind, which every draw and upload of a texture goes through: a bind
// GL refuses is traced, answers false and leaves no texture bound, neither in GL nor in the state
// cache, so the next bind of that texture reaches GL again; an error left by earlier GL work is not
// taken for the bind's.
#include "tessel7/render/TextureBinding.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "support/CapturedTrace.h"
#include "tessel7/render/CGLESStateMachine.h"

namespace t7test {
namespace {

constexpr GLenum kNoSuchTarget = 0x1234;

// GL's own bind, but the bind of one name is refused, as GL refuses a bind to a target it lacks.
void (*g_bind)(unsigned target, unsigned texture) = nullptr;
GLuint g_refused = 0;
void BindRefusingOne(unsigned target, unsigned texture) {
  g_bind(texture == g_refused ? kNoSuchTarget : target, texture);
}

class TextureBindingTest : public RenderTest {
 protected:
  TextureBindingTest() {
    glGenTextures(1, &m_texture);
    glGenTextures(1, &g_refused);
    CGLESStateMachine::GLFunctions table = m_real;
    g_bind = table.BindTexture;
    table.BindTexture = BindRefusingOne;
    CGLESStateMachine::SetGLFunctions(table);
    CGLESStateMachine::Instance().Reset();
    CGLESStateMachine::Instance().SetRendering(true);
  }
  ~TextureBindingTest() override {
    CGLESStateMachine::Instance().SetRendering(false);
    CGLESStateMachine::SetGLFunctions(m_real);
    glDeleteTextures(1, &m_texture);
    glDeleteTextures(1, &g_refused);
  }

  static GLint BoundInGL() {
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return bound;
  }

  // The table in use (GL's own), read by putting it back at once.
  static CGLESStateMachine::GLFunctions InUse() {
    const CGLESStateMachine::GLFunctions table = CGLESStateMachine::SetGLFunctions(CGLESStateMachine::GLFunctions{});
    CGLESStateMachine::SetGLFunctions(table);
    return table;
  }

  const CGLESStateMachine::GLFunctions m_real = InUse();
  GLuint m_texture = 0;
};

TEST_F(TextureBindingTest, ARefusedBindIsTracedAndLeavesNoTextureBound) {
  CapturedTrace trace;
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  ASSERT_TRUE(tessel7::BindTextureChecked(m_texture));
  ASSERT_EQ(BoundInGL(), static_cast<GLint>(m_texture));
  EXPECT_FALSE(tessel7::BindTextureChecked(g_refused));
  EXPECT_TRUE(trace.Contains("glBindTexture failed. Err:500")) << trace.Text();
  EXPECT_EQ(BoundInGL(), 0) << "not the texture bound before";
  EXPECT_FALSE(cache.IsTextureBound(g_refused)) << "the next bind of it reaches GL";
  EXPECT_FALSE(tessel7::BindTextureChecked(g_refused));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the error was the bind's, and read";
}

TEST_F(TextureBindingTest, AnErrorLeftByEarlierWorkIsNotTheBinds) {
  CapturedTrace trace;
  glEnable(kNoSuchTarget);
  EXPECT_TRUE(tessel7::BindTextureChecked(m_texture));
  EXPECT_EQ(BoundInGL(), static_cast<GLint>(m_texture));
  EXPECT_FALSE(trace.Contains("glBindTexture failed")) << trace.Text();
}

}  // namespace
}  // namespace t7test
