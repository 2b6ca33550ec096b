// Screenshot.h - writing a frame read back from the screen to a PNG file.
#pragma once

#include <string>

#include "platform/egl.h"

namespace player {

// Writes the frame (RGBA, rows top-down) as a 32-bit PNG. False, with the reason in `error`, when
// the frame is empty or the file can't be written.
bool WriteScreenshot(const platform::egl::Frame& frame, const std::string& path, std::string* error);

}  // namespace player
