// bind_sprite.cpp - the script classes of the drawable nodes "GLESSprite2D" (a textured quad),
// "GLESTexture" (a texture stage of a sprite) and "GLESMask" (a scissor rectangle). A texture is
// handed to a sprite as an Image (its texture is made), an SPTextureResource (one more holder) or a
// path (resolved against the movie's file, loaded through the texture cache); a texture stage takes
// only the first two. Colours cross as new Color copies; property-object attributes push the node's
// own property and copy another one's value in. A mask's "Rectangle" is its 16.16 rectangle.
#include <boost/shared_ptr.hpp>

#include "PropertyAttribute.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/TextureResource.h"
#include "tessel7/scene/SceneGraphObject.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Asset;
using tessel7::GLESMask;
using tessel7::GLESSprite2D;
using tessel7::GLESTexture;
using tessel7::Image;
using tessel7::Node;
using tessel7::SceneGraphObject;
using Texture = boost::shared_ptr<TextureResource>;

constexpr auto kSpriteImage = static_cast<bool (GLESSprite2D::*)(Image&)>(&GLESSprite2D::SetTexture);
constexpr auto kSpriteTexture = static_cast<bool (GLESSprite2D::*)(const Texture&)>(&GLESSprite2D::SetTexture);
constexpr auto kSpritePath = static_cast<bool (GLESSprite2D::*)(Bstrlib::BString)>(&GLESSprite2D::SetTexture);
constexpr auto kStageImage = static_cast<bool (GLESTexture::*)(Image&)>(&GLESTexture::SetTexture);
constexpr auto kStageTexture = static_cast<bool (GLESTexture::*)(const Texture&)>(&GLESTexture::SetTexture);

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<GLESSprite2D>(u"GLESSprite2D", u"_p_tessel7__GLESSprite2D", u"tessel7::GLESSprite2D *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<GLESSprite2D>>()
                 .Methods({
                     Method<&GLESSprite2D::GetColor>(u"GetColor"),
                     Method<&GLESSprite2D::SetColor>(u"SetColor"),
                     Method<&GLESSprite2D::GetMultiSampling>(u"GetMultiSampling"),
                     Method<&GLESSprite2D::SetMultiSampling>(u"SetMultiSampling"),
                     Overloaded<Call<kSpriteImage>, Call<kSpriteTexture>, Call<kSpritePath>>(u"SetTexture"),
                     Method<&GLESSprite2D::SetTextureRef>(u"SetTextureRef"),
                     Method<&GLESSprite2D::IsTextureSet>(u"IsTextureSet"),
                     Method<&GLESSprite2D::ClearTexture>(u"ClearTexture"),
                 })
                 .Attributes({
                     Attribute<&GLESSprite2D::GetColor, &GLESSprite2D::SetColor>(u"Color"),
                     Attribute<&GLESSprite2D::GetMultiSampling, &GLESSprite2D::SetMultiSampling>(u"MultiSampling"),
                     PropertyAttribute<&GLESSprite2D::GetUV>(u"TextureCoords"),
                     PropertyAttribute<&GLESSprite2D::GetSize>(u"Size"),
                     PropertyAttribute<&GLESSprite2D::GetOverDrawingOffset>(u"OverDrawingOffset"),
                     PropertyAttribute<&GLESSprite2D::GetOverDrawingOffsetInc>(u"OverDrawingOffsetInc"),
                     PropertyAttribute<&GLESSprite2D::GetOverDrawingUShrink>(u"OverDrawingUShrink"),
                     PropertyAttribute<&GLESSprite2D::GetOverDrawingVShrink>(u"OverDrawingVShrink"),
                 }));
  module.Add(ClassTable<GLESTexture>(u"GLESTexture", u"_p_tessel7__GLESTexture", u"tessel7::GLESTexture *")
                 .Bases<Asset>()
                 .Constructors<Constructor<GLESTexture>>()
                 .Methods({
                     Overloaded<Call<kStageImage>, Call<kStageTexture>>(u"SetTexture"),
                 })
                 .Attributes({
                     PropertyAttribute<&GLESTexture::GetUV>(u"TextureCoords"),
                 }));
  module.Add(ClassTable<GLESMask>(u"GLESMask", u"_p_tessel7__GLESMask", u"tessel7::GLESMask *")
                 .Bases<Node>()
                 .Ancestors<SceneGraphObject, Asset>()
                 .Constructors<Constructor<GLESMask>>()
                 .Methods({
                     Method<&GLESMask::GetMovingByPosition>(u"GetMovingByPosition"),
                     Method<&GLESMask::SetMovingByPosition>(u"SetMovingByPosition"),
                 })
                 .Attributes({
                     PropertyAttribute<&GLESMask::GetFRectangle>(u"Rectangle"),
                     Attribute<&GLESMask::GetMovingByPosition, &GLESMask::SetMovingByPosition>(u"MovingByPosition"),
                 }));
  return true;
}();

}  // namespace
