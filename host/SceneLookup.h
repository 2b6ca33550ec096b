// SceneLookup.h - what the player says when the scene it was given is not on the device: the
// device root in use and how it was chosen (--root, $TESSEL7_ROOT or ./device), the host file the
// scene's device path names, and what is wrong when that can be seen: the root does not exist or
// lacks the scene's first folder, or the scene was given as a path on this computer instead of its
// device path under the root.
#pragma once

#include <string>

#include "platform/deviceroot.h"

namespace player {

class SceneLookup {
 public:
  // `root` is the device root the player's command line and environment choose.
  explicit SceneLookup(platform::deviceroot::Choice root);

  // The root in use and its origin: "samples/device (from --root)".
  std::string DescribeRoot() const;
  // Empty when the scene's host file exists; otherwise the lines (each ending in a newline) that
  // say where it was looked for and why it is not there.
  std::string ExplainMissing(const std::string& scene) const;

 private:
  std::string m_root;    // the host folder "\" maps to
  std::string m_origin;  // how it was chosen
};

}  // namespace player
