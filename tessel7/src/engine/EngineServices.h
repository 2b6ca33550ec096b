// EngineServices.h - the scene services as the engine gives them: the GL ES state cache, the
// texture resource cache, the texture memory account and the built-in platform plug-in. One is
// installed for the library's life by its load entry (Lifecycle.cpp).
#pragma once

#include "tessel7/scene/SceneServices.h"

namespace tessel7 {

class EngineServices final : public SceneServices {
 public:
  void ResetRenderState() override;
  void SetRendering(bool rendering) override;
  void CollectResources() override;
  void DeleteTexture(uint32_t name) override;
  Platform* CreatePlatform(const Bstrlib::BString& name) override;
};

}  // namespace tessel7
