// Battery on a desktop: with DISPLAY set, its panel shows in an X window (read back through X from a
// private Xvfb server), F2 opens the right soft key's menu over the panel and Escape closes it, and
// a click on the left soft key ("Quit") ends the program.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/SeededRegistry.h"
#include "support/XWindowByName.h"
#include "support/XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Rgb {
  int r, g, b;
};

// The pixel of the window at (x, y), 8 bits a channel.
Rgb PixelAt(Display* x, ::Window window, int px, int py) {
  XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return {-1, -1, -1};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  const auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask >> shift & 1)) ++shift;
    return mask ? static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift)) : 0;
  };
  const Rgb rgb{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
  XDestroyImage(image);
  return rgb;
}

bool Eventually(const std::function<bool()>& condition) {
  for (const auto deadline = Clock::now() + std::chrono::seconds(20); Clock::now() < deadline;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool IsBar(const Rgb& c) { return std::abs(c.r - 0x20) < 12 && std::abs(c.g - 0x30) < 12 && std::abs(c.b - 0x50) < 12; }
bool IsWhite(const Rgb& c) { return c.r > 240 && c.g > 240 && c.b > 240; }

// Sends a press and a release: of the key when `key` is not 0, else of button 1 at (px, py).
void SendPressAndRelease(Display* x, ::Window window, KeySym key, int px = 0, int py = 0) {
  const int kinds[2][2] = {{ButtonPress, ButtonRelease}, {KeyPress, KeyRelease}};
  const long masks[2][2] = {{ButtonPressMask, ButtonReleaseMask}, {KeyPressMask, KeyReleaseMask}};
  for (int step = 0; step < 2; ++step) {
    XEvent event{};
    if (key) {
      event.xkey = {kinds[1][step], 0, True, x, window, DefaultRootWindow(x), 0, CurrentTime, 0, 0, 0, 0, 0,
                    XKeysymToKeycode(x, key), True};
    } else {
      event.xbutton = {kinds[0][step], 0, True, x, window, DefaultRootWindow(x), 0, CurrentTime, px, py, 0, 0,
                       step == 1 ? unsigned(Button1Mask) : 0u, Button1, True};
    }
    XSendEvent(x, window, True, masks[key ? 1 : 0][step], &event);
  }
  XFlush(x);
}

TEST(BatteryOnX, ThePanelShowsInAWindowWhoseSoftKeysWorkByKeyboardAndMouse) {
  // The program's screen is the default 480 x 800.
  t7test::XvfbServer server(520, 840, 24);
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  t7test::SeededRegistry registry;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Battery";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("TESSEL7_ROOT", registry.Root().HostFolder().c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  Display* x = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(x, nullptr);
  ::Window window = 0;
  ASSERT_TRUE(Eventually([&] { return (window = t7test::XWindowByName(x, DefaultRootWindow(x), "Ampwise 0.60")) != 0; }))
      << "no X window titled as the program";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
  const int width = attributes.width, height = attributes.height;
  // The soft-key bar along the bottom, the white panel above it.
  EXPECT_TRUE(Eventually([&] { return IsBar(PixelAt(x, window, width / 2, height - 4)); }));
  EXPECT_TRUE(IsWhite(PixelAt(x, window, width - 4, height / 3)));
  // F2 opens the right key's menu over the panel, just above the bar on the right; Escape closes it.
  const int menuX = width * 3 / 4, menuY = height - height / 8;
  SendPressAndRelease(x, window, XK_F2);
  EXPECT_TRUE(Eventually([&] { return !IsWhite(PixelAt(x, window, menuX, menuY)); })) << "the menu opens";
  SendPressAndRelease(x, window, XK_Escape);
  EXPECT_TRUE(Eventually([&] { return IsWhite(PixelAt(x, window, menuX, menuY)); })) << "the menu closes";
  // A click on the left key, Quit, ends the program.
  SendPressAndRelease(x, window, 0, width / 4, height - 4);
  int status = 0;
  EXPECT_TRUE(Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the program ends";
  XCloseDisplay(x);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

}  // namespace
