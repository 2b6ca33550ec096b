// GLESTexture.h - one texture unit of a multi-textured sprite (scene type "GLESTexture"). It draws
// nothing itself: a sprite without a texture of its own applies its GLESTexture children, child i
// to texture unit i, when it draws. A stage names its texture file, its texture coordinates ("UV":
// left, top, right, bottom; the one keyframe-animatable property) and the unit's fixed-function
// texture environment, including the GL ES 1.1 combiner, through named choices whose values are
// the GL constants. The texture is loaded on demand through the texture cache, or handed over by a
// script; it is released when the path changes and when the stage unloads.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/Asset.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/RectFProperty.h"

namespace tessel7 {

class Image;
class RenderContext;

class TESSEL7_API GLESTexture : public Asset {
 public:
  GLESTexture();
  ~GLESTexture() override;
  GLESTexture(const GLESTexture&) = delete;
  GLESTexture& operator=(const GLESTexture&) = delete;

  static const char16_t* GetType() { return u"GLESTexture"; }

  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  // Binds the stage's texture to the unit with its coordinates and environment; nothing when the
  // stage is not visible or has no texture. Called by the parent sprite while it draws.
  void Apply(RenderContext* context, int unit);
  // Whether Apply bound the texture (a visible stage with a texture): the sprite then switches
  // the unit off after drawing.
  bool IsApplied() const { return GetVisible() && m_pTexture; }

  // Another holder of the texture; always true.
  bool SetTexture(const boost::shared_ptr<TextureResource>& texture);
  // The image's texture (made on the UI thread only); the image's answer.
  bool SetTexture(Image& image);
  const boost::shared_ptr<TextureResource>& GetTexture() const { return m_pTexture; }

  FilepathProperty& GetTexturePath() { return m_TexturePath; }
  RectFProperty& GetUV() { return m_UV; }
  EnumProperty& GetEnvironmentMode() { return m_EnvironmentMode; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  void OnTexturePathChange(const Bstrlib::BString& path);
  void OnUVChange(RectFProperty& uv);
  // Asks the texture cache; a new failure is traced, a remembered one is not.
  void LoadTexture(const Bstrlib::BString& path, ResourceCache::Asking asking = ResourceCache::Asking::Now);

  FilepathProperty m_TexturePath;
  RectFProperty m_UV;
  EnumProperty m_EnvironmentMode;
  EnumProperty m_CombineRGB;
  EnumProperty m_SourceRGB[3];
  EnumProperty m_Operand0RGB;
  EnumProperty m_CombineAlpha;
  EnumProperty m_SourceAlpha[3];
  EnumProperty m_Operand0Alpha;
  boost::shared_ptr<TextureResource> m_pTexture;
  int32_t m_TexCoords[8] = {};
};

}  // namespace tessel7
