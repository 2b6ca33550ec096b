// PlatformWindowChild.cpp - a program for the window tests, with two uses.
// "PlatformWindowChild.exe <class> <title>" makes a hidden top-level window of that class and title
// in the device root it was given and pumps its messages until it is killed. What reaches the window
// shows in its title, which the test reads from the other process: a posted kUser with wParam n makes
// it "got n", and being given the focus makes it "focused".
// "PlatformWindowChild.exe post <class> <message> <wParam> <lParam>" posts the message to the first
// window of that class, and ends with 0 when the post was taken, 1 when it was refused, 2 for a
// command line it does not understand and 5 when no window was found.
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "platform/window.h"

namespace window = platform::window;

namespace {

intptr_t Procedure(window::Handle self, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case window::msg::kUser:
      window::SetText(self, u"got " + platform::Utf8ToUtf16(std::to_string(wParam)));
      return 0;
    case window::msg::kSetFocus:
      window::SetText(self, u"focused");
      return 0;
  }
  return window::DefaultProcedure(self, message, wParam, lParam);
}

int Post(char** argv) {
  const window::Handle target = window::Find(platform::Utf8ToUtf16(argv[2]));
  if (!target) return 5;
  const auto number = [](const char* text) { return std::strtoll(text, nullptr, 0); };
  return window::Post(target, static_cast<uint32_t>(number(argv[3])), static_cast<uintptr_t>(number(argv[4])),
                      static_cast<intptr_t>(number(argv[5])))
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "post") return Post(argv);
  if (argc != 3) return 2;
  const std::u16string className = platform::Utf8ToUtf16(argv[1]);
  if (!window::RegisterClass({className, &Procedure, 0})) return 3;
  if (!window::Create(className, platform::Utf8ToUtf16(argv[2]), 0, 0, 0, 100, 100, nullptr, nullptr)) return 4;
  window::Message message;
  while (window::Get(&message)) window::Dispatch(message);
  return 0;
}
