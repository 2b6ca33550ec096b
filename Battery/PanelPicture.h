// PanelPicture.h - a picture of the battery logger's panel, for a person to look at: the panel's
// labels and current values where its template puts them, over white, and the soft-key bar under
// it, drawn with the platform's text service into a 5-6-5 bitmap. Written as PNG when there is no
// display; shown in an X window (PanelOnScreen) on a desktop, where the right key's menu, when
// open, is drawn over the panel above its key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace battery {

constexpr int32_t kBarHeight = 40;
constexpr int32_t kMenuItemHeight = 32;

struct PanelImage {
  int32_t width = 0;
  int32_t height = 0;  // the panel's, plus the bar
  std::vector<uint16_t> pixels;  // 5-6-5, rows top-down, each padded to 4 bytes
  int32_t Stride() const { return ((width * 2 + 3) / 4) * 4; }
};

// An open menu of the right soft key: its items' texts (empty: a separator) and the highlighted one.
struct OpenMenu {
  std::vector<std::u16string> items;
  int highlighted = 0;
};

// Nothing when the panel is not a window with an area.
std::optional<PanelImage> DrawPanel(platform::window::Handle panel, const OpenMenu* menu = nullptr);

// The rectangle of menu item `index` in the picture (the menu stands on the bar's right half).
platform::window::Rect MenuItemRect(const PanelImage& image, size_t itemCount, size_t index);

// False, with the reason in `error`, when the panel is not a window or the file can't be written.
bool WritePanelPicture(platform::window::Handle panel, const std::string& pngFile, std::string* error);

}  // namespace battery
