// QuadArray.h - textured quads drawn straight with GL the cheapest way, as the one-draw floors draw
// them: the frame's quads written into one array (positions in screen pixels, 16.16 colours, float
// texture coordinates) and drawn with one glDrawElements, two triangles a quad, under the screen's
// projection and with the state StraightQuads::Begin sets (the model-view matrix the identity).
// Corners and triangles are those of the engine's quads, so the same quads light the same pixels.
#pragma once

#include <GLES/gl.h>

#include <vector>

class QuadArray {
 public:
  // Room for `capacity` quads (at most 16,384: the indices are 16-bit).
  explicit QuadArray(int capacity);

  void Clear() { m_vertices.clear(); }
  // A quad of width x height pixels whose top-left corner is x, y pixels from the screen's top-left,
  // in one colour (16.16 RGBA), with the texture coordinates s0, t0 at its top-left corner and s1, t1
  // at its bottom-right.
  void Add(float x, float y, float width, float height, const GLfixed (&colour)[4], float s0, float t0, float s1,
           float t1);
  // Every quad added since Clear, in one draw; the state is the caller's (StraightQuads::Begin).
  void Draw() const;

 private:
  struct Vertex {
    float x, y, z;
    float s, t;
    GLfixed colour[4];
  };
  std::vector<Vertex> m_vertices;
  std::vector<GLushort> m_indices;
};
