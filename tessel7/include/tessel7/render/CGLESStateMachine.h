// CGLESStateMachine.h - the process-wide cache of the GL ES 1.x fixed-function state that the
// drawing code changes most often.
// Every state change of the engine's drawing (cameras, sprites, texture stages, text, the stage's
// overlay, texture uploads) goes through it, and a call whose state is already in force never
// reaches GL. -1 marks a forgotten value (0 for the bound texture), so the first call after Reset
// always reaches GL. The frame loop forgets the cache at the start and end of every frame, so state
// set by anyone else never leaks into the skipping. Texture bindings are remembered only while the
// scene tree is being drawn (SetRendering); the force-update flag makes every call but glViewport
// reach GL. The cache never selects a texture unit: callers select it with glActiveTexture and
// glClientActiveTexture before a per-unit call. UI thread only; it never queries GL. The comparisons
// are inline, for a frame makes them for every object it draws; the changes are not.
// The quads waiting in the frame's batch (QuadBatch) carry the state they are drawn with, which the
// batch sets through here as it draws them; forgetting the cache draws them first, and so does the
// end of the rendering pass. The engine's draw calls go through here too, and are counted.
// The GL driver queues what it is asked to draw until a flush, and what it holds for the queue grows
// with every draw and vertex in it: the cache flushes the queue once kFlushDraws draws or
// kFlushVertices vertices wait in it, so that a frame of any number of objects holds the driver to
// a few megabytes.
// The GL entry points it calls form a table that tests may replace to see what reaches GL.
#pragma once

#include <cstdint>
#include <memory>

#include "tessel7/foundation/Export.h"

class TESSEL7_API CGLESStateMachine {
 public:
  // The GL calls the cache makes; GL's own unless replaced.
  struct GLFunctions {
    void (*Enable)(unsigned capability);
    void (*Disable)(unsigned capability);
    void (*CullFace)(unsigned mode);
    void (*DepthFunc)(unsigned function);
    void (*EnableClientState)(unsigned array);
    void (*DisableClientState)(unsigned array);
    void (*BindTexture)(unsigned target, unsigned texture);
    void (*BlendFunc)(unsigned source, unsigned destination);
    void (*TexEnvx)(unsigned target, unsigned name, int value);
    void (*MatrixMode)(unsigned mode);
  };
  // Puts a table in place of the one in use and returns that one (GL's own at first).
  static GLFunctions SetGLFunctions(const GLFunctions& functions);

  static constexpr int kTextureUnits = 32;

  // The object, made on first use (both flags off, everything forgotten).
  static CGLESStateMachine& Instance();
  // Deletes the object; the next Instance makes a fresh one.
  static void Destroy();

  ~CGLESStateMachine();
  CGLESStateMachine(const CGLESStateMachine& other);
  CGLESStateMachine& operator=(const CGLESStateMachine& other);  // copies everything, flags too

  // Forgets every cached value (the quads waiting in the batch drawn first); the two flags keep theirs.
  void Reset();
  void ForceUpdate(bool force);
  // The rendering pass begins or ends (the batch's pass with it: ending it draws the quads waiting).
  // A pass that begins begins a frame: the texts' highlight searches have their steps whole again,
  // and so has the texture cache its decode budget.
  void SetRendering(bool rendering);
  bool IsRendering() const { return m_bRendering; }

  // Stores the viewport and says whether it differs from the stored one; it makes no GL call (the
  // caller calls glViewport when the answer is true). The force-update flag does not count here.
  bool glViewport(int x, int y, int width, int height);
  // GL_CULL_FACE on with the face mode, or off (callers pass -1 as the mode when switching off).
  void glCullFace(bool enable, int mode) {
    if (m_bForceUpdate || m_CullFace[0] != int32_t(enable) || m_CullFace[1] != mode) SetCullFace(enable, mode);
  }
  // GL_DEPTH_TEST on with the depth function, or off (function -1).
  void glDepthFunc(bool enable, int function) {
    if (m_bForceUpdate || m_DepthTest[0] != int32_t(enable) || m_DepthTest[1] != function)
      SetDepthFunc(enable, function);
  }
  // GL_TEXTURE_2D on the current unit, whose number is given (0..31); switching it off forgets the
  // bound texture.
  void glEnableTexture(bool enable, int unit) {
    if (!IsUnit(unit) || m_bForceUpdate || m_TextureEnabled[unit] != int32_t(enable)) SetTexture(enable, unit);
  }
  void glEnableColorArray(bool enable) {
    if (m_bForceUpdate || m_ColorArray != int32_t(enable)) SetColorArray(enable);
  }
  // The texture-coordinate array of the current client unit, whose number is given (0..31).
  void glEnableTextureCoordinateArray(bool enable, int unit) {
    if (!IsUnit(unit) || m_bForceUpdate || m_TextureCoordinateArray[unit] != int32_t(enable))
      SetTextureCoordinateArray(enable, unit);
  }
  // Outside the drawing pass, and for targets other than GL_TEXTURE_2D, every bind reaches GL and
  // the bound texture stays forgotten; while drawing, a GL_TEXTURE_2D bind of the bound name is
  // dropped.
  void glBindTexture(unsigned target, unsigned texture) {
    if (target != kTexture2D || !IsTextureBound(texture)) BindTexture(target, texture);
  }
  // Whether a GL_TEXTURE_2D bind of the texture would be dropped: while drawing, without
  // force-update, when it is the bound one.
  bool IsTextureBound(unsigned texture) const {
    return m_bRendering && !m_bForceUpdate && m_BoundTexture == texture;
  }
  // GL_BLEND on with the factors, or off (factors -1); enabling again with other factors only
  // changes the factors.
  void glEnableBlend(bool enable, int source, int destination) {
    if (m_bForceUpdate || m_Blend[0] != int32_t(enable) || m_Blend[1] != source || m_Blend[2] != destination)
      SetBlend(enable, source, destination);
  }
  // The depth test and the face culling in force: -1 when forgotten, 0 when off, else the depth
  // function and the culled faces.
  int32_t DepthFunction() const { return m_DepthTest[0] <= 0 ? m_DepthTest[0] : m_DepthTest[1]; }
  int32_t CulledFaces() const { return m_CullFace[0] <= 0 ? m_CullFace[0] : m_CullFace[1]; }
  // One texture-environment triple is remembered, the last one set.
  void glTextureEnvx(unsigned target, unsigned name, int value) {
    if (m_bForceUpdate || m_TextureEnv[0] != int32_t(target) || m_TextureEnv[1] != int32_t(name) ||
        m_TextureEnv[2] != value)
      SetTextureEnvx(target, name, value);
  }
  void glMatrixMode(int mode) {
    if (m_bForceUpdate || m_MatrixMode != mode) SetMatrixMode(mode);
  }
  // The engine's draws: GL's own, counted, the driver's queue flushed as it fills.
  void glDrawArrays(unsigned mode, int first, int count);
  void glDrawElements(unsigned mode, int count, unsigned type, const void* indices);
  // The draws made since the object was made (Reset keeps the count).
  uint64_t DrawCalls() const { return m_drawCalls; }

  // The most draws, and vertices, that wait in the driver's queue.
  static constexpr uint32_t kFlushDraws = 1024;
  static constexpr uint32_t kFlushVertices = 65536;

 protected:
  CGLESStateMachine();

 private:
  static constexpr unsigned kTexture2D = 0x0DE1;  // GL_TEXTURE_2D

  static bool IsUnit(int unit) { return unit >= 0 && unit < kTextureUnits; }
  // The changes, each made when the state differs or under force-update; a unit outside the
  // tables is reported and left alone.
  void SetCullFace(bool enable, int mode);
  void SetDepthFunc(bool enable, int function);
  void SetTexture(bool enable, int unit);
  void SetColorArray(bool enable);
  void SetTextureCoordinateArray(bool enable, int unit);
  void BindTexture(unsigned target, unsigned texture);
  void SetBlend(bool enable, int source, int destination);
  void SetTextureEnvx(unsigned target, unsigned name, int value);
  void SetMatrixMode(int mode);
  // Counts a draw of `vertices` (for indexed draws, indices) made, and flushes the driver's queue when
  // it is full.
  void Drew(int vertices);

  static std::unique_ptr<CGLESStateMachine> m_pInstance;

  bool m_bRendering;
  bool m_bForceUpdate;
  int32_t m_Viewport[4];
  int32_t m_TextureEnabled[kTextureUnits];
  int32_t m_CullFace[2];   // enabled, mode
  int32_t m_DepthTest[2];  // enabled, function
  int32_t m_ColorArray;
  int32_t m_TextureCoordinateArray[kTextureUnits];
  int32_t m_TextureEnv[3];  // target, name, value
  int32_t m_Blend[3];       // enabled, source, destination
  int32_t m_MatrixMode;
  uint32_t m_BoundTexture;
  uint64_t m_drawCalls = 0;
  uint32_t m_queuedDraws = 0;
  uint32_t m_queuedVertices = 0;
};
