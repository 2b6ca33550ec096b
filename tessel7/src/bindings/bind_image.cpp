// bind_image.cpp - the script classes of pictures and textures: "Image" (load a file, edit the
// bitmap, make its texture, capture part of the screen; sizes in pixels, failures as false) and
// "SPTextureResource", a script's own reference to a texture. An image's texture reaches scripts as
// a new SPTextureResource holding one more reference to it: collecting the script object drops
// only that reference, so whoever else holds the texture keeps it. Scripts can't make one.
// The filter of "Rescale" is one of the Image_Filter constants.
#include <boost/shared_ptr.hpp>

#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/render/Image.h"
#include "tessel7/render/TextureResource.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using tessel7::Image;

constexpr auto kRescale = static_cast<bool (Image::*)(int, int, Image::ScaleFilter)>(&Image::Rescale);
constexpr auto kRescaleLongerSide = static_cast<bool (Image::*)(int, Image::ScaleFilter)>(&Image::Rescale);

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<boost::shared_ptr<TextureResource>>(u"SPTextureResource",
                                                           u"_p_boost__shared_ptrTTextureResource_t",
                                                           u"boost::shared_ptr< TextureResource > *"));
  module.Add(ClassTable<Image>(u"Image", u"_p_tessel7__Image", u"tessel7::Image *")
                 .Constructors<Constructor<Image>>()
                 .Methods({
                     Method<&Image::LoadFile>(u"LoadFile"),
                     Method<&Image::GetWidth>(u"GetWidth"),
                     Method<&Image::GetHeight>(u"GetHeight"),
                     Method<&Image::GetDepth>(u"GetDepth"),
                     Method<&Image::GetTextureCoords>(u"GetTextureCoords"),
                     Method<&Image::FlipHorizontal>(u"FlipHorizontal"),
                     Method<&Image::FlipVertical>(u"FlipVertical"),
                     Overloaded<Call<kRescale>, Call<kRescaleLongerSide>>(u"Rescale"),
                     Method<&Image::ResizeForTexture>(u"ResizeForTexture"),
                     Method<&Image::RescaleForTexture>(u"RescaleForTexture"),
                     Method<&Image::Crop>(u"Crop"),
                     Method<&Image::Clear>(u"Clear"),
                     Method<&Image::ScriptGetTexture>(u"GetTexture"),
                     Method<&Image::LoadFromDesktop>(u"LoadFromDesktop"),
                 })
                 .Attributes({
                     Attribute<&Image::GetWidth>(u"Width"),
                     Attribute<&Image::GetHeight>(u"Height"),
                     Attribute<&Image::GetDepth>(u"Depth"),
                     Attribute<&Image::GetTextureCoords>(u"TextureCoords"),
                 }));
  return true;
}();

}  // namespace
