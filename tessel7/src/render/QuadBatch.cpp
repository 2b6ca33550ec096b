// QuadBatch.cpp - the vertex array of the frame's quads and its draws.
#include "tessel7/QuadBatch.h"

#include <GLES/gl.h>

#include <cstddef>

#include "AtlasPage.h"
#include "tessel7/CGLESStateMachine.h"

namespace tessel7 {

namespace {

constexpr float kFromFixed = 1.0f / 65536.0f;

float Float(ostrim::fixed value) { return static_cast<float>(value.raw()) * kFromFixed; }

}  // namespace

std::unique_ptr<QuadBatch> QuadBatch::s_pInstance;
bool QuadBatch::s_bEnabled = true;

void QuadBatch::SetEnabled(bool enabled) {
  FlushPending();
  s_bEnabled = enabled;
}

bool QuadBatch::IsEnabled() { return s_bEnabled; }

QuadBatch& QuadBatch::Instance() {
  if (!s_pInstance) s_pInstance.reset(new QuadBatch());
  return *s_pInstance;
}

void QuadBatch::Destroy() { s_pInstance.reset(); }

void QuadBatch::FlushPending() {
  if (s_pInstance && s_pInstance->m_count != 0) s_pInstance->Flush();
}

void QuadBatch::BeforeOwnDrawing() {
  if (!s_pInstance) return;
  if (s_pInstance->m_count != 0) s_pInstance->Flush();
  s_pInstance->m_modelviewIdentity = false;
}

void QuadBatch::ForgetModelview() {
  if (s_pInstance) s_pInstance->m_modelviewIdentity = false;
}

QuadBatch::QuadBatch() {
  m_indices.reserve(static_cast<size_t>(kMaxQuads) * 6);
  for (int quad = 0; quad < kMaxQuads; ++quad) {
    const auto first = static_cast<uint16_t>(4 * quad);
    for (int corner : {0, 1, 2, 2, 1, 3}) m_indices.push_back(static_cast<uint16_t>(first + corner));
  }
}

QuadBatch::~QuadBatch() = default;

bool QuadBatch::Takes(const Matrix4& world) const {
  const ostrim::fixed* m = world.m;
  return s_bEnabled && CGLESStateMachine::Instance().IsRendering() && m[12].raw() == 0 && m[13].raw() == 0 &&
         m[14].raw() == 0 && m[15].raw() == 0x10000;
}

QuadBatch::Vertex* QuadBatch::Append(const Matrix4& world, const int32_t (&vertices)[12],
                                     const int32_t (&colours)[16], int32_t alpha) {
  if (m_count == kMaxQuads) Flush();
  const size_t first = static_cast<size_t>(m_count) * 4;
  if (m_vertices.size() < first + 4) m_vertices.resize(first + 4);
  ++m_count;
  // Each corner as GL would transform it by the world matrix: x' = m0 x + m1 y + m2 z + m3.
  float m[12];
  for (int i = 0; i < 12; ++i) m[i] = Float(world.m[i]);
  Vertex* out = &m_vertices[first];
  for (int corner = 0; corner < 4; ++corner) {
    const float x = static_cast<float>(vertices[3 * corner]) * kFromFixed;
    const float y = static_cast<float>(vertices[3 * corner + 1]) * kFromFixed;
    const float z = static_cast<float>(vertices[3 * corner + 2]) * kFromFixed;
    Vertex& v = out[corner];
    v.x = m[0] * x + m[1] * y + m[2] * z + m[3];
    v.y = m[4] * x + m[5] * y + m[6] * z + m[7];
    v.z = m[8] * x + m[9] * y + m[10] * z + m[11];
    for (int channel = 0; channel < 3; ++channel) v.colour[channel] = colours[4 * corner + channel];
    v.colour[3] = alpha;
  }
  return out;
}

void QuadBatch::Add(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16], int32_t alpha,
                    const int32_t (&texCoords)[8], const AtlasCell* cell) {
  Vertex* out = Append(world, vertices, colours, alpha);
  for (int corner = 0; corner < 4; ++corner) {
    const int32_t s = texCoords[2 * corner], t = texCoords[2 * corner + 1];
    out[corner].s = cell != nullptr ? cell->S(s) : static_cast<float>(s) * kFromFixed;
    out[corner].t = cell != nullptr ? cell->T(t) : static_cast<float>(t) * kFromFixed;
  }
  m_textured = true;
  if (cell != nullptr) {
    m_pageName = cell->page->Name();
    m_whiteS = cell->page->WhiteS();
    m_whiteT = cell->page->WhiteT();
    m_lastPage = cell->page;
  } else {
    m_pageName = 0;
  }
}

void QuadBatch::AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16],
                              int32_t alpha) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  if (!(m_count != 0 && m_textured && m_pageName != 0)) {
    if (const std::shared_ptr<AtlasPage> page = m_lastPage.lock()) {
      m_pageName = page->Name();
      m_whiteS = page->WhiteS();
      m_whiteT = page->WhiteT();
    } else {
      m_pageName = 0;
    }
  }
  if (m_pageName == 0) {
    cache.glEnableTexture(false, 0);
    Vertex* out = Append(world, vertices, colours, alpha);
    for (int corner = 0; corner < 4; ++corner) out[corner].s = out[corner].t = 0;
    m_textured = false;
    return;
  }
  // Each change below draws the quads waiting first, so the page read here stays this quad's. The quad
  // is then drawn with dithering on, as the pictures beside it are, where on its own it would be
  // drawn without; Mesa's rasteriser does not dither, so its pixels are the same.
  const uint32_t page = m_pageName;
  const float s = m_whiteS, t = m_whiteT;
  cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  cache.glEnableTexture(true, 0);
  cache.glBindTexture(GL_TEXTURE_2D, page);
  Vertex* out = Append(world, vertices, colours, alpha);
  for (int corner = 0; corner < 4; ++corner) {
    out[corner].s = s;
    out[corner].t = t;
  }
  m_textured = true;
  m_pageName = page;
  m_whiteS = s;
  m_whiteT = t;
}

void QuadBatch::Flush() {
  if (m_count == 0) return;
  // Taken first: the state changes below come back here and find nothing waiting.
  const int quads = m_count;
  m_count = 0;
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  if (!m_modelviewIdentity) {
    cache.glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_modelviewIdentity = true;
  }
  cache.glEnableColorArray(true);
  if (m_textured) cache.glEnableTextureCoordinateArray(true, 0);
  const Vertex* v = m_vertices.data();
  constexpr GLsizei kStride = sizeof(Vertex);
  glVertexPointer(3, GL_FLOAT, kStride, &v->x);
  glColorPointer(4, GL_FIXED, kStride, v->colour);
  glTexCoordPointer(2, GL_FLOAT, kStride, &v->s);
  // Quads without a texture are drawn without dithering, as each of them would be.
  if (!m_textured) glDisable(GL_DITHER);
  cache.glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, m_indices.data());
  if (!m_textured) glEnable(GL_DITHER);
}

}  // namespace tessel7
