// Tests of the picture of the battery logger's panel: the panel's size with the soft-key bar under
// it; the values drawn where their controls are, a hidden control left blank.
#include "PanelPicture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "LoggerMain.h"
#include "LoggerState.h"
#include "PanelDialog.h"
#include "Resources.h"
#include "platform/devices.h"
#include "platform/dialog.h"
#include "support/SeededRegistry.h"

namespace {

namespace window = platform::window;

// The number of dark pixels of the picture inside a control's rectangle (rows are stored bottom up).
int DarkPixels(FIBITMAP* picture, window::Handle control) {
  window::Rect rect;
  window::GetRect(control, &rect);
  const unsigned height = FreeImage_GetHeight(picture);
  int dark = 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y)
    for (int32_t x = rect.left; x < rect.right; ++x) {
      RGBQUAD pixel{};
      FreeImage_GetPixelColor(picture, unsigned(x), height - 1 - unsigned(y), &pixel);
      if (pixel.rgbRed < 128 && pixel.rgbGreen < 128 && pixel.rgbBlue < 128) ++dark;
    }
  return dark;
}

TEST(PanelPicture, ShowsTheValuesWhereTheirControlsAreAndTheBarUnderThePanel) {
  t7test::SeededRegistry registry;
  platform::devices::SetPowerSupplyFolder(registry.Root().HostFolder() + "/no-supplies");
  ASSERT_TRUE(battery::OpenLogger(1));
  const window::Handle panel = battery::State().panel;
  battery::RefreshPanel(panel);
  const std::string file = registry.Root().HostFolder() + "/panel.png";
  std::string error;
  ASSERT_TRUE(battery::WritePanelPicture(panel, file, &error)) << error;

  FIBITMAP* picture = FreeImage_Load(FIF_PNG, file.c_str(), PNG_DEFAULT);
  ASSERT_NE(picture, nullptr);
  window::Rect screen;
  window::GetRect(panel, &screen);
  EXPECT_EQ(int32_t(FreeImage_GetWidth(picture)), screen.Width());
  EXPECT_EQ(int32_t(FreeImage_GetHeight(picture)), screen.Height() + battery::kBarHeight);
  EXPECT_GT(DarkPixels(picture, window::GetDlgItem(panel, battery::control::kVoltage)), 20) << "\"4.100\" drawn";
  EXPECT_EQ(DarkPixels(picture, window::GetDlgItem(panel, battery::control::kLogLabel)), 0) << "hidden";
  RGBQUAD bar{};
  FreeImage_GetPixelColor(picture, 2, 2, &bar);
  EXPECT_LT(bar.rgbRed, 0x40) << "the bar's colour at the bottom";
  FreeImage_Unload(picture);

  EXPECT_FALSE(battery::WritePanelPicture(panel, registry.Root().HostFolder() + "/no/such/folder.png", &error));
  EXPECT_NE(error.find("could not write"), std::string::npos) << error;
  battery::CloseLogger();
  platform::devices::SetPowerSupplyFolder("");
}

}  // namespace
