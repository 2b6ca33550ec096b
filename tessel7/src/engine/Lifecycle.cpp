// Lifecycle.cpp - the library's load and unload, and the engine's start and stop.
// This file is linked after every other source of the library (see the library's CMakeLists), so
// the load entry below is constructed after all other static objects of the library and destroyed
// before them: the engine stops on unload while everything it uses is still there.
#include "tessel7/engine/Lifecycle.h"

#include <cstdint>

#include "EngineServices.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/CompressedTextureCache.h"
#include "tessel7/render/QuadBatch.h"
#include "tessel7/render/Qualcomm.h"
#include "tessel7/render/ResourceCache.h"
#include "tessel7/script/LuaStatePool.h"
#include "tessel7/text/TextCache.h"

namespace {

bool g_started = false;

// The process-wide services, destroyed in the order of a stop; each destroyer skips one that was
// never made (or is gone already) and clears its pointer before destroying.
void DestroyServices() {
  ostrim::DeferredDelete::Flush();  // what scripts deleted and still waits goes first
  QuenroScrollWrap::Destroy();
  LuaStatePool::Destroy();
  tessel7::ResourceCache::Destroy();
  tessel7::CompressedTextureCache::Destroy();
  tessel7::TextCache::Destroy();
  tessel7::QuadBatch::Destroy();
  CGLESStateMachine::Destroy();
}

tessel7::EngineServices g_services;

// Stands for the library's entry point: load and unload. The scene reaches the renderer and the
// platform plug-ins through the services installed here.
class LibraryEntry {
 public:
  LibraryEntry() {
    platform::DebugOutput(u"tessel7 - process attach\n");
    tessel7::SceneServices::Install(&g_services);
  }
  ~LibraryEntry() {
    platform::DebugOutput(u"tessel7 - process detach\n");
    tessel7Deinitialize();
    DestroyServices();  // those made on first use while the engine was not started, before any
                        // static object they use goes
    tessel7::SceneServices::Install(nullptr);
  }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;
};

LibraryEntry g_libraryEntry;

}  // namespace

bool tessel7Initialize() {
  if (g_started) return true;
  g_started = true;
  // The image library is loaded and started when a picture first needs it, and the
  // compressed-texture plug-in registered in it by Qualcomm::RegisterPlugin, once per process.
  // Each accessor keeps an object already made on first use.
  LuaStatePool::Instance();
  tessel7::CompressedTextureCache::Instance();
  QuenroScrollWrap::Instance();
  platform::DebugOutput(
      platform::FormatString(u"tessel7 - type = %u\n", static_cast<unsigned>(tessel7GetOpenglesType())));
  return true;
}

void tessel7Deinitialize() {
  if (!g_started) return;
  g_started = false;
  QuenroScrollWrap::Destroy();
  DestroyServices();  // the rest, in order
}

OPENGLES_TYPE tessel7GetOpenglesType() { return OPENGLES_TYPE_TESSEL7; }
