// QuadArray.cpp - the one-draw floors' array of quads.
#include "QuadArray.h"

#include <cstddef>

// Collects quads as four vertices each and draws them in one call. The indices are the same for
// every frame, so they are built once here; Clear and Add touch only the vertices, and the number
// of quads added must stay within the capacity.
QuadArray::QuadArray(int capacity) {
  m_vertices.reserve(static_cast<size_t>(capacity) * 4);
  m_indices.reserve(static_cast<size_t>(capacity) * 6);
  // Quad 1 gets 4, 5, 6 and 6, 5, 7: two triangles sharing the edge between corners 1 and 2.
  for (int quad = 0; quad < capacity; ++quad)
    for (int corner : {0, 1, 2, 2, 1, 3}) m_indices.push_back(static_cast<GLushort>(4 * quad + corner));
}

void QuadArray::Add(float x, float y, float width, float height, const GLfixed (&colour)[4], float s0, float t0,
                    float s1, float t1) {
  // Top-left, bottom-left, top-right, bottom-right; the scene's y grows upward.
  const float corners[4][4] = {{x, -y, s0, t0}, {x, -(y + height), s0, t1}, {x + width, -y, s1, t0},
                               {x + width, -(y + height), s1, t1}};
  for (const auto& c : corners)
    m_vertices.push_back(Vertex{c[0], c[1], 0, c[2], c[3], {colour[0], colour[1], colour[2], colour[3]}});
}

void QuadArray::Draw() const {
  glLoadIdentity();
  const Vertex* v = m_vertices.data();
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
  glColorPointer(4, GL_FIXED, sizeof(Vertex), v->colour);
  glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
  // Only the indices of the quads present are used: 12 vertices make 3 quads, hence 18 indices.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, m_indices.data());
}
