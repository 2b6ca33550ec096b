// EngineServices.cpp - the scene services through the renderer's caches and the built-in platform.
#include "EngineServices.h"

#include <memory>
#include <new>
#include <vector>

#include "tessel7/engine/PlatformPlugin.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/render/TextureMemory.h"

namespace tessel7 {

void EngineServices::ResetRenderState() { CGLESStateMachine::Instance().Reset(); }

void EngineServices::SetRendering(bool rendering) { CGLESStateMachine::Instance().SetRendering(rendering); }

void EngineServices::CollectResources() { ResourceCache::Instance().GarbageCollect(); }

void EngineServices::DeleteTexture(uint32_t name) { TextureMemory::Delete(name); }

// The first plug-in that knows the name makes the platform.
Platform* EngineServices::CreatePlatform(const Bstrlib::BString& name) {
  std::vector<std::unique_ptr<PlatformPlugin>> plugins;
  if (PlatformPlugin* builtIn = new (std::nothrow) PlatformPlugin())
    plugins.emplace_back(builtIn);
  else
    Debug::AssertFailure(u"false", u"include\\PlatformPlugin", 54);
  Platform* platform = nullptr;
  for (const auto& plugin : plugins)
    if (plugin->Create(name, &platform)) break;
  return platform;
}

}  // namespace tessel7
