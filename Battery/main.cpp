// main.cpp - Battery, the battery logger: shows the battery's readings on a full-screen panel,
// refreshed on a timer, and logs them to "\My Documents" on request. One instance at a time: a
// second one brings the first to the front and ends.
//   Battery                    runs until the panel is closed; on a desktop (DISPLAY set) the panel
//                              shows in an X window, whose pointer and keys work its soft keys
//   Battery --screenshot FILE  opens the panel, refreshes it once, writes its picture to FILE as
//                              PNG and ends (1 when it could not)
#include <cstdio>
#include <cstring>
#include <string>

#include "LoggerMain.h"
#include "LoggerState.h"
#include "PanelDialog.h"
#include "PanelPicture.h"

namespace {

int Screenshot(const std::string& file) {
  std::string error = "another instance is running";
  bool written = false;
  if (battery::OpenLogger(1)) {
    battery::RefreshPanel(battery::State().panel);
    written = battery::WritePanelPicture(battery::State().panel, file, &error);
  }
  battery::CloseLogger();
  if (!written) std::fprintf(stderr, "Battery: %s\n", error.c_str());
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) return Screenshot(argv[2]);
  if (argc != 1) {
    std::fputs("usage: Battery [--screenshot FILE]\n", stderr);
    return 2;
  }
  return battery::LoggerMain(1);
}
