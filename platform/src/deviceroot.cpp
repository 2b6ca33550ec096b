// deviceroot.cpp - choosing the device root of a program and putting it in use.
#include "platform/deviceroot.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/registry.h"

namespace platform::deviceroot {

Choice Choose(const std::string& option, const std::string& environment) {
  if (!option.empty()) return {option, Origin::kOption};
  if (!environment.empty()) return {environment, Origin::kEnvironment};
  return {"./device", Origin::kDefault};
}

Choice Choose(const std::string& option) {
  const char* environment = std::getenv("TESSEL7_ROOT");
  return Choose(option, environment ? environment : "");
}

Choice Use(const std::string& option) {
  const Choice choice = Choose(option);
  if (choice.origin == Origin::kOption) {
    files::SetDeviceRoot(choice.folder);
    registry::Reload();  // the registry read so far was the old root's
  }
  return choice;
}

}  // namespace platform::deviceroot
