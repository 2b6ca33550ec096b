// PanelPicture.cpp - drawing the panel and its bar into a 5-6-5 bitmap.
#include "PanelPicture.h"

#include "Resources.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/pictures.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace battery {
namespace {

namespace gdi = platform::gdi;
namespace window = platform::window;

// Draws the panel's picture in memory: DrawPanel makes a bitmap, has DrawControls write the texts,
// DrawBar the soft keys below them and DrawMenu an open menu on top, then copies the pixels out
// and frees the drawing objects. Positions come from the template, current values from the live
// controls. WritePanelPicture saves the same picture to a file. MenuItemRect also serves the click
// test in PanelOnScreen, so the rows drawn and the rows hit agree.
constexpr gdi::Colour kBarColour = gdi::Rgb(0x20, 0x30, 0x50);

void Write(gdi::Dc dc, const std::u16string& text, gdi::Rect rect, uint32_t align) {
  // Vertical centring works only together with the single-line flag, and kNoPrefix keeps an & as a
  // character instead of an underline mark.
  gdi::DrawText(dc, text, &rect, align | gdi::kSingleLine | gdi::kVerticalCentre | gdi::kNoPrefix);
}

// The panel's controls: the labels as the template has them, the others as they are now.
void DrawControls(gdi::Dc dc, window::Handle panel) {
  const uint32_t id = platform::process::PlatformType() == u"PocketPC" ? kPanelPocketPc : kPanelTwoColumns;
  const auto panelTemplate = PanelTemplate(id);
  gdi::SetTextColour(dc, gdi::Rgb(0, 0, 0));
  for (const window::ControlTemplate& made : panelTemplate->controls) {
    const window::Handle control = window::GetDlgItem(panel, made.id);
    // Labels with the id kStaticLabel are drawn without a visibility test; any other control is
    // left out while hidden, as the log label is after Stop.
    if (made.id != window::kStaticLabel && !window::IsVisible(control)) continue;
    const std::u16string text = control ? window::GetText(control) : made.text;
    Write(dc, text, {made.x, made.y, made.x + made.width, made.y + made.height}, gdi::kLeft);
  }
}

void DrawBar(gdi::Dc dc, window::Handle panel, const gdi::Rect& bar) {
  gdi::Object brush = gdi::CreateSolidBrush(kBarColour);
  gdi::FillRect(dc, bar, brush);
  gdi::DeleteObject(brush);
  const auto keys = platform::shell::MenuBarKeys(platform::shell::FindMenuBar(panel));
  if (!keys) return;
  gdi::SetTextColour(dc, gdi::Rgb(0xFF, 0xFF, 0xFF));
  // The split matches HandleInput, which gives clicks left of the middle to the left key.
  const int32_t half = bar.Width() / 2;
  Write(dc, keys->left.text, {bar.left + 8, bar.top, bar.left + half, bar.bottom}, gdi::kLeft);
  Write(dc, keys->right.text, {bar.left + half, bar.top, bar.right - 8, bar.bottom}, gdi::kRight);
}

// The open menu over the panel, above the right half of the bar.
void DrawMenu(gdi::Dc dc, const PanelImage& image, const OpenMenu& menu) {
  gdi::Object brush = gdi::CreateSolidBrush(kBarColour);
  gdi::Object highlight = gdi::CreateSolidBrush(gdi::Rgb(0x40, 0x70, 0xC0));
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const window::Rect item = MenuItemRect(image, menu.items.size(), i);
    gdi::FillRect(dc, {item.left, item.top, item.right, item.bottom},
                  static_cast<int>(i) == menu.highlighted ? highlight : brush);
    gdi::SetTextColour(dc, gdi::Rgb(0xFF, 0xFF, 0xFF));
    // A separator stays a blank row of full height, which keeps the even spacing MenuItemRect
    // computes.
    if (!menu.items[i].empty()) Write(dc, menu.items[i], {item.left + 8, item.top, item.right - 8, item.bottom}, gdi::kLeft);
  }
  gdi::DeleteObject(highlight);
  gdi::DeleteObject(brush);
}

}  // namespace

window::Rect MenuItemRect(const PanelImage& image, size_t itemCount, size_t index) {
  const int32_t barTop = image.height - kBarHeight;
  // Counts up from the bar so that the last item touches it: with a height of 400 and 3 items,
  // barTop is 360 and the items start at 264, 296 and 328.
  const int32_t top = barTop - static_cast<int32_t>(itemCount - index) * kMenuItemHeight;
  return {image.width / 2, top, image.width, top + kMenuItemHeight};
}

std::optional<PanelImage> DrawPanel(window::Handle panel, const OpenMenu* menu) {
  window::Rect rect;
  if (!window::GetRect(panel, &rect) || rect.Width() <= 0 || rect.Height() <= 0) return std::nullopt;
  PanelImage image;
  image.width = rect.Width();
  image.height = rect.Height() + kBarHeight;
  gdi::Dc dc = gdi::CreateCompatibleDc(nullptr);
  gdi::BitmapInfo info;
  info.width = image.width;
  // A negative height asks for a top-down bitmap, the row order PanelImage promises.
  info.height = -image.height;
  void* bits = nullptr;
  gdi::Object bitmap = gdi::CreateDibSection(dc, info, &bits);
  gdi::Object previousBitmap = gdi::SelectObject(dc, bitmap);
  gdi::FontRecord record;
  // Negative, so the 18 is the height of the characters and not of the whole line cell.
  record.height = -18;
  record.quality = gdi::kAntialiased;
  gdi::Object font = gdi::CreateFontIndirect(record);
  gdi::Object previousFont = gdi::SelectObject(dc, font);
  gdi::SetBackgroundMode(dc, gdi::kTransparent);

  gdi::FillRect(dc, {0, 0, image.width, rect.Height()}, gdi::GetStockObject(gdi::kWhiteBrush));
  DrawControls(dc, panel);
  DrawBar(dc, panel, {0, rect.Height(), image.width, image.height});
  if (menu) DrawMenu(dc, image, *menu);
  const auto* first = static_cast<const uint16_t*>(bits);
  // Copied while the bitmap still exists, as it owns the memory behind bits. The stride is in
  // bytes, so it is halved to count 16-bit pixels: a width of 241 has a stride of 484, or 242 per
  // row.
  image.pixels.assign(first, first + static_cast<size_t>(image.Stride() / 2) * static_cast<size_t>(image.height));

  // The earlier objects go back first, since GDI objects should not be deleted while selected into
  // a device context.
  gdi::SelectObject(dc, previousFont);
  gdi::SelectObject(dc, previousBitmap);
  gdi::DeleteObject(font);
  gdi::DeleteObject(bitmap);
  gdi::DeleteDc(dc);
  return image;
}

bool WritePanelPicture(window::Handle panel, const std::string& pngFile, std::string* error) {
  const std::optional<PanelImage> image = DrawPanel(panel);
  if (!image) {
    *error = "the panel is not there to draw";
    return false;
  }
  return platform::pictures::WritePng565(pngFile, image->pixels.data(), image->width, image->height, image->Stride(),
                                         error);
}

}  // namespace battery
