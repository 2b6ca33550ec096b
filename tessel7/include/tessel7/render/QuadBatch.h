// QuadBatch.h - the frame's quads on their way to GL, gathered so that quads drawn with the same GL
// state go to GL together, in as few draws as the tree's order allows.
// While the scene tree is drawn (the state cache's rendering pass), sprites, window sprites, texts
// (each pass, and the highlights) and the lists' indicator bars add their quads here instead of
// drawing each with a draw call of its own. Each quad comes with how it is drawn (its texture, blending, depth test and face culling;
// the scissor of the masks around it is the batch's own), is transformed on the CPU by the node's
// world matrix (which the quad's own drawing would have loaded into GL), and its texture
// coordinates are mapped into its atlas cell when its picture lies in one.
// Quads wait in runs, each of one state and each one vertex array, drawn one after the other, each
// in one draw. A quad joins the latest run of its state unless a run after that one holds a quad it
// overlaps; else it starts a run at the end. So where two quads share a pixel they are drawn in the
// tree's order, and a quad goes before another only where they share none. Overlap is judged on the
// quads' boxes in the scene's plane while the camera's projection maps that plane onto the screen
// square to its axes (x from x, y from y); under any other projection a quad joins only the last
// run. Runs are drawn when the projection changes, when something draws on its own over them
// (BeforeOwnDrawing), when one is full, when there are too many, and when the rendering pass ends.
// A quad that is opaque (its colours, its opacity and its picture without alpha) under a blend that
// then gives the source itself is drawn with blending off; an opaque quad without a picture is drawn
// untextured. A translucent quad without a picture draws with the white block of an atlas page,
// from the run it can join, else of the page drawn with last, so that a bar between two icons joins
// their draw; white modulated by its colour is its colour. A quad that changes no pixel (each of its
// alphas 0, blended by its alpha, without the depth test) is not drawn: the transparent track of a
// list's indicator bar costs no run.
// Batching can be switched off (tests compare both ways): every quad is then drawn on its own, each
// picture from its own texture, as the engine drew before it batched. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Matrix4.h"

namespace tessel7 {

class AtlasPage;
struct AtlasCell;

class TESSEL7_API QuadBatch {
 public:
  // The most quads one run takes (16-bit vertex indices), and the most runs waiting at once.
  static constexpr int kMaxQuads = 16384;
  static constexpr int kMaxRuns = 16;
  // A face culling, and a depth test, that are left as the drawing before the quad left them.
  static constexpr int32_t kCullAsBefore = -2;
  static constexpr int32_t kDepthAsBefore = -2;

  // A box in the scene's plane: x from left to right, y from bottom to top.
  struct Box {
    float left, bottom, right, top;
  };
  // The scissor of the masks in force: off, or a rectangle of window pixels.
  struct Scissor {
    bool on = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Scissor& o) const {
      return on == o.on && (!on || (x == o.x && y == o.y && width == o.width && height == o.height));
    }
  };
  // How a quad is drawn, as the state cache takes it: its texture (0: none) or the cell of its
  // picture, the blend factors (both GL_ZERO: blending off), the depth test's function (0: off, or
  // kDepthAsBefore) and the culled faces (0: off, or kCullAsBefore).
  struct Look {
    uint32_t texture = 0;
    const AtlasCell* cell = nullptr;
    int32_t source = 0, destination = 0;
    int32_t depth = 0;
    int32_t cull = 0;
  };

  // Whether quads are batched and small pictures and texts share atlas pages (on unless switched
  // off).
  static void SetEnabled(bool enabled);
  static bool IsEnabled();

  // The batch, made on first use; Destroy deletes it (quads waiting are dropped).
  static QuadBatch& Instance();
  static void Destroy();
  // Draws every quad waiting, if there are any.
  static void FlushPending();
  // Something is about to draw on its own, within `bounds` (a box in the scene's plane; null:
  // anywhere): the runs holding quads it overlaps are drawn first (with those before them), the
  // depth test, face culling and scissor are what the tree's drawing left, and the next draw of
  // the batch loads the identity model-view matrix again. It then sets its GL state through the
  // state cache and draws; runs still waiting are drawn after it, over none of its pixels. Whatever
  // draws on its own while the tree is drawn calls this first (quad::LoadWorldMatrix does), before
  // it sets any state: the state cache does not draw the quads waiting when the state changes.
  static void BeforeOwnDrawing(const Box* bounds = nullptr);
  // The state cache is forgotten: every quad waiting is drawn, and GL's model-view matrix, scissor and
  // depth test and face culling are not known.
  static void ForgetGL();
  // A rendering pass begins: GL is forgotten, no mask's scissor is in force, no projection is known.
  static void BeginPass();
  // The rendering pass ends: every quad waiting is drawn, and GL is left with the depth test, face
  // culling and scissor the tree's drawing left.
  static void EndPass();
  // The camera's projection, once the quads drawn with the one before are drawn.
  static void SetProjection(const Matrix4& projection);
  // The masks' scissor for what is drawn from now on.
  static void SetScissor(const Scissor& scissor);
  // The box in the scene's plane of the quad of the four vertices (as Add takes them) under the world
  // matrix.
  static Box BoundsOf(const Matrix4& world, const int32_t (&vertices)[12]);

  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  // Whether a quad under this world matrix is taken now: batching on, the scene tree being drawn,
  // and the matrix affine (its last row 0, 0, 0, 1).
  bool Takes(const Matrix4& world) const;
  // A quad of four vertices (top-left, bottom-left, top-right, bottom-right; 16.16 x, y, z each),
  // its colours (16.16 RGBA each; every alpha replaced by `alpha`) and its texture coordinates
  // (16.16 s, t each, mapped into look.cell when it is given).
  void Add(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16], int32_t alpha,
           const int32_t (&texCoords)[8], const Look& look);
  // The same, its colours 8-bit RGBA each.
  void Add(const Matrix4& world, const int32_t (&vertices)[12], const uint8_t (&colours)[16],
           const int32_t (&texCoords)[8], const Look& look);
  // A quad without a picture (look.texture and look.cell unused).
  void AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16],
                     int32_t alpha, const Look& look);
  // The same, its colours 8-bit RGBA each, alphas included.
  void AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const uint8_t (&colours)[16],
                     const Look& look);

 private:
  QuadBatch();

  struct Vertex {
    float x, y, z;
    float s, t;
    float colour[4];
  };
  // A run's state: its texture (0: none), blend factors (-1: blending off), depth function and
  // culled faces (each 0: off; -1: as GL has it) and scissor.
  struct State {
    uint32_t texture = 0;
    int32_t source = -1, destination = -1;
    int32_t depth = 0;
    int32_t cull = 0;
    Scissor scissor;
    bool operator==(const State& o) const {
      return texture == o.texture && source == o.source && destination == o.destination && depth == o.depth &&
             cull == o.cull && scissor == o.scissor;
    }
  };
  struct Run {
    State state;
    std::shared_ptr<AtlasPage> page;  // held (and pinned) while the run waits, when it draws from one
    float whiteS = 0, whiteT = 0;     // its white block, in the page as it was when the run began
    std::vector<Vertex> vertices;     // four a quad
    bool boxed = false;               // whether its quads' boxes are kept (all runs but the first)
    Box bounds{};
    std::vector<Box> boxes;           // of its first quads, as many as Overlaps reads
  };

  // The quad's four corners transformed (colours and texture coordinates are the caller's to fill).
  static void Transform(const Matrix4& world, const int32_t (&vertices)[12], Vertex (&quad)[4]);
  static Box BoxOf(const Vertex (&quad)[4]);
  // The 8-bit colours into the quad's vertices; whether every alpha is 255.
  static bool SetColours(Vertex (&quad)[4], const uint8_t (&colours)[16]);
  // The state a quad of the look is drawn with; `opaque`: its colours and texels have no alpha.
  State StateOf(const Look& look, bool opaque) const;
  // Whether the quad, drawn with the state, changes no pixel and no depth: each of its alphas 0,
  // blended by its alpha onto what is there, without the depth test (which would write depths).
  static bool LeavesEveryPixel(const State& state, const Vertex (&quad)[4]);
  // The drawing the tree's state follows is now one of the state.
  void Follow(const State& state);
  // The latest waiting run a quad of the state and box can join, or null. `withoutPicture`: the quad
  // takes any page's run (by its white block) or an untextured run of the state.
  Run* Find(const State& state, const Box& box, bool withoutPicture);
  // A new run at the end (the first run waiting drawn when there are kMaxRuns).
  Run& Open(const State& state, std::shared_ptr<AtlasPage> page);
  // Whether a quad of the box can't go before the run's quads.
  bool Overlaps(const Run& run, const Box& box) const;
  // The quad into the run; it is now the drawing the tree's state follows.
  void Append(Run& run, const Vertex (&quad)[4], const Box& box);
  // A quad whose colours are filled, of a picture or not, into its run.
  void Place(Vertex (&quad)[4], const int32_t (&texCoords)[8], const Look& look, bool opaque);
  // The same for a quad without a picture.
  void PlaceUntextured(Vertex (&quad)[4], const Look& look, bool opaque);
  // Draws the first `count` runs, each as one draw.
  void DrawRuns(int count);
  void DrawRun(const Run& run);
  // The depth test, face culling and scissor the tree's drawing left, into GL.
  void RestoreTreeState();
  void ApplyScissor(const Scissor& scissor);

  static std::unique_ptr<QuadBatch> s_pInstance;
  static bool s_bEnabled;

  std::vector<Run> m_runs;  // the first m_waiting wait, in the order they are drawn
  int m_waiting = 0;
  std::vector<uint16_t> m_indices;  // two triangles a quad, as its strip draws them, for the longest run yet
  bool m_square = false;            // the projection maps the scene's plane square to the screen
  bool m_modelviewIdentity = false;
  // The depth test and face culling the tree's drawing left (as the state cache folds them), while
  // GL may differ (held).
  bool m_treeHeld = false;
  int32_t m_treeDepth = -1;
  int32_t m_treeCull = -1;
  Scissor m_scissor;  // the masks' scissor
  bool m_glScissorKnown = false;
  Scissor m_glScissor;
  std::weak_ptr<AtlasPage> m_lastPage;  // the page of the last quad of a picture or text in the atlas
};

}  // namespace tessel7
