// PlatformPlugin.cpp - the built-in platform plug-in, which makes "GLESPlatform".
#include "tessel7/engine/PlatformPlugin.h"

#include <new>

#include "tessel7/engine/GLESPlatform.h"
#include "tessel7/foundation/Debug.h"

namespace tessel7 {

// Deletion goes through this destructor, defaulted here because the plug-in holds nothing that
// needs releasing.
PlatformPlugin::~PlatformPlugin() = default;

bool PlatformPlugin::Create(const Bstrlib::BString& type, Platform** out) {
  // The name must match exactly, case included. On every false return the caller's pointer is left
  // as it was; on success the caller receives a new platform.
  if (out == nullptr || type != u"GLESPlatform") return false;
  Platform* platform = new (std::nothrow) GLESPlatform();
  if (platform == nullptr) {
    Debug::AssertFailure(u"false", u"include\\PlatformPlugin", __LINE__);
    return false;
  }
  *out = platform;
  return true;
}

}  // namespace tessel7
