// bind_quenropictorium.cpp - the script class "QuenroPictorium" (the album object), the module
// functions QuenroPictorium_GetPlatform, QuenroPictorium_IsPanelHVGA and
// QuenroPictorium_PhotoItemMultiSampling, the platform constants ORVANTA_PLATFORM_*, the holder
// "out_param_bool" (one record with the engine's when both modules are open) and the engine types
// the album's wrappers take or give. Scripts make albums with the constructor and own them; the
// pictures an album gives are lent (the album refills them at the next request); its events are
// read-only attributes that scripts connect to. Every member is a method of the album object, the
// album's static operations too, so argument 1 must be an album. Numbers cross whole: a tick count
// above 32767 reaches the script as it is.
#include "QuenroPictorium.h"
#include "ScriptModule.h"
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/bindings/SwigModuleTable.h"
#include "tessel7/render/Image.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/Node.h"
#include "tessel7/script/detail/ILuaEvent.h"
#include "tessel7/script/out_param.h"

namespace {

using namespace ostrim::swig;
using ostrim::detail::ILuaEvent;

// One of the album's static operations as a method of the album object.
template <auto F, class = decltype(F)>
struct OnAlbum;
template <auto F, class R, class... A>
struct OnAlbum<F, R (*)(A...)> {
  static R Run(QuenroPictorium&, A... arguments) { return F(arguments...); }
};

// The time slot is taken as a component (nil does nothing).
void TimeSlotMultiSampling(QuenroPictorium&, tessel7::Component* component) {
  QuenroPictorium::TimeSlotMultiSampling(component);
}

const bool kRegistered = [] {
  SwigModuleTable& module = PictoriumModule();
  std::unique_ptr<SwigTypeBinding> album =
      ClassTable<QuenroPictorium>(u"QuenroPictorium", u"_p_Orvanta__Services__Pictorium__QuenroPictorium",
                                  u"Orvanta::Services::Pictorium::QuenroPictorium *")
          .Constructors<Call<&NewCounted<QuenroPictorium>, Ret<word::New>>>()
          .Methods({
              Method<&QuenroPictorium::Init>(u"Init"),
              Method<&QuenroPictorium::DeInit>(u"DeInit"),
              Method<&QuenroPictorium::LaunchEngine>(u"LaunchEngine"),
              Method<&QuenroPictorium::GetItemPropertyAsString>(u"GetItemPropertyAsString"),
              Method<&QuenroPictorium::GetItemPropertyAsInt>(u"GetItemPropertyAsInt"),
              Method<&OnAlbum<&QuenroPictorium::GetRandom>::Run>(u"GetRandom"),
              Method<&QuenroPictorium::GetImageCount>(u"GetImageCount"),
              Method<&QuenroPictorium::GetImageFilePath>(u"GetImageFilePath"),
              Method<&QuenroPictorium::GetImageFileType>(u"GetImageFileType"),
              Method<&QuenroPictorium::GetEnableSlideshow>(u"GetEnableSlideshow"),
              Method<&OnAlbum<&QuenroPictorium::CreateProcessW>::Run>(u"CreateProcess"),
              Method<&OnAlbum<&QuenroPictorium::GetTickCount>::Run>(u"GetTickCount"),
              Method<&QuenroPictorium::GetVideoThumbnail>(u"GetVideoThumbnail"),
              Method<&OnAlbum<&QuenroPictorium::EnableScaladoCodec>::Run>(u"EnableScaladoCodec"),
              Method<&QuenroPictorium::StartTickCount>(u"StartTickCount"),
              Method<&QuenroPictorium::TickCountDelta>(u"TickCountDelta"),
              Method<&QuenroPictorium::LoadImageFromFile>(u"LoadImageFromFile"),
              Method<&QuenroPictorium::GetThumbnailImage>(u"GetThumbnailImage"),
              Method<&QuenroPictorium::GetActualWidth>(u"GetActualWidth"),
              Method<&QuenroPictorium::GetActualHeight>(u"GetActualHeight"),
              Method<&QuenroPictorium::IsItemPlayable>(u"IsItemPlayable"),
              Method<&OnAlbum<&QuenroPictorium::IsCameraEnabled>::Run>(u"IsCameraEnabled"),
              Method<&QuenroPictorium::IsDBExists>(u"IsDBExists"),
              Method<&QuenroPictorium::OnRezorNavComplete>(u"OnRezorNavComplete"),
              Method<&QuenroPictorium::OnOrvantaActivate>(u"OnOrvantaActivate"),
              Method<&QuenroPictorium::OnOrvantaDeactivate>(u"OnOrvantaDeactivate"),
              Method<&QuenroPictorium::OnEnterPresentationMode>(u"OnEnterPresentationMode"),
              Method<&QuenroPictorium::OnLeavePresentationMode>(u"OnLeavePresentationMode"),
              Method<&QuenroPictorium::SetCurrent>(u"SetCurrent"),
              Method<&QuenroPictorium::GetImage>(u"GetImage"),
              Method<&QuenroPictorium::IsImageBlank>(u"IsImageBlank"),
              Method<&QuenroPictorium::IsImageCorrupt>(u"IsImageCorrupt"),
              Method<&QuenroPictorium::GetFullImage>(u"GetFullImage"),
              Method<&QuenroPictorium::GetCropWidth>(u"GetCropWidth"),
              Method<&QuenroPictorium::GetCropHeight>(u"GetCropHeight"),
              Method<&QuenroPictorium::GetRotateToAlbum>(u"GetRotateToAlbum"),
              Method<&QuenroPictorium::GetDisplayWidthInAlbum>(u"GetDisplayWidthInAlbum"),
              Method<&QuenroPictorium::GetDisplayHeightInAlbum>(u"GetDisplayHeightInAlbum"),
              Method<&QuenroPictorium::RemoveItem>(u"RemoveItem"),
              Method<&OnAlbum<&QuenroPictorium::SetDecodeThreadPriority>::Run>(u"SetDecodeThreadPriority"),
              Method<&OnAlbum<&QuenroPictorium::GetForegroundWindowClassName>::Run>(
                  u"GetForegroundWindowClassName"),
              Method<&OnAlbum<&QuenroPictorium::SetRegDWORDValue>::Run>(u"SetRegDWORDValue"),
              Method<&TimeSlotMultiSampling>(u"TimeSlotMultiSampling"),
          })
          .Attributes({
              Attribute<&QuenroPictorium::m_OnDBUpdate>(u"OnDBUpdate"),
              Attribute<&QuenroPictorium::m_OnFinishDecode>(u"OnFinishDecode"),
          });
  album->record->destructor = &DeleteCounted<QuenroPictorium>;
  module.Add(std::move(album));
  module.Add(ClassTable<out_param<bool>>(u"out_param_bool", u"_p_out_paramTbool_t", u"out_param<bool > *")
                 .Methods({Method<&out_param<bool>::get>(u"get"), Method<&out_param<bool>::set>(u"set")})
                 .Attributes({Attribute<&out_param<bool>::get, &out_param<bool>::set>(u"value")}));
  // The engine's types, represented by the engine's records once both modules are open.
  module.Add(PlainType<ILuaEvent>(u"_p_ostrim__detail__ILuaEvent", u"ostrim::detail::ILuaEvent *"));
  module.Add(PlainType<tessel7::Component>(u"_p_tessel7__Component", u"tessel7::Component *"));
  module.Add(PlainType<tessel7::Image>(u"_p_tessel7__Image", u"tessel7::Image *"));
  module.Add(PlainType<tessel7::Node>(u"_p_tessel7__Node", u"tessel7::Node *"));

  module.AddFunctions({
      Function<&QuenroPictorium::GetPlatform>(u"QuenroPictorium_GetPlatform"),
      Function<&QuenroPictorium::PhotoItemMultiSampling>(u"QuenroPictorium_PhotoItemMultiSampling"),
      Function<&QuenroPictorium::IsPanelHVGA>(u"QuenroPictorium_IsPanelHVGA"),
  });
  module.AddConstants({
      Constant(u"ORVANTA_PLATFORM_NONE", 0),
      Constant(u"ORVANTA_PLATFORM_TAVEN", 1),
      Constant(u"ORVANTA_PLATFORM_MORVI", 2),
      Constant(u"ORVANTA_PLATFORM_SIRRA_S2", 3),
      Constant(u"ORVANTA_PLATFORM_KELDA_S2", 4),
      Constant(u"ORVANTA_PLATFORM_VARNO", 5),
  });
  return true;
}();

}  // namespace
