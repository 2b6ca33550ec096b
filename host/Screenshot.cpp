// Screenshot.cpp - PNG files through FreeImage.
#include "Screenshot.h"

#include <FreeImage.h>

#include <memory>

namespace player {

bool WriteScreenshot(const platform::egl::Frame& frame, const std::string& path, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
    *error = "the frame is empty";
    return false;
  }
  std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(FreeImage_Allocate(frame.width, frame.height, 32),
                                                                 &FreeImage_Unload);
  if (!bitmap) {
    *error = "no memory for the picture";
    return false;
  }
  // FreeImage keeps rows bottom-up, in its own channel order.
  for (int y = 0; y < frame.height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap.get(), frame.height - 1 - y);
    const uint8_t* source = frame.rgba.data() + static_cast<size_t>(y) * frame.width * 4;
    for (int x = 0; x < frame.width; ++x, source += 4, line += 4) {
      line[FI_RGBA_RED] = source[0];
      line[FI_RGBA_GREEN] = source[1];
      line[FI_RGBA_BLUE] = source[2];
      line[FI_RGBA_ALPHA] = source[3];
    }
  }
  if (!FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), PNG_DEFAULT)) {
    *error = "could not write " + path;
    return false;
  }
  return true;
}

}  // namespace player
