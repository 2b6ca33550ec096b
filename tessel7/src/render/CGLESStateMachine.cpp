// CGLESStateMachine.cpp - the GL ES state cache: each operation compares with the stored state and
// reaches GL (through the replaceable function table) only on a change or under force-update.
#include "tessel7/render/CGLESStateMachine.h"

#include <GLES/gl.h>

#include <algorithm>
#include <iterator>

#include "tessel7/foundation/Debug.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/text/TextRegex.h"

namespace {

// The order must match GLFunctions' members. Draw calls and glFlush don't go through this table.
CGLESStateMachine::GLFunctions g_gl = {
    ::glEnable,   ::glDisable,   ::glCullFace, ::glDepthFunc, ::glEnableClientState, ::glDisableClientState,
    ::glBindTexture, ::glBlendFunc, ::glTexEnvx, ::glMatrixMode,
};

// A unit the per-unit tables hold; anything else is reported and left alone.
bool ValidUnit(int unit, int line) {
  if (unit >= 0 && unit < CGLESStateMachine::kTextureUnits) return true;
  Debug::AssertFailure(u"nIndex >=0 && nIndex < 32", u".\\src\\CGLESStateMachine.cpp", line);
  return false;
}

}  // namespace

std::unique_ptr<CGLESStateMachine> CGLESStateMachine::m_pInstance;

// Hands back the old table so that a caller can restore it; the stored state is not reset.
CGLESStateMachine::GLFunctions CGLESStateMachine::SetGLFunctions(const GLFunctions& functions) {
  const GLFunctions previous = g_gl;
  g_gl = functions;
  return previous;
}

CGLESStateMachine& CGLESStateMachine::Instance() {
  // Made on first use, so after Destroy the next call starts with a new object whose state is
  // unknown.
  if (!m_pInstance) m_pInstance.reset(new CGLESStateMachine());
  return *m_pInstance;
}

void CGLESStateMachine::Destroy() { m_pInstance.reset(); }

CGLESStateMachine::CGLESStateMachine() : m_bRendering(false), m_bForceUpdate(false) { Reset(); }

CGLESStateMachine::~CGLESStateMachine() = default;

CGLESStateMachine::CGLESStateMachine(const CGLESStateMachine& other) = default;

CGLESStateMachine& CGLESStateMachine::operator=(const CGLESStateMachine& other) = default;

// Forgets what GL was last told, without calling the function table. -1 equals neither 0 nor 1, so
// no stored flag matches a later request; 0 marks the bound texture as unknown. The draw counters
// and the rendering and force flags keep their values.
void CGLESStateMachine::Reset() {
  tessel7::QuadBatch::ForgetGL();
  std::fill(std::begin(m_Viewport), std::end(m_Viewport), -1);
  std::fill(std::begin(m_TextureEnabled), std::end(m_TextureEnabled), -1);
  std::fill(std::begin(m_CullFace), std::end(m_CullFace), -1);
  std::fill(std::begin(m_DepthTest), std::end(m_DepthTest), -1);
  m_ColorArray = -1;
  std::fill(std::begin(m_TextureCoordinateArray), std::end(m_TextureCoordinateArray), -1);
  std::fill(std::begin(m_TextureEnv), std::end(m_TextureEnv), -1);
  std::fill(std::begin(m_Blend), std::end(m_Blend), -1);
  m_MatrixMode = -1;
  m_BoundTexture = 0;
}

void CGLESStateMachine::ForceUpdate(bool force) { m_bForceUpdate = force; }

void CGLESStateMachine::SetRendering(bool rendering) {
  if (rendering) {
    tessel7::QuadBatch::BeginPass();
    tessel7::TextRegex::Budget::OfFrame().Renew();
    tessel7::ResourceCache::Instance().BeginFrame();
  } else {
    // Runs while m_bRendering still has its old value, so during a pass a 2D bind made through
    // BindTexture here would still be remembered.
    tessel7::QuadBatch::EndPass();
  }
  m_bRendering = rendering;
}

// Sends nothing to GL: true tells the caller that the viewport differs and has been stored. The
// same four new numbers passed twice give true, then false.
bool CGLESStateMachine::glViewport(int x, int y, int width, int height) {
  const int32_t requested[4] = {x, y, width, height};
  if (std::equal(std::begin(requested), std::end(requested), std::begin(m_Viewport))) return false;
  std::copy(std::begin(requested), std::end(requested), std::begin(m_Viewport));
  return true;
}

void CGLESStateMachine::SetCullFace(bool enable, int mode) {
  if (enable) {
    g_gl.Enable(GL_CULL_FACE);
    g_gl.CullFace(unsigned(mode));
  } else {
    g_gl.Disable(GL_CULL_FACE);
  }
  m_CullFace[0] = enable;
  m_CullFace[1] = mode;
}

void CGLESStateMachine::SetDepthFunc(bool enable, int function) {
  if (enable) {
    g_gl.Enable(GL_DEPTH_TEST);
    g_gl.DepthFunc(unsigned(function));
  } else {
    g_gl.Disable(GL_DEPTH_TEST);
  }
  m_DepthTest[0] = enable;
  m_DepthTest[1] = function;
}

// GL switches texturing for its active unit; the argument only picks the stored entry, so the two
// must agree.
void CGLESStateMachine::SetTexture(bool enable, int unit) {
  if (!ValidUnit(unit, __LINE__)) return;
  if (enable) {
    g_gl.Enable(GL_TEXTURE_2D);
  } else {
    g_gl.Disable(GL_TEXTURE_2D);
    m_BoundTexture = 0;
  }
  m_TextureEnabled[unit] = enable;
}

void CGLESStateMachine::SetColorArray(bool enable) {
  if (enable)
    g_gl.EnableClientState(GL_COLOR_ARRAY);
  else
    g_gl.DisableClientState(GL_COLOR_ARRAY);
  m_ColorArray = enable;
}

// Here GL acts on the client active unit, which must be the one the argument names.
void CGLESStateMachine::SetTextureCoordinateArray(bool enable, int unit) {
  if (!ValidUnit(unit, __LINE__)) return;
  if (enable)
    g_gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  else
    g_gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  m_TextureCoordinateArray[unit] = enable;
}

void CGLESStateMachine::BindTexture(unsigned target, unsigned texture) {
  static_assert(kTexture2D == GL_TEXTURE_2D);
  g_gl.BindTexture(target, texture);
  // A bind outside rendering, or to another target, leaves 0: texture 7 is remembered as 7 during
  // a pass and as 0 otherwise.
  m_BoundTexture = m_bRendering && target == GL_TEXTURE_2D ? texture : 0;
}

void CGLESStateMachine::SetBlend(bool enable, int source, int destination) {
  if (enable) {
    // After Reset the entry is -1, so Enable is sent; with blending already on and no forced
    // update, a change of factors costs only BlendFunc.
    if (m_Blend[0] != 1 || m_bForceUpdate) g_gl.Enable(GL_BLEND);
    g_gl.BlendFunc(unsigned(source), unsigned(destination));
  } else {
    g_gl.Disable(GL_BLEND);
  }
  m_Blend[0] = enable;
  m_Blend[1] = source;
  m_Blend[2] = destination;
}

// One triple is kept, so it describes only the last call, whatever its target or name.
void CGLESStateMachine::SetTextureEnvx(unsigned target, unsigned name, int value) {
  g_gl.TexEnvx(target, name, value);
  m_TextureEnv[0] = int32_t(target);
  m_TextureEnv[1] = int32_t(name);
  m_TextureEnv[2] = value;
}

void CGLESStateMachine::SetMatrixMode(int mode) {
  m_MatrixMode = mode;
  g_gl.MatrixMode(unsigned(mode));
}

void CGLESStateMachine::glDrawArrays(unsigned mode, int first, int count) {
  ::glDrawArrays(mode, first, count);
  Drew(count);
}

void CGLESStateMachine::glDrawElements(unsigned mode, int count, unsigned type, const void* indices) {
  ::glDrawElements(mode, count, type, indices);
  Drew(count);
}

void CGLESStateMachine::Drew(int vertices) {
  ++m_drawCalls;
  ++m_queuedDraws;
  // A negative count adds 0 instead of wrapping to a huge unsigned number.
  m_queuedVertices += static_cast<uint32_t>(std::max(vertices, 0));
  // Reaching either limit is enough. glFlush gets the queued work started without waiting for it
  // to finish; m_drawCalls is not reset with the two queue counters.
  if (m_queuedDraws < kFlushDraws && m_queuedVertices < kFlushVertices) return;
  glFlush();
  m_queuedDraws = 0;
  m_queuedVertices = 0;
}
