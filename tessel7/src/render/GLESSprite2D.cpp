// GLESSprite2D.cpp - the sprite's properties, its texture sources and how it draws its quad.
#include "tessel7/render/GLESSprite2D.h"

#include <GLES/gl.h>

#include <algorithm>
#include <iterator>

#include "AtlasPage.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/PathHelpers.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/MatrixOps.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/QuadGeometry.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureBinding.h"
#include "tessel7/render/TextureUnits.h"
#include "tessel7/scene/AssetList.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/NodeTransform.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

// Draws a coloured quad, either plain, with one texture or with a list of texture stages. Property
// handlers turn UV, size and colour into ready vertex arrays, and the drawing switches are
// mirrored into m_Draw, so Render works from plain values. Render fetches a missing picture by its
// path, then hands simple quads to QuadBatch and draws the rest directly. The texture coordinates
// also decide whether a picture may share an atlas page, so they must be up to date before a
// texture is requested.
constexpr char16_t kTexturePath[] = u"Texture Path";
constexpr char16_t kUV[] = u"UV";
constexpr char16_t kSize[] = u"Size";
constexpr char16_t kColor[] = u"Color";
constexpr char16_t kDisableRender[] = u"Disable Render";
constexpr char16_t kMultiSampling[] = u"MultiSampling";
constexpr char16_t kDepthWrite[] = u"Depth Write";
constexpr char16_t kCullFace[] = u"Cull Face";
constexpr char16_t kSourceBlendFactor[] = u"Source Blend Factor";
constexpr char16_t kDestBlendFactor[] = u"Dest Blend Factor";

// Zero can stand for disabled because none of the GL comparison constants is zero. Render tests
// for it before passing the value on.
constexpr EnumChoice kDepthFunctions[] = {{0, u"Disabled"},        {GL_NEVER, u"Never"},     {GL_LESS, u"Less"},
                                          {GL_EQUAL, u"Equal"},    {GL_LEQUAL, u"Less Equal"}, {GL_GREATER, u"Greater"},
                                          {GL_NOTEQUAL, u"Not Equal"}, {GL_GEQUAL, u"Greater Equal"},
                                          {GL_ALWAYS, u"Always"}};
constexpr EnumChoice kCullFaces[] = {
    {0, u"Disabled"}, {GL_FRONT, u"Front"}, {GL_BACK, u"Back"}, {GL_FRONT_AND_BACK, u"Font And Back"}};
constexpr EnumChoice kSourceFactors[] = {{GL_ZERO, u"Zero"},
                                         {GL_ONE, u"One"},
                                         {GL_SRC_COLOR, u"Source Color"},
                                         {GL_ONE_MINUS_SRC_COLOR, u"One Minus Source Color"},
                                         {GL_DST_COLOR, u"Destination Color"},
                                         {GL_ONE_MINUS_DST_COLOR, u"One Minus Destination Color"},
                                         {GL_SRC_ALPHA, u"Source Alpha"},
                                         {GL_ONE_MINUS_SRC_ALPHA, u"One Minus Source Alpha"},
                                         {GL_SRC_ALPHA_SATURATE, u"Source Alpha Saturate"}};
// Differs from the source table because GL accepts GL_SRC_ALPHA_SATURATE only as a source factor.
// GL_ZERO is a real factor here, so a single zero does not mean disabled.
constexpr EnumChoice kDestFactors[] = {{GL_ZERO, u"Zero"},
                                       {GL_ONE, u"One"},
                                       {GL_SRC_COLOR, u"Source Color"},
                                       {GL_ONE_MINUS_SRC_COLOR, u"One Minus Source Color"},
                                       {GL_DST_COLOR, u"Destination Color"},
                                       {GL_ONE_MINUS_DST_COLOR, u"One Minus Destination Color"},
                                       {GL_SRC_ALPHA, u"Source Alpha"},
                                       {GL_ONE_MINUS_SRC_ALPHA, u"One Minus Source Alpha"},
                                       {GL_DST_ALPHA, u"Destination Alpha"},
                                       {GL_ONE_MINUS_DST_ALPHA, u"One Minus Destination Alpha"}};

// The line loop of the outline: top-left, bottom-left, bottom-right, top-right.
constexpr GLubyte kOutlineIndices[] = {0, 1, 3, 2};

// Taking the table by reference lets the compiler supply its length. The initial value is assigned
// without firing the changed signal.
template <size_t N>
void Choose(EnumProperty& property, const EnumChoice (&table)[N], int32_t initial) {
  property.SetChoices(table, N);
  property.value = initial;
}

}  // namespace

SwigTypeInfo* GLESSprite2D::s_pvSwigType = nullptr;

GLESSprite2D::GLESSprite2D()
    : m_UV(RectF(fixed(), fixed(), fixed::FromInt(1), fixed::FromInt(1))),
      m_Size(Size{fixed::FromInt(100), fixed::FromInt(100)}),
      m_DisableRender(false),
      m_MultiSampling(false),
      m_OverDrawingOffset(ostrim::FixedFromFloat(0.09f)),
      m_OverDrawingOffsetInc(ostrim::FixedFromFloat(0.001f)) {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  Choose(m_DepthWrite, kDepthFunctions, 0);
  Choose(m_CullFace, kCullFaces, 0);
  Choose(m_SourceBlend, kSourceFactors, GL_SRC_ALPHA);
  Choose(m_DestBlend, kDestFactors, GL_ONE_MINUS_SRC_ALPHA);
  // Render reads these six settings from m_Draw alone, so a new drawing property needs its mirror
  // here as well.
  m_DisableRender.MirrorInto(&m_Draw.disabled);
  m_MultiSampling.MirrorInto(&m_Draw.outline);
  m_DepthWrite.MirrorInto(&m_Draw.depth);
  m_CullFace.MirrorInto(&m_Draw.cull);
  m_SourceBlend.MirrorInto(&m_Draw.source);
  m_DestBlend.MirrorInto(&m_Draw.destination);
  PropertyList& properties = GetPropertyList();
  properties.Add(kTexturePath, &m_TexturePath);
  properties.Add(kUV, &m_UV);
  properties.Add(kSize, &m_Size);
  properties.Add(kColor, &m_Color);
  properties.Add(kDisableRender, &m_DisableRender);
  properties.Add(kMultiSampling, &m_MultiSampling);
  properties.Add(kDepthWrite, &m_DepthWrite);
  properties.Add(kCullFace, &m_CullFace);
  properties.Add(kSourceBlendFactor, &m_SourceBlend);
  properties.Add(kDestBlendFactor, &m_DestBlend);
  // The stages put into this list belong to the sprite, and the destructor deletes them.
  RegisterAssetList(GLESTexture::GetType(), &m_Stages);
  // The handlers are connected only in OnLoad, so the arrays are filled by hand here to match the
  // default properties.
  OnUVChange(m_UV);
  OnSizeChange(m_Size);
  OnColorChange(m_Color.Get());
}

GLESSprite2D::~GLESSprite2D() {
  // Must come first, while the members that OnUnload disconnects still exist.
  UnloadBeforeDestruction();
  std::vector<GLESTexture*> stages;
  // The list is emptied before any stage is deleted, so nothing that looks at m_Stages meanwhile
  // finds a dangling pointer.
  stages.swap(m_Stages);
  for (GLESTexture* stage : stages) delete stage;
}

ostrim::SwigScriptObject GLESSprite2D::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

bool GLESSprite2D::Load(DeserializerNodePtr& node, Movie* movie) {
  m_TextureCharacter.Load(node, movie);
  // Before OnLoad connects the handler this only records the path; the picture itself is fetched
  // by the first Render that needs it.
  if (m_TextureCharacter.IsInitialized()) m_TexturePath.Set(m_TextureCharacter.Get()->Path.Get());
  return Node::Load(node, movie);
}

void GLESSprite2D::OnLoad() {
  Node::OnLoad();
  m_TexturePath.changed.ConnectMember(this, &GLESSprite2D::OnTexturePathChange);
  m_UV.changed.ConnectMember(this, &GLESSprite2D::OnUVChange);
  m_Size.changed.ConnectMember(this, &GLESSprite2D::OnSizeChange);
  m_Color.changed.ConnectMember(this, &GLESSprite2D::OnColorChange);
  // Catches up with changes made while the handlers were not connected.
  OnUVChange(m_UV);
  OnSizeChange(m_Size);
  OnColorChange(m_Color.Get());
}

void GLESSprite2D::OnUnload() {
  m_TexturePath.changed.DisconnectMember(this, &GLESSprite2D::OnTexturePathChange);
  m_UV.changed.DisconnectMember(this, &GLESSprite2D::OnUVChange);
  m_Size.changed.DisconnectMember(this, &GLESSprite2D::OnSizeChange);
  m_Color.changed.DisconnectMember(this, &GLESSprite2D::OnColorChange);
  // Drops the sprite's share of the texture. After a reload Render fetches it again from Texture
  // Path; a texture given through SetTexture is not recorded there and has to be set again.
  m_pTexture.reset();
  Node::OnUnload();
}

ResourceCache::Placement GLESSprite2D::TexturePlacement() const {
  const bool inside = std::all_of(std::begin(m_TexCoords), std::end(m_TexCoords),
                                  [](int32_t coordinate) { return coordinate >= 0 && coordinate <= 0x10000; });
  return inside ? ResourceCache::Placement::Atlas : ResourceCache::Placement::OwnTexture;
}

ResourceCache::Outcome GLESSprite2D::LoadTexture(const Bstrlib::BString& path, ResourceCache::Asking asking) {
  const ResourceCache::Outcome outcome =
      ResourceCache::Instance().FindTexture(path, m_pTexture, TexturePlacement(), asking);
  if (outcome == ResourceCache::Outcome::Failed) Debug::AssertFailure(u"loaded", u".\\src\\GLESSprite2D", __LINE__);
  return outcome;
}

void GLESSprite2D::OnTexturePathChange(const Bstrlib::BString&) {
  // An unloaded sprite fetches nothing; Render does that when it finds no texture.
  if (IsLoaded()) LoadTexture(m_TexturePath.Get());
}

void GLESSprite2D::OnUVChange(RectFProperty& uv) {
  const RectF& r = uv.Get();
  // The rectangle's width and height are used as the right and lower edges, not as extents: {0.25,
  // 0, 0.5, 1} shows the strip from 0.25 to 0.5. The pairs follow the strip order top-left,
  // bottom-left, top-right, bottom-right, in raw 16.16.
  const int32_t coordinates[8] = {r.x.raw(),     r.y.raw(),      r.x.raw(),     r.height.raw(),
                                  r.width.raw(), r.y.raw(),      r.width.raw(), r.height.raw()};
  std::copy(std::begin(coordinates), std::end(coordinates), m_TexCoords);
}

void GLESSprite2D::OnSizeChange(SizeProperty& size) { quad::SetVertices(size.Get(), m_Vertices); }

void GLESSprite2D::OnColorChange(const Color& color) { quad::SetColours(color, m_Colors); }

bool GLESSprite2D::SetTexture(Bstrlib::BString path) {
  Movie* movie = GetMovie();
  Bstrlib::BString resolved;
  // The path is taken relative to the movie; without a movie the base is empty. Texture Path
  // itself is not updated.
  CombinePath(movie != nullptr ? movie->GetPath().CStr() : u"", path.CStr(), resolved);
  if (ResourceCache::Instance().GetTexture(resolved, m_pTexture, TexturePlacement())) return true;
  Debug::Trace(u"%s:%u ResourceCache::Instance().GetTexture() failed. path = %s\n", u".\\src\\GLESSprite2D",
               static_cast<unsigned>(__LINE__), resolved.CStr());
  Debug::AssertFailure(u"bLoaded", u".\\src\\GLESSprite2D", __LINE__);
  return false;
}

bool GLESSprite2D::SetTexture(const boost::shared_ptr<TextureResource>& texture) {
  m_pTexture = texture;
  return true;
}

bool GLESSprite2D::SetTexture(Image& image) { return image.GetTexture(m_pTexture); }

bool GLESSprite2D::SetTextureRef(Bstrlib::BString name) {
  // The name is looked up in the library of the enclosing clip, so a sprite outside any clip
  // cannot use one.
  if (name.length() == 0 || GetMovieClip() == nullptr) return false;
  Library* library = GetMovieClip()->GetLibrary();
  Library::CharacterPtr character;
  if (library == nullptr || !library->GetCharacter(name, character) ||
      !character->TypeOf(GLESTextureCharacter::GetType()))
    return false;
  return SetTexture(static_cast<GLESTextureCharacter*>(character.get())->Path.Get());
}

void GLESSprite2D::GetBounds(RectF& bounds) {
  const Size& size = m_Size.Get();
  // The origin is the top-left corner and y grows upwards, so the height is negative: a 100 x 100
  // sprite gives {0, 0, 100, -100}. The orthographic camera's hit test relies on this sign.
  bounds = RectF(fixed(), fixed(), size.width, -size.height);
}

void GLESSprite2D::GetBounds(Vector3 corners[4]) { quad::GetCorners(m_Vertices, corners); }

void GLESSprite2D::GetScreenCoordinate(Point& first, Point& second) {
  const Size& size = m_Size.Get();
  ComputeBoxCoordinates(size.width.ToInt(), size.height.ToInt(), first, second);
}

void GLESSprite2D::DrawStrip() { CGLESStateMachine::Instance().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

// Softens the quad's edges with faint line loops drawn around it. It overwrites the alpha in
// colours and loads shifted world matrices, so it has to come after the quad itself.
void GLESSprite2D::DrawOutline(int32_t (&colours)[16]) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glEnableBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  cache.glDepthFunc(false, -1);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.4f);
  fixed offset = m_OverDrawingOffset.Get();
  for (int pass = 0; pass < kOutlinePasses; ++pass) {
    if (colours[3] == 0) break;
    // Each pass halves the first corner's alpha and gives it to all four: 0x10000 becomes 0x8000,
    // then 0x4000. The loop stops early once nothing visible is left.
    const int32_t alpha = colours[3] / 2;
    for (int i = 0; i < 4; ++i) colours[4 * i + 3] = alpha;
    glColorPointer(4, GL_FIXED, 0, colours);
    // Two loops per pass, shifted by the same amount towards opposite corners. By default the
    // first pass shifts by 0.09 and the next by 0.091.
    for (const fixed sign : {fixed::FromInt(1), fixed::FromInt(-1)}) {
      Matrix4 shifted = GetWorldTransform();
      MultiplyInPlace(shifted, TranslationMatrix(Vector3(offset * sign, -offset * sign, fixed())));
      quad::LoadWorldMatrix(shifted);
      cache.glDrawElements(GL_LINE_LOOP, 4, GL_UNSIGNED_BYTE, kOutlineIndices);
    }
    offset += m_OverDrawingOffsetInc.Get();
  }
  // Line smoothing is switched directly, not through the state cache, so it has to be undone here.
  glDisable(GL_LINE_SMOOTH);
}

void GLESSprite2D::PrefetchForRender() const {
  Node::PrefetchForRender();
  // The range relies on m_pTexture being declared ahead of m_Colors, with the other drawing
  // members between them.
  PrefetchRange(&m_pTexture, &m_Colors[15]);
}

void GLESSprite2D::PrefetchForUpdate() const {
  Node::PrefetchForUpdate();
  Prefetch(&m_Stages);  // whether it has stages to update
}

void GLESSprite2D::RenderStages(RenderContext* context) {
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  // Stages beyond the number of available units are left out.
  const int units = std::min(static_cast<int>(m_Stages.size()), TextureUnits::Available());
  // The active unit is switched by direct GL calls, so the cache is made to force its updates
  // until unit 0 is selected again.
  cache.ForceUpdate(true);
  for (int i = 0; i < units; ++i) m_Stages[i]->Apply(context, i);
  DrawStrip();
  for (int i = 0; i < units; ++i) {
    // A stage that was not applied has nothing to switch off.
    if (!m_Stages[i]->IsApplied()) continue;
    // Array state follows the client unit and texture state the server unit, so each is selected
    // before its own calls.
    glClientActiveTexture(GL_TEXTURE0 + i);
    cache.glEnableTextureCoordinateArray(false, i);
    glActiveTexture(GL_TEXTURE0 + i);
    cache.glEnableTexture(false, i);
    cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  // Later drawing works on unit 0 without selecting it.
  glClientActiveTexture(GL_TEXTURE0);
  glActiveTexture(GL_TEXTURE0);
  cache.ForceUpdate(false);
}

void GLESSprite2D::Render(RenderContext* context) {
  const fixed opacity = GetRenderOpacity();
  if (!GetEffectiveVisibility() || opacity == fixed() || m_Draw.disabled) return;

  // Pictures are fetched at the first draw that needs them. A sprite with neither texture nor path
  // goes on and is drawn untextured or with its stages.
  if (!m_pTexture && m_TexturePath.Get().length() != 0) {
    MovieClip* clip = GetMovieClip();
    // With animated opacity the fetch waits until the clip has reached frame 1; without a clip it
    // does not start here.
    if (GetOpacity().IsAnimated() && (clip == nullptr || clip->GetCurrentFrame() < 1)) return;
    const ResourceCache::Outcome outcome = LoadTexture(m_TexturePath.Get(), ResourceCache::Asking::ForFrame);
    // Any outcome but a texture skips this draw, and the request is repeated at the next one while
    // m_pTexture is empty. Only a real failure is traced.
    if (outcome != ResourceCache::Outcome::Texture) {
      if (outcome == ResourceCache::Outcome::Failed) {
        Debug::Trace(u"tessel7 - GLESSprite2D::Render ResourceCache::Instance().GetTexture failed path = %s\n",
                     m_TexturePath.Get().CStr());
      }
      return;
    }
  }

  // A picture in an atlas cell can't repeat: coordinates beyond it take the picture's own texture.
  if (m_pTexture && m_pTexture->GetAtlasCell() != nullptr &&
      TexturePlacement() == ResourceCache::Placement::OwnTexture) {
    // A separate pointer receives the result, so the atlas picture stays in use until the own
    // texture is there.
    boost::shared_ptr<TextureResource> own;
    if (ResourceCache::Instance().FindTexture(m_pTexture->GetAtlasCell()->key, own,
                                              ResourceCache::Placement::OwnTexture,
                                              ResourceCache::Asking::ForFrame) == ResourceCache::Outcome::Texture)
      m_pTexture = own;
  }

  const Matrix4& world = GetWorldTransform();
  QuadBatch& batch = QuadBatch::Instance();
  const bool takes = batch.Takes(world);
  // Quads with outline passes or texture stages draw on their own.
  if (!m_Draw.outline && (m_pTexture || m_Stages.empty()) && takes) {
    QuadBatch::Look look;
    look.source = m_Draw.source;
    look.destination = m_Draw.destination;
    look.depth = m_Draw.depth;
    look.cull = m_Draw.cull;
    if (m_pTexture) {
      look.cell = m_pTexture->GetAtlasCell();
      // An atlas quad is identified by its cell, so the texture name stays 0; otherwise the cell
      // is null and the name counts.
      look.texture = look.cell != nullptr ? 0 : m_pTexture->GetName();
      batch.Add(world, m_Vertices, m_Colors, opacity.raw(), m_TexCoords, look);
    } else {
      batch.AddUntextured(world, m_Vertices, m_Colors, opacity.raw(), look);
    }
    return;
  }

  // Texture stages draw within the quad; outline passes reach beyond it.
  QuadBatch::Box box{};
  const bool bounded = takes && !m_Draw.outline;
  // Only quads that stay within their own corners have bounds worth giving; the others pass null.
  if (bounded) box = QuadBatch::BoundsOf(world, m_Vertices);
  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  cache.glMatrixMode(GL_MODELVIEW);
  quad::LoadWorldMatrix(world, bounded ? &box : nullptr);
  quad::PointVerticesAt(m_Vertices);
  // The reference is kept because DrawOutline later rewrites the alpha values in this array.
  int32_t(&colours)[16] = quad::PointColoursAt(m_Colors, opacity.raw());
  cache.glEnableColorArray(true);

  const int32_t depth = m_Draw.depth;
  // Depth, culling and blending are set for each direct quad, so nothing is inherited from the one
  // before. A disabled state passes -1 in place of a GL constant.
  cache.glDepthFunc(depth != 0, depth != 0 ? depth : -1);
  const int32_t cull = m_Draw.cull;
  cache.glCullFace(cull != 0, cull != 0 ? cull : -1);
  const int32_t source = m_Draw.source;
  const int32_t destination = m_Draw.destination;
  // Blending is turned off only when both factors are zero; GL_ZERO on one side alone is an
  // ordinary blend.
  if (source == GL_ZERO && destination == GL_ZERO)
    cache.glEnableBlend(false, -1, -1);
  else
    cache.glEnableBlend(true, source, destination);

  if (m_pTexture) {
    // Multiplies the picture by the vertex colours, which carry tint and opacity. It has to be set
    // each time because RenderStages leaves GL_REPLACE behind.
    cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    cache.glEnableTexture(true, 0);
    quad::PointTexCoordsAt(m_TexCoords, m_pTexture->GetAtlasCell());
    cache.glEnableTextureCoordinateArray(true, 0);
    // If the texture cannot be bound, neither quad nor outline is drawn.
    if (!BindTextureChecked(m_pTexture->GetName())) return;
    DrawStrip();
    if (m_Draw.outline) DrawOutline(colours);
  } else if (m_Stages.empty()) {
    // An earlier textured quad leaves unit 0 enabled, which would texture this plain one too.
    cache.glEnableTexture(false, 0);
    cache.glEnableTextureCoordinateArray(false, 0);
    const bool outline = m_Draw.outline;
    // Dithering is off just for the plain quad and is turned back on afterwards, which is GL's
    // default state.
    if (!outline) glDisable(GL_DITHER);
    DrawStrip();
    if (outline)
      DrawOutline(colours);
    else
      glEnable(GL_DITHER);
  } else {
    RenderStages(context);
  }
}

}  // namespace tessel7
