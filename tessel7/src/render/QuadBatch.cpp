// QuadBatch.cpp - the runs of the frame's quads, the run each quad goes into, and their draws.
#include "tessel7/render/QuadBatch.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "AtlasPage.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/TextureBinding.h"

namespace tessel7 {

namespace {

// Gathers quads into runs that share one GL state, so that a run takes a single draw call. The Add
// methods transform a quad on the CPU, Place or PlaceUntextured works out its State, Find looks
// for a waiting run it may join, and Open starts one otherwise. DrawRuns draws from the oldest run
// on, which keeps overlapping quads in order. The depth and cull settings are tracked in
// m_treeDepth and m_treeCull as if the quads had been drawn at once; BeforeOwnDrawing and EndPass
// give them back to GL.
constexpr float kFromFixed = 1.0f / 65536.0f;
// GL's own conversion of an 8-bit colour channel.
constexpr float kFromByte = 1.0f / 255.0f;
constexpr int32_t kOne = 0x10000;
// A run of more quads than this is taken as overlapping whatever its bounds overlap: only the boxes of
// its first quads up to this many are kept and read.
constexpr size_t kBoxesRead = 64;

float Float(ostrim::fixed value) { return static_cast<float>(value.raw()) * kFromFixed; }

// Whether two boxes share more than an edge.
bool Intersect(const QuadBatch::Box& a, const QuadBatch::Box& b) {
  // The comparisons are strict, so neighbours such as 0..10 and 10..20 do not intersect and may be
  // drawn in either order.
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Whether the blend gives the source itself where the source's alpha is 1.
bool LeavesOpaqueSource(int32_t source, int32_t destination) {
  // With alpha 1 the source factor is 1 and the destination factor 0, so the sum is 1 * source + 0
  // * destination.
  return (source == GL_ONE || source == GL_SRC_ALPHA) &&
         (destination == GL_ZERO || destination == GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

std::unique_ptr<QuadBatch> QuadBatch::s_pInstance;
bool QuadBatch::s_bEnabled = true;

// Draws what waits before the switch, so that no quad gathered under the old setting is left over.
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

// Does not create the instance: without one there is nothing to draw.
void QuadBatch::FlushPending() {
  if (s_pInstance && s_pInstance->m_waiting != 0) s_pInstance->DrawRuns(s_pInstance->m_waiting);
}

// For a caller about to draw by itself within `bounds`, null meaning anywhere. The search runs
// from the newest run back and stops at the first that overlaps; that run and all before it are
// drawn. With 4 runs waiting of which run 1 is the last to overlap, count is 2, and runs 2 and 3
// go on waiting.
void QuadBatch::BeforeOwnDrawing(const Box* bounds) {
  QuadBatch& batch = Instance();
  int count = 0;
  for (int i = batch.m_waiting - 1; i >= 0 && count == 0; --i)
    if (bounds == nullptr || batch.Overlaps(batch.m_runs[i], *bounds)) count = i + 1;
  batch.DrawRuns(count);
  batch.RestoreTreeState();
  // The caller may load a matrix of its own, so the next DrawRuns has to load the identity again.
  batch.m_modelviewIdentity = false;
}

void QuadBatch::ForgetGL() {
  if (!s_pInstance) return;
  // Must come before the flags are cleared, since DrawRuns and ApplyScissor set them again.
  FlushPending();
  s_pInstance->m_modelviewIdentity = false;
  s_pInstance->m_treeHeld = false;
  s_pInstance->m_glScissorKnown = false;
}

void QuadBatch::BeginPass() {
  ForgetGL();
  QuadBatch& batch = Instance();
  // Until SetProjection is called, Overlaps answers true for every run, so a quad can't pass one
  // that it does not join.
  batch.m_square = false;
  batch.m_scissor = Scissor{};
}

void QuadBatch::EndPass() {
  if (!s_pInstance) return;
  FlushPending();
  s_pInstance->RestoreTreeState();
}

// Square means that clip x depends on x alone, clip y on y alone, and w is constant. Then boxes
// that are apart before projection are apart on the screen too, which Overlaps relies on. Elements
// 3 and 7 are free, as an offset moves all boxes alike.
void QuadBatch::SetProjection(const Matrix4& projection) {
  const ostrim::fixed* p = projection.m;
  const ostrim::fixed zero;
  Instance().m_square = p[1] == zero && p[2] == zero && p[4] == zero && p[6] == zero && p[12] == zero &&
                        p[13] == zero && p[14] == zero && p[0] != zero && p[5] != zero && p[15] != zero;
}

// Only recorded here: StateOf copies it into the state of later quads, while waiting runs keep the
// one they were opened with.
void QuadBatch::SetScissor(const Scissor& scissor) { Instance().m_scissor = scissor; }

// The box is in the space after the world matrix and before the projection, the same as the runs'
// boxes, so it can be handed to BeforeOwnDrawing.
QuadBatch::Box QuadBatch::BoundsOf(const Matrix4& world, const int32_t (&vertices)[12]) {
  Vertex quad[4];
  Transform(world, vertices, quad);
  return BoxOf(quad);
}

QuadBatch::QuadBatch() : m_runs(kMaxRuns) {}

// Runs still waiting are dropped undrawn, but the pins that Open took on their pages are given
// back.
QuadBatch::~QuadBatch() {
  for (int i = 0; i < m_waiting; ++i)
    if (m_runs[i].page) m_runs[i].page->Unpin();
}

// The bottom row must be exactly 0 0 0 1, because Transform leaves it out and computes no w.
bool QuadBatch::Takes(const Matrix4& world) const {
  const ostrim::fixed* m = world.m;
  return s_bEnabled && CGLESStateMachine::Instance().IsRendering() && m[12].raw() == 0 && m[13].raw() == 0 &&
         m[14].raw() == 0 && m[15].raw() == kOne;
}

void QuadBatch::Transform(const Matrix4& world, const int32_t (&vertices)[12], Vertex (&quad)[4]) {
  // Each corner as GL would transform it by the world matrix: x' = m0 x + m1 y + m2 z + m3.
  float m[12];
  for (int i = 0; i < 12; ++i) m[i] = Float(world.m[i]);
  for (int corner = 0; corner < 4; ++corner) {
    const float x = static_cast<float>(vertices[3 * corner]) * kFromFixed;
    const float y = static_cast<float>(vertices[3 * corner + 1]) * kFromFixed;
    const float z = static_cast<float>(vertices[3 * corner + 2]) * kFromFixed;
    Vertex& v = quad[corner];
    v.x = m[0] * x + m[1] * y + m[2] * z + m[3];
    v.y = m[4] * x + m[5] * y + m[6] * z + m[7];
    v.z = m[8] * x + m[9] * y + m[10] * z + m[11];
  }
}

QuadBatch::Box QuadBatch::BoxOf(const Vertex (&quad)[4]) {
  Box box{quad[0].x, quad[0].y, quad[0].x, quad[0].y};
  for (int corner = 1; corner < 4; ++corner) {
    box.left = std::min(box.left, quad[corner].x);
    box.right = std::max(box.right, quad[corner].x);
    box.bottom = std::min(box.bottom, quad[corner].y);
    box.top = std::max(box.top, quad[corner].y);
  }
  return box;
}

// Fills in the colours and tells whether all four corners have alpha 255.
bool QuadBatch::SetColours(Vertex (&quad)[4], const uint8_t (&colours)[16]) {
  bool opaque = true;
  for (int corner = 0; corner < 4; ++corner) {
    for (int channel = 0; channel < 4; ++channel)
      quad[corner].colour[channel] = static_cast<float>(colours[4 * corner + channel]) * kFromByte;
    opaque = opaque && colours[4 * corner + 3] == 255;
  }
  return opaque;
}

// Blending is left off for the pair GL_ZERO, GL_ZERO and where an opaque quad would replace the
// pixel anyway, so quads with different blends can share a run. A negative source then stands for
// no blending.
QuadBatch::State QuadBatch::StateOf(const Look& look, bool opaque) const {
  State state;
  state.texture = look.texture;
  if (!(look.source == GL_ZERO && look.destination == GL_ZERO) &&
      !(opaque && LeavesOpaqueSource(look.source, look.destination))) {
    state.source = look.source;
    state.destination = look.destination;
  }
  if (look.depth != kDepthAsBefore)
    state.depth = look.depth;
  else
    state.depth = m_treeHeld ? m_treeDepth : CGLESStateMachine::Instance().DepthFunction();
  if (look.cull != kCullAsBefore)
    state.cull = look.cull;
  else
    state.cull = m_treeHeld ? m_treeCull : CGLESStateMachine::Instance().CulledFaces();
  state.scissor = m_scissor;
  return state;
}

// With alpha 0 the source adds nothing and the destination keeps its factor of 1. Depth has to be
// off, since an invisible quad could still write depth.
bool QuadBatch::LeavesEveryPixel(const State& state, const Vertex (&quad)[4]) {
  if (state.source != GL_SRC_ALPHA || (state.destination != GL_ONE_MINUS_SRC_ALPHA && state.destination != GL_ONE) ||
      state.depth != 0)
    return false;
  return std::all_of(std::begin(quad), std::end(quad), [](const Vertex& v) { return v.colour[3] == 0.0f; });
}

// Without usable boxes the answer is a cautious true. The run's overall bounds are tried first,
// then its single boxes, which are complete up to 64 quads; from the 65th on, touching the bounds
// is enough.
bool QuadBatch::Overlaps(const Run& run, const Box& box) const {
  if (!run.boxed || !m_square) return true;
  if (!Intersect(run.bounds, box)) return false;
  if (run.vertices.size() / 4 > kBoxesRead) return true;
  return std::any_of(run.boxes.begin(), run.boxes.end(), [&box](const Box& b) { return Intersect(b, box); });
}

// Walks from the newest run back and stops at the first one that the quad overlaps, since joining
// an older run would draw the quad beneath it. Null means that the caller must open a new run.
QuadBatch::Run* QuadBatch::Find(const State& state, const Box& box, bool withoutPicture) {
  for (int i = m_waiting - 1; i >= 0; --i) {
    Run& run = m_runs[i];
    State asked = state;
    // Takes over the run's texture for the comparison, so a quad without a picture fits a page's
    // run by its white block. Blend, depth, cull and scissor must still match. A run with a
    // texture of its own has no known white spot and is passed over.
    if (withoutPicture && (run.page || run.state.texture == 0)) asked.texture = run.state.texture;
    if (run.state == asked) {
      if (run.vertices.size() < static_cast<size_t>(kMaxQuads) * 4) return &run;
      DrawRuns(i + 1);  // a full run is drawn with those before it
      return nullptr;
    }
    if (Overlaps(run, box)) return nullptr;
  }
  return nullptr;
}

// The reference holds until the next DrawRuns, which moves the runs about.
QuadBatch::Run& QuadBatch::Open(const State& state, std::shared_ptr<AtlasPage> page) {
  // With all slots taken, the oldest run is drawn to free one.
  if (m_waiting == kMaxRuns) DrawRuns(1);
  Run& run = m_runs[m_waiting];
  run.state = state;
  // The first run needs no boxes: nothing waits before it, so a search gains nothing by passing
  // it.
  run.boxed = m_waiting != 0;
  run.bounds = Box{0, 0, 0, 0};
  if (page) {
    // Pinned while the run waits; DrawRuns unpins it once drawn.
    page->Pin();
    run.whiteS = page->WhiteS();
    run.whiteT = page->WhiteT();
  }
  run.page = std::move(page);
  ++m_waiting;
  return run;
}

void QuadBatch::Append(Run& run, const Vertex (&quad)[4], const Box& box) {
  if (run.boxed) {
    if (run.vertices.empty()) {
      // The first box replaces the zero bounds, which would otherwise stretch the run to the
      // origin.
      run.bounds = box;
    } else {
      run.bounds.left = std::min(run.bounds.left, box.left);
      run.bounds.right = std::max(run.bounds.right, box.right);
      run.bounds.bottom = std::min(run.bounds.bottom, box.bottom);
      run.bounds.top = std::max(run.bounds.top, box.top);
    }
    if (run.boxes.size() < kBoxesRead) run.boxes.push_back(box);
  }
  run.vertices.insert(run.vertices.end(), quad, quad + 4);
  Follow(run.state);
}

// Notes the state this quad would have left in GL, for later quads and for RestoreTreeState.
void QuadBatch::Follow(const State& state) {
  m_treeDepth = state.depth;
  m_treeCull = state.cull;
  m_treeHeld = true;
}

void QuadBatch::Place(Vertex (&quad)[4], const int32_t (&texCoords)[8], const Look& look, bool opaque) {
  const AtlasCell* cell = look.cell;
  Look drawn = look;
  if (cell != nullptr) {
    drawn.texture = cell->page->Name();
    // A page in GL_RGB holds no alpha, so the quad's own alpha decides.
    opaque = opaque && cell->page->Format() == GL_RGB;
    m_lastPage = cell->page;
  } else {
    opaque = false;  // a texture of its own may hold alpha
  }
  const State state = StateOf(drawn, opaque);
  if (LeavesEveryPixel(state, quad)) {
    // The skipped quad's depth and cull settings still count for those after it.
    Follow(state);
    return;
  }
  const Box box = BoxOf(quad);
  Run* run = Find(state, box, false);
  if (run == nullptr) run = &Open(state, cell != nullptr ? cell->page : nullptr);
  for (int corner = 0; corner < 4; ++corner) {
    const int32_t s = texCoords[2 * corner], t = texCoords[2 * corner + 1];
    quad[corner].s = cell != nullptr ? cell->S(s) : static_cast<float>(s) * kFromFixed;
    quad[corner].t = cell != nullptr ? cell->T(t) : static_cast<float>(t) * kFromFixed;
  }
  Append(*run, quad, box);
}

// Colours and alpha are 16.16; the fourth value of each corner's colour is passed over in favour
// of `alpha`.
void QuadBatch::Add(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16], int32_t alpha,
                    const int32_t (&texCoords)[8], const Look& look) {
  Vertex quad[4];
  Transform(world, vertices, quad);
  for (Vertex& v : quad) v.colour[3] = static_cast<float>(alpha) * kFromFixed;
  for (int corner = 0; corner < 4; ++corner)
    for (int channel = 0; channel < 3; ++channel)
      quad[corner].colour[channel] = static_cast<float>(colours[4 * corner + channel]) * kFromFixed;
  Place(quad, texCoords, look, alpha == kOne);
}

void QuadBatch::Add(const Matrix4& world, const int32_t (&vertices)[12], const uint8_t (&colours)[16],
                    const int32_t (&texCoords)[8], const Look& look) {
  Vertex quad[4];
  Transform(world, vertices, quad);
  // SetColours writes into quad while the arguments are evaluated, so Place already sees the
  // colours.
  Place(quad, texCoords, look, SetColours(quad, colours));
}

void QuadBatch::AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const int32_t (&colours)[16],
                              int32_t alpha, const Look& look) {
  Vertex quad[4];
  Transform(world, vertices, quad);
  for (int corner = 0; corner < 4; ++corner) {
    for (int channel = 0; channel < 3; ++channel)
      quad[corner].colour[channel] = static_cast<float>(colours[4 * corner + channel]) * kFromFixed;
    quad[corner].colour[3] = static_cast<float>(alpha) * kFromFixed;
  }
  PlaceUntextured(quad, look, alpha == kOne);
}

void QuadBatch::AddUntextured(const Matrix4& world, const int32_t (&vertices)[12], const uint8_t (&colours)[16],
                              const Look& look) {
  Vertex quad[4];
  Transform(world, vertices, quad);
  PlaceUntextured(quad, look, SetColours(quad, colours));
}

void QuadBatch::PlaceUntextured(Vertex (&quad)[4], const Look& look, bool opaque) {
  Look untextured = look;
  untextured.texture = 0;
  untextured.cell = nullptr;
  const State state = StateOf(untextured, opaque);
  if (LeavesEveryPixel(state, quad)) {
    Follow(state);
    return;
  }
  const Box box = BoxOf(quad);
  // An opaque quad draws untextured; a translucent one joins a run it can reach, a page's by its
  // white block, else starts one with the white block of the page drawn with last.
  const bool unblended = state.source < 0;
  Run* run = Find(state, box, !unblended);
  if (run == nullptr) {
    // Null when the page is gone or none was used yet; the run then has no texture and later
    // textured quads can't join it.
    std::shared_ptr<AtlasPage> page = unblended ? nullptr : m_lastPage.lock();
    State drawn = state;
    drawn.texture = page ? page->Name() : 0;
    run = &Open(drawn, std::move(page));
  }
  for (Vertex& v : quad) {
    v.s = run->page ? run->whiteS : 0;
    v.t = run->page ? run->whiteT : 0;
  }
  Append(*run, quad, box);
}

void QuadBatch::DrawRuns(int count) {
  if (count <= 0) return;
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  // What the tree's drawing left is kept, to be given back to what draws on its own.
  if (!m_treeHeld) {
    // Needed when BeforeOwnDrawing left runs waiting: it gave the state back, and DrawRun is about
    // to change it again.
    m_treeDepth = cache.DepthFunction();
    m_treeCull = cache.CulledFaces();
    m_treeHeld = true;
  }
  // The vertices already went through their world matrices, so GL must not transform them a second
  // time.
  if (!m_modelviewIdentity) {
    cache.glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_modelviewIdentity = true;
  }
  cache.glEnableColorArray(true);
  for (int i = 0; i < count; ++i) {
    Run& run = m_runs[i];
    DrawRun(run);
    run.vertices.clear();
    run.boxes.clear();
    if (run.page) {
      run.page->Unpin();
      run.page.reset();
    }
  }
  // Moves the waiting runs to the front and the emptied ones behind them, where Open reuses them.
  // With 5 waiting and count 2, runs 2, 3 and 4 become 0, 1 and 2.
  std::rotate(m_runs.begin(), m_runs.begin() + count, m_runs.begin() + m_waiting);
  m_waiting -= count;
}

void QuadBatch::DrawRun(const Run& run) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  const State& s = run.state;
  // A negative depth or cull is unknown and left as it is, 0 turns the test off, and other values
  // are the GL constant to set.
  if (s.depth >= 0) cache.glDepthFunc(s.depth != 0, s.depth != 0 ? s.depth : -1);
  if (s.cull >= 0) cache.glCullFace(s.cull != 0, s.cull != 0 ? s.cull : -1);
  if (s.source < 0)
    cache.glEnableBlend(false, -1, -1);
  else
    cache.glEnableBlend(true, s.source, s.destination);
  ApplyScissor(s.scissor);
  if (s.texture != 0) {
    cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    cache.glEnableTexture(true, 0);
    if (!BindTextureChecked(s.texture)) return;  // a run whose texture can't be bound is not drawn
    cache.glEnableTextureCoordinateArray(true, 0);
  } else {
    cache.glEnableTexture(false, 0);
  }
  const size_t quads = run.vertices.size() / 4;
  // The indices are the same for any run, so they are kept and only added to. A first run of 10
  // quads makes room for 20, which is 120 indices.
  if (m_indices.size() < quads * 6) {
    // Indices for twice as many quads as the longest run so far, up to the most a run holds.
    const size_t room = std::min(static_cast<size_t>(kMaxQuads), std::max(quads, m_indices.size() / 6) * 2);
    for (size_t quad = m_indices.size() / 6; quad < room; ++quad) {
      // The 16-bit indices limit kMaxQuads to 16384 quads, whose last vertex is number 65535.
      const auto first = static_cast<uint16_t>(4 * quad);
      for (int corner : {0, 1, 2, 2, 1, 3}) m_indices.push_back(static_cast<uint16_t>(first + corner));
    }
  }
  const Vertex* v = run.vertices.data();
  constexpr GLsizei kStride = sizeof(Vertex);
  // GL gets pointers into the run's own vertices, so these must stay in place until glDrawElements
  // returns; DrawRuns clears them after that.
  glVertexPointer(3, GL_FLOAT, kStride, &v->x);
  glColorPointer(4, GL_FLOAT, kStride, v->colour);
  glTexCoordPointer(2, GL_FLOAT, kStride, &v->s);
  // Quads without a texture are drawn without dithering, as each of them would be.
  if (s.texture == 0) glDisable(GL_DITHER);
  cache.glDrawElements(GL_TRIANGLES, static_cast<int>(quads * 6), GL_UNSIGNED_SHORT, m_indices.data());
  if (s.texture == 0) glEnable(GL_DITHER);
}

// Puts back the depth and cull settings the gathered quads would have left, and the current
// scissor in place of the last drawn run's. With m_treeHeld cleared, StateOf asks the cache again.
void QuadBatch::RestoreTreeState() {
  if (m_treeHeld) {
    CGLESStateMachine& cache = CGLESStateMachine::Instance();
    if (m_treeDepth >= 0) cache.glDepthFunc(m_treeDepth != 0, m_treeDepth != 0 ? m_treeDepth : -1);
    if (m_treeCull >= 0) cache.glCullFace(m_treeCull != 0, m_treeCull != 0 ? m_treeCull : -1);
    m_treeHeld = false;
  }
  ApplyScissor(m_scissor);
}

void QuadBatch::ApplyScissor(const Scissor& scissor) {
  // Spares GL a repeated setting; ForgetGL clears the flag when GL's scissor may have changed
  // elsewhere.
  if (m_glScissorKnown && m_glScissor == scissor) return;
  if (scissor.on) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  m_glScissor = scissor;
  m_glScissorKnown = true;
}

}  // namespace tessel7
