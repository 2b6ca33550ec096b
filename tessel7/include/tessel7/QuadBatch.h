// QuadBatch.h - the frame's quads on their way to GL, gathered so that quads drawn one after another
// with the same GL state go to GL as one draw.
// While the scene tree is drawn (the state cache's rendering pass), sprites, window sprites and
// texts (each pass of a text without highlights) add their quads here instead of drawing each with
// a draw call of its own: the quad is transformed on the CPU by the node's world matrix (which the
// quad's own drawing would have loaded into GL), its texture coordinates mapped into its atlas cell
// when its picture lies in one, and it waits in one vertex array with the quads before it. They are
// drawn, in the order they came, as one draw when the GL state is about to change under them (every
// change of the state cache reaches GL only after them), when anything draws on its own (its world
// matrix loaded through quad::LoadWorldMatrix, a mask's scissor, a camera's projection), when the
// array is full, and when the rendering pass ends.
// A quad without a picture draws with the white block of an atlas page when one is at hand, so that
// a bar between two icons of one page joins their draw; white modulated by its colour is its colour.
// Batching can be switched off (tests compare both ways): every quad is then drawn on its own, each
// picture from its own texture, as the engine drew before it batched. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tessel7/Export.h"
#include "tessel7/Matrix4.h"

namespace tessel7 {

class AtlasPage;
struct AtlasCell;

class TESSEL7_API QuadBatch {
 public:
  // The most quads one draw takes (16-bit vertex indices).
  static constexpr int kMaxQuads = 16384;

  // Whether quads are batched and small pictures share atlas pages (on unless switched off).
  static void SetEnabled(bool enabled);
  static bool IsEnabled();

  // The batch, made on first use; Destroy deletes it (quads waiting are dropped).
  static QuadBatch& Instance();
  static void Destroy();
  // Draws the quads waiting, if there are any.
  static void FlushPending();
  // Something drew with a model-view matrix of its own: the quads waiting are drawn first, and the
  // next draw of the batch loads the identity again.
  static void BeforeOwnDrawing();
  // GL's model-view matrix is not known (a rendering pass begins, the state cache is forgotten).
  static void ForgetModelview();

  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  // Whether a quad under this world matrix is taken now: batching on, the scene tree being drawn,
  // and the matrix affine (its last row 0, 0, 0, 1).
  bool Takes(const Matrix4& world) const;
  // A quad of the node's four vertices (top-left, bottom-left, top-right, bottom-right; 16.16
  // x, y, z each) and colours (16.16 RGBA each; every alpha replaced by `alpha`), textured at the
  // texture coordinates given (16.16 s, t each), mapped into `cell` when its picture lies in one.
  // The caller has set the GL state it is drawn with through the state cache, its texture bound.
  void Add(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16], int32_t alpha,
           const int32_t (&texCoords)[8], const AtlasCell* cell);
  // A quad without a picture: drawn with the white block of the atlas page of the quads waiting, or
  // else of the page drawn with last, when there is one (texturing on, the page bound, modulated:
  // set here through the state cache); else with texturing off, as the quad's own drawing would be.
  void AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16],
                     int32_t alpha);
  // Draws the quads waiting as one draw.
  void Flush();

 private:
  QuadBatch();

  struct Vertex {
    float x, y, z;
    float s, t;
    int32_t colour[4];
  };
  // Four vertices appended: the quad's corners transformed, its colours; the texture coordinates
  // are the caller's to fill.
  Vertex* Append(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16], int32_t alpha);

  static std::unique_ptr<QuadBatch> s_pInstance;
  static bool s_bEnabled;

  std::vector<Vertex> m_vertices;
  std::vector<uint16_t> m_indices;  // two triangles a quad, as its strip draws them
  int m_count = 0;                  // quads waiting
  bool m_textured = false;          // whether they are drawn with texturing on
  // The atlas page the quads waiting are drawn with (its name and white block), when they are.
  uint32_t m_pageName = 0;
  float m_whiteS = 0, m_whiteT = 0;
  std::weak_ptr<AtlasPage> m_lastPage;  // the page of the last quad of a picture in the atlas
  bool m_modelviewIdentity = false;
};

}  // namespace tessel7
