// PanelPicture.h - a picture of the battery logger's panel, for a person to look at when there is
// no display: the panel's labels and current values where its template puts them, over white,
// and the soft-key bar under it, drawn with the platform's text service and written as PNG.
#pragma once

#include <string>

#include "platform/window.h"

namespace battery {

constexpr int32_t kBarHeight = 40;

// False, with the reason in `error`, when the panel is not a window or the file can't be written.
bool WritePanelPicture(platform::window::Handle panel, const std::string& pngFile, std::string* error);

}  // namespace battery
