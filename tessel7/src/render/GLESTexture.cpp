// GLESTexture.cpp - a texture stage's properties, its texture and what it sets on its unit.
#include "tessel7/render/GLESTexture.h"

#include <GLES/gl.h>

#include <iterator>

#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/ResourceCache.h"

namespace tessel7 {

using ostrim::fixed;

namespace {

// Entry i of kSourceRGB and kSourceAlpha names m_SourceRGB[i] and m_SourceAlpha[i], which Apply
// sends as GL source i, so the order has to agree in all three places.
constexpr char16_t kTexturePath[] = u"Texture Path";
constexpr char16_t kUV[] = u"UV";
constexpr char16_t kEnvironmentMode[] = u"Environment Mode";
constexpr char16_t kCombineRGB[] = u"Combine RGB";
constexpr const char16_t* kSourceRGB[3] = {u"Source 0 RGB", u"Source 1 RGB", u"Source 2 RGB"};
constexpr char16_t kOperand0RGB[] = u"Operand 0 RGB";
constexpr char16_t kCombineAlpha[] = u"Combine Alpha";
constexpr const char16_t* kSourceAlpha[3] = {u"Source 0 Alpha", u"Source 1 Alpha", u"Source 2 Alpha"};
constexpr char16_t kOperand0Alpha[] = u"Operand 0 Alpha";

// The stored values are the GL enums themselves, which lets Apply pass a property straight to GL
// without a mapping step.
constexpr EnumChoice kEnvironmentModes[] = {{GL_REPLACE, u"Replace"}, {GL_COMBINE, u"Combine"},
                                            {GL_MODULATE, u"Modulate"}, {GL_DECAL, u"Decal"},
                                            {GL_BLEND, u"Blend"},       {GL_ADD, u"Add"}};
constexpr EnumChoice kCombineModes[] = {{GL_REPLACE, u"Replace"}, {GL_COMBINE, u"Combine"}, {GL_MODULATE, u"Modulate"},
                                        {GL_INTERPOLATE, u"Interpolate"}, {GL_DECAL, u"Decal"}, {GL_BLEND, u"Blend"},
                                        {GL_ADD, u"Add"}};
constexpr EnumChoice kSources[] = {{GL_TEXTURE, u"Texture"}, {GL_PREVIOUS, u"Previous"},
                                   {GL_PRIMARY_COLOR, u"Color"}, {GL_CONSTANT, u"Constant"}};
constexpr EnumChoice kOperandsRGB[] = {{GL_SRC_COLOR, u"Source Color"},
                                       {GL_ONE_MINUS_SRC_COLOR, u"One Minus Source Color"}};
constexpr EnumChoice kOperandsAlpha[] = {{GL_SRC_ALPHA, u"Source Alpha"},
                                         {GL_ONE_MINUS_SRC_ALPHA, u"One Minus Source Alpha"}};

// N is deduced from the array, so the count handed to SetChoices follows the table when an entry
// is added or removed.
template <size_t N>
void Choose(EnumProperty& property, const EnumChoice (&table)[N], int32_t initial) {
  property.SetChoices(table, N);
  property.value = initial;
}

}  // namespace

// Starts null; it has to be set before CreateScriptObject can give a script object its type.
SwigTypeInfo* GLESTexture::s_pvSwigType = nullptr;

// The starting UV rectangle 0, 0, 1, 1 covers the whole texture.
GLESTexture::GLESTexture() : m_UV(RectF(fixed(), fixed(), fixed::FromInt(1), fixed::FromInt(1))) {
  SetTypeName(GetType());
  AddTypeTag(*this, GetType());
  m_UV.SetAnimatable(true);
  Choose(m_EnvironmentMode, kEnvironmentModes, GL_REPLACE);
  Choose(m_CombineRGB, kCombineModes, GL_REPLACE);
  Choose(m_CombineAlpha, kCombineModes, GL_REPLACE);
  for (int i = 0; i < 3; ++i) {
    Choose(m_SourceRGB[i], kSources, GL_TEXTURE);
    Choose(m_SourceAlpha[i], kSources, GL_TEXTURE);
  }
  Choose(m_Operand0RGB, kOperandsRGB, GL_SRC_COLOR);
  Choose(m_Operand0Alpha, kOperandsAlpha, GL_SRC_ALPHA);

  // The list is given the addresses of members, so these entries are good only as long as this
  // object lives.
  PropertyList& properties = GetPropertyList();
  properties.Add(kTexturePath, &m_TexturePath);
  properties.Add(kUV, &m_UV);
  properties.Add(kEnvironmentMode, &m_EnvironmentMode);
  properties.Add(kCombineRGB, &m_CombineRGB);
  for (int i = 0; i < 3; ++i) properties.Add(kSourceRGB[i], &m_SourceRGB[i]);
  properties.Add(kOperand0RGB, &m_Operand0RGB);
  properties.Add(kCombineAlpha, &m_CombineAlpha);
  for (int i = 0; i < 3; ++i) properties.Add(kSourceAlpha[i], &m_SourceAlpha[i]);
  properties.Add(kOperand0Alpha, &m_Operand0Alpha);
  // The change handler is not connected until OnLoad, so this direct call gives m_TexCoords its
  // first values.
  OnUVChange(m_UV);
}

// Unloading starts here because virtual calls made from a base destructor would no longer reach
// this class's overrides.
GLESTexture::~GLESTexture() {
  UnloadBeforeDestruction();
}

ostrim::SwigScriptObject GLESTexture::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

// UV changes made before the handler is connected go unheard, hence the recompute at the end. A
// path set earlier is not loaded here; Apply picks it up at the first draw.
void GLESTexture::OnLoad() {
  Asset::OnLoad();
  m_TexturePath.changed.ConnectMember(this, &GLESTexture::OnTexturePathChange);
  m_UV.changed.ConnectMember(this, &GLESTexture::OnUVChange);
  OnUVChange(m_UV);
}

// Undoes OnLoad in reverse, with the base class last. The path itself is kept.
void GLESTexture::OnUnload() {
  m_TexturePath.changed.DisconnectMember(this, &GLESTexture::OnTexturePathChange);
  m_UV.changed.DisconnectMember(this, &GLESTexture::OnUVChange);
  m_pTexture.reset();
  Asset::OnUnload();
}

// Only the Failed outcome asserts. After any other outcome m_pTexture may still be null, so Apply
// tests it again.
void GLESTexture::LoadTexture(const Bstrlib::BString& path, ResourceCache::Asking asking) {
  if (ResourceCache::Instance().FindTexture(path, m_pTexture, ResourceCache::Placement::OwnTexture, asking) ==
      ResourceCache::Outcome::Failed)
    Debug::AssertFailure(u"bLoaded", u".\\src\\GLESTexture", __LINE__);
}

// The old texture is dropped first, so an empty path leaves the stage with none.
void GLESTexture::OnTexturePathChange(const Bstrlib::BString& path) {
  m_pTexture.reset();
  if (path.length() != 0) LoadTexture(path);
}

void GLESTexture::OnUVChange(RectFProperty& uv) {
  const RectF& r = uv.Get();
  const int32_t coordinates[8] = {r.x.raw(),     r.y.raw(),      r.x.raw(),     r.height.raw(),
                                  r.width.raw(), r.y.raw(),      r.width.raw(), r.height.raw()};
  std::copy(std::begin(coordinates), std::end(coordinates), m_TexCoords);
}

// The path stays untouched: while this texture is held Apply does not load from the path, and a
// later path change or unload drops it.
bool GLESTexture::SetTexture(const boost::shared_ptr<TextureResource>& texture) {
  m_pTexture = texture;
  return true;
}

bool GLESTexture::SetTexture(Image& image) { return image.GetTexture(m_pTexture); }

void GLESTexture::Apply(RenderContext*, int unit) {
  if (!GetVisible()) return;
  // A texture made now is bound where it is made: on this unit, not on one a stage before set up.
  glActiveTexture(GL_TEXTURE0 + unit);
  // Runs at each Apply for as long as there is a path but no texture, so a load that gave nothing
  // is asked for again.
  if (!m_pTexture && m_TexturePath.Get().length() != 0)
    LoadTexture(m_TexturePath.Get(), ResourceCache::Asking::ForFrame);
  if (!m_pTexture) return;

  CGLESStateMachine& cache = CGLESStateMachine::Instance();
  // The client unit is separate from the one glActiveTexture selects, and glTexCoordPointer below
  // acts on the client one.
  glClientActiveTexture(GL_TEXTURE0 + unit);
  cache.glEnableTextureCoordinateArray(true, unit);
  // GL keeps this pointer and reads it at draw time, so the object must outlive the draw call and
  // m_TexCoords must not change before it.
  glTexCoordPointer(2, GL_FIXED, 0, m_TexCoords);
  cache.glEnableTexture(true, unit);
  cache.glBindTexture(GL_TEXTURE_2D, m_pTexture->GetName());

  // GL uses the combine settings below only when this mode is GL_COMBINE; under the default
  // GL_REPLACE they are stored without effect.
  cache.glTextureEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m_EnvironmentMode.Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_COMBINE_RGB, m_CombineRGB.Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC0_RGB, m_SourceRGB[0].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC1_RGB, m_SourceRGB[1].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC2_RGB, m_SourceRGB[2].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_OPERAND0_RGB, m_Operand0RGB.Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, m_CombineAlpha.Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC0_ALPHA, m_SourceAlpha[0].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC1_ALPHA, m_SourceAlpha[1].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_SRC2_ALPHA, m_SourceAlpha[2].Get());
  glTexEnvx(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, m_Operand0Alpha.Get());
}

}  // namespace tessel7
