// GLESSprite2D.h - the engine's textured rectangle (scene type "GLESSprite2D"): one quad of "Size"
// reaching right and down from the node's origin, tinted by the red, green and blue of "Color" and
// faded by the node's opacity, with a texture from "Texture Path", from a library character, or set
// by a script, or else with the texture stages of its GLESTexture children. Depth test, face
// culling and blending come from properties that hold the GL constants (both blend factors "Zero"
// switch blending off). "MultiSampling" softens the outline with two smoothed line loops drawn at
// growing offsets, each at half the alpha of the one before; the offsets are property objects
// outside the property list, which scripts read and write.
//
// The texture is loaded lazily, at the first Render that needs it, through the texture cache (the
// path as it stands); a texture that can't be loaded, or waits for a later frame's decode budget,
// draws nothing for that frame and is asked for again at the next (the cache reads the file again
// only once it has changed, and the failure is traced once). Unloading the node releases the
// texture. Stages beyond the texture units GL offers are not applied. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/BoolProperty.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ColorProperty.h"
#include "tessel7/scene/EnumProperty.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/GLESTextureCharacter.h"
#include "tessel7/scene/MirroredProperty.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/RectFProperty.h"
#include "tessel7/scene/SizeProperty.h"

namespace tessel7 {

class GLESTexture;
class Image;

class TESSEL7_API GLESSprite2D : public Node {
 public:
  GLESSprite2D();
  ~GLESSprite2D() override;
  GLESSprite2D(const GLESSprite2D&) = delete;
  GLESSprite2D& operator=(const GLESSprite2D&) = delete;

  static const char16_t* GetType() { return u"GLESSprite2D"; }

  void OnLoad() override;
  void OnUnload() override;
  // The texture character of the "CharacterReference" element ("Texture Path" takes its "Path"),
  // then the node's properties and children.
  bool Load(DeserializerNodePtr& node, Movie* movie) override;
  ostrim::SwigScriptObject CreateScriptObject() override;
  // A sprite owns its children, behaviours and stage textures, and nothing else a script reaches but
  // its events (its texture is a shared resource).
  bool OwnsNone() const override { return GetChildren().empty() && !HasBehaviors() && m_Stages.empty(); }
  void Render(RenderContext* context) override;
  void PrefetchForRender() const override;
  void PrefetchForUpdate() const override;
  // {0, 0, width, -height}.
  void GetBounds(RectF& bounds) override;
  // The four vertices: top-left, bottom-left, top-right, bottom-right.
  void GetBounds(Vector3 corners[4]) override;
  // The screen points of the top-left corner and of (whole width, -whole height).
  void GetScreenCoordinate(Point& first, Point& second) override;

  // The texture of the path, resolved against the folder of the movie's file; false (traced) when
  // the texture cache can't load it.
  bool SetTexture(Bstrlib::BString path);
  // Another holder of the texture; always true.
  bool SetTexture(const boost::shared_ptr<TextureResource>& texture);
  // The image's texture (made on the UI thread only); the image's answer.
  bool SetTexture(Image& image);
  // The texture of the "GLESTextureCharacter" of that name in the library of the sprite's clip;
  // false for an empty name, a missing character or one of another type.
  bool SetTextureRef(Bstrlib::BString name);
  bool IsTextureSet() const { return static_cast<bool>(m_pTexture); }
  void ClearTexture() { m_pTexture.reset(); }
  const boost::shared_ptr<TextureResource>& GetTexture() const { return m_pTexture; }

  Color GetColor() const { return m_Color.Get(); }
  void SetColor(const Color& color) { m_Color.Set(color); }
  bool GetMultiSampling() const { return m_MultiSampling.Get(); }
  void SetMultiSampling(bool on) { m_MultiSampling.Set(on); }

  FilepathProperty& GetTexturePath() { return m_TexturePath; }
  RectFProperty& GetUV() { return m_UV; }
  SizeProperty& GetSize() { return m_Size; }
  ColorProperty& GetColorProperty() { return m_Color; }
  BoolProperty& GetDisableRender() { return m_DisableRender; }
  BoolProperty& GetMultiSamplingProperty() { return m_MultiSampling; }
  EnumProperty& GetSourceBlendFactor() { return m_SourceBlend; }
  EnumProperty& GetDestBlendFactor() { return m_DestBlend; }
  FixedProperty& GetOverDrawingOffset() { return m_OverDrawingOffset; }
  FixedProperty& GetOverDrawingOffsetInc() { return m_OverDrawingOffsetInc; }
  // Kept for scripts; drawing does not use them.
  FixedProperty& GetOverDrawingUShrink() { return m_OverDrawingUShrink; }
  FixedProperty& GetOverDrawingVShrink() { return m_OverDrawingVShrink; }

  // Outline passes drawn when "MultiSampling" is on.
  static constexpr int kOutlinePasses = 2;

  static SwigTypeInfo* s_pvSwigType;

 private:
  void OnTexturePathChange(const Bstrlib::BString& path);
  void OnUVChange(RectFProperty& uv);
  void OnSizeChange(SizeProperty& size);
  void OnColorChange(const Color& color);
  // Where the texture may lie: in an atlas cell while the texture coordinates stay inside the
  // picture, else in a texture of its own, which repeats.
  ResourceCache::Placement TexturePlacement() const;
  // Asks the texture cache; a new failure is traced, a remembered one is not.
  ResourceCache::Outcome LoadTexture(const Bstrlib::BString& path,
                                     ResourceCache::Asking asking = ResourceCache::Asking::Now);
  void DrawStrip();
  // The outline passes, each halving the alphas of the colours the quad was drawn with.
  void DrawOutline(int32_t (&colours)[16]);
  void RenderStages(RenderContext* context);

  friend struct FrameLayoutCheck;  // the scene tests hold the layout described here to account

  // First, side by side, what drawing the sprite reads each frame (PrefetchForRender asks for them
  // as one block), the draw settings among them as copies the properties below keep
  // (MirroredProperty.h). In an object of a scene's arena the block begins a cache line, as the
  // node's members before it fill whole lines, and it is four lines long.
  boost::shared_ptr<TextureResource> m_pTexture;
  struct DrawSettings {
    int32_t depth = 0;
    int32_t cull = 0;
    int32_t source = 0;
    int32_t destination = 0;
    bool disabled = false;
    bool outline = false;
  } m_Draw;
  std::vector<GLESTexture*> m_Stages;  // the GLESTexture children; owned
  int32_t m_Vertices[12] = {};
  int32_t m_TexCoords[8] = {};
  int32_t m_Colors[16] = {};

  FilepathProperty m_TexturePath;
  RectFProperty m_UV;
  SizeProperty m_Size;
  ColorProperty m_Color;
  MirroredProperty<BoolProperty, bool> m_DisableRender;
  MirroredProperty<BoolProperty, bool> m_MultiSampling;
  MirroredProperty<EnumProperty, int32_t> m_DepthWrite;
  MirroredProperty<EnumProperty, int32_t> m_CullFace;
  MirroredProperty<EnumProperty, int32_t> m_SourceBlend;
  MirroredProperty<EnumProperty, int32_t> m_DestBlend;
  FixedProperty m_OverDrawingOffset;
  FixedProperty m_OverDrawingOffsetInc;
  FixedProperty m_OverDrawingUShrink;
  FixedProperty m_OverDrawingVShrink;
  CharacterReference<GLESTextureCharacter> m_TextureCharacter;
};

}  // namespace tessel7
