// Lifecycle.cpp - the library's load and unload, the engine's start and stop, and the exported
// switches with the texture file name built from them.
// This file is linked after every other source of the library (see the library's CMakeLists), so
// the load entry below is constructed after all other static objects of the library and destroyed
// before them: the engine stops on unload while everything it uses is still there.
#include "tessel7/engine/Lifecycle.h"

#include <cstdint>

#include "platform/debug.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/DeferredDelete.h"
#include "tessel7/foundation/QuenroScrollWrap.h"
#include "tessel7/foundation/RegistryReaders.h"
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

// Stands for the library's entry point: load and unload.
class LibraryEntry {
 public:
  LibraryEntry() { platform::DebugOutput(u"tessel7 - process attach\n"); }
  ~LibraryEntry() {
    platform::DebugOutput(u"tessel7 - process detach\n");
    tessel7Deinitialize();
    DestroyServices();  // those made on first use while the engine was not started, before any
                        // static object they use goes
  }
  LibraryEntry(const LibraryEntry&) = delete;
  LibraryEntry& operator=(const LibraryEntry&) = delete;
};

LibraryEntry g_libraryEntry;

// A switch cached for the process: -1 until read.
bool ReadSwitch(int32_t* cached, const char16_t* name, const char16_t* onTrace, const char16_t* valueTrace) {
  if (*cached != -1) return *cached != 0;
  uint32_t value = 0;
  const int32_t result =
      ReadRegistryDword(platform::registry::kLocalMachine, u"Software\\Quenro\\Orvanta", name, &value);
  if (result == kRegistryRead) {
    *cached = static_cast<int32_t>(value);
  } else if (result < 0) {
    Debug::Trace(onTrace);
    *cached = 1;
  }
  Debug::Trace(valueTrace, *cached != 0 ? u"on" : u"off");
  return *cached != 0;
}

int32_t g_binaryT7 = -1;
int32_t g_textureCompress = -1;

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

bool tessel7IsBinaryT7() {
  return ReadSwitch(&g_binaryT7, u"BinaryT7", u"tessel7 - BinaryT7 on\n", u"tessel7 - BinaryT7 = %s\n");
}

Bstrlib::BString tessel7MakeTexturePath(const char16_t* path, const char16_t* extension) {
  Bstrlib::BString result(path);
  if (result.length() == 0) {
    Debug::AssertFailure(u"strDestPath.length() > 0", u".\\src\\tessel7.cpp", 86);
    return Bstrlib::BString();
  }
  if (result.charAt(result.length() - 1) != u'.') result += u'.';
  if (tessel7IsBinaryT7() &&
      ReadSwitch(&g_textureCompress, u"TextureCompress", u"TextureCompress on\n", u"TextureCompress = %s\n"))
    extension = u"qtc";
  result += extension;
  return result;
}
