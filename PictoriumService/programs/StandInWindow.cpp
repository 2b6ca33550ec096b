// StandInWindow.cpp - the stand-in programs' window and message loop.
#include "StandInWindow.h"

#include <string>

#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace standin {
namespace {

namespace window = platform::window;

// Keeps a program alive as nothing more than a hidden window. MakeWindow ties a window to this
// procedure, and RunUntilClosed then pumps its messages. The close message destroys the window,
// the destroy message posts a quit with code 0, and that quit ends the loop.
intptr_t Procedure(window::Handle self, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kCloseMessage:
      window::Destroy(self);
      return 0;
    case window::msg::kDestroy:
      window::PostQuit(0);
      return 0;
  }
  return window::DefaultProcedure(self, message, wParam, lParam);
}

}  // namespace

bool WriteTickCount() {
  return platform::registry::WriteDword(platform::registry::kLocalMachine, kAlbumKey, u"tickcount",
                                        platform::TickCount()) == 0;
}

bool MakeWindow(std::u16string_view className) {
  window::RegisterClass({std::u16string(className), &Procedure, 0});
  return window::Create(className, className, 0, 0, 0, 0, 0, nullptr, nullptr) != nullptr;
}

int RunUntilClosed() {
  window::Message message;
  while (window::Get(&message)) window::Dispatch(message);
  // The loop ends on the quit message, so wParam holds the code given to PostQuit.
  return static_cast<int>(message.wParam);
}

}  // namespace standin
