// deviceroot.h - the device root a program runs on, the host folder that "\" maps to: the one its
// command line names (--root DIR), else $TESSEL7_ROOT, else "./device". Every program of the tree
// chooses it here and puts it in use here, so they all choose alike; the files (files.h) and the
// registry (registry.h, whose file lies at the root) then work under it.
#pragma once

#include <string>

#include "platform/export.h"

namespace platform::deviceroot {

// What chose the root.
enum class Origin { kOption, kEnvironment, kDefault };

struct Choice {
  std::string folder;
  Origin origin;
};

// The root of a program given `option` on its command line and `environment` as $TESSEL7_ROOT
// (each empty when there is none).
PLATFORM_API Choice Choose(const std::string& option, const std::string& environment);
// The same with this process's $TESSEL7_ROOT.
PLATFORM_API Choice Choose(const std::string& option);
// Puts a program's root in use and says which it is. A root given on the command line becomes the
// device root, and the registry is read again from it; without one, the root in use stays (that of
// $TESSEL7_ROOT or "./device", unless the process has set another).
PLATFORM_API Choice Use(const std::string& option);

}  // namespace platform::deviceroot
