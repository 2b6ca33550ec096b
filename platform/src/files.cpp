// files.cpp - device paths under the device root, files, mappings, the read-open redirect and
// module paths.
#include "platform/files.h"

#include <cstdlib>
#include <mutex>

namespace platform::files {
namespace {

std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

std::string& Root() {
  static std::string root = [] {
    const char* env = std::getenv("TESSEL7_ROOT");
    return std::string(env && *env ? env : "./device");
  }();
  return root;
}

}  // namespace

void SetDeviceRoot(const std::string& hostFolder) {
  std::lock_guard<std::mutex> guard(RootLock());
  Root() = hostFolder;
}

std::string DeviceRoot() {
  std::lock_guard<std::mutex> guard(RootLock());
  return Root();
}

}  // namespace platform::files
