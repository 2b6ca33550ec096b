// SceneServices.cpp - the installed scene services, and the set that does nothing.
#include "tessel7/scene/SceneServices.h"

namespace tessel7 {

namespace {

class NoServices final : public SceneServices {
 public:
  void ResetRenderState() override {}
  void SetRendering(bool) override {}
  void CollectResources() override {}
  void DeleteTexture(uint32_t) override {}
  Platform* CreatePlatform(const Bstrlib::BString&) override { return nullptr; }
};

NoServices g_none;
SceneServices* g_installed = &g_none;

}  // namespace

SceneServices::~SceneServices() = default;

SceneServices& SceneServices::Get() { return *g_installed; }

void SceneServices::Install(SceneServices* services) { g_installed = services ? services : &g_none; }

}  // namespace tessel7
