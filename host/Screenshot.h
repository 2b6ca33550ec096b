// Screenshot.h - writing a frame read back from the screen to a PNG file.
#pragma once

#include <string>

#include "platform/egl.h"

namespace player {

// Writes the frame (RGBA, rows top-down) as a 32-bit PNG. False, with the reason in `error`
// ("could not write FILE: ..."), when the frame is empty or the file can't be written whole.
// A regular file is written beside its target under a temporary name and renamed into place once
// every byte is on disk, so a failure leaves the target as it was and no temporary file behind; a
// target that exists and is not a regular file (a device, a pipe) is written in place.
bool WriteScreenshot(const platform::egl::Frame& frame, const std::string& path, std::string* error);
// Whether the file could be written now, checked before a run: an existing file other than a folder
// that can be written in place or replaced, or a new one in a folder that exists and can be
// written. False, with the reason in `error` ("could not write FILE: ..."), otherwise.
bool CanWriteScreenshot(const std::string& path, std::string* error);

}  // namespace player
