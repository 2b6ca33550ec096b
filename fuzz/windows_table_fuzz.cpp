// windows_table_fuzz.cpp - libFuzzer target: the table of the windows that the processes of a device
// root share (".windows" at the root), as another program could have left it.
// The bytes are the table's text. A line whose first field is "*" stands for a window of a live
// process (the target writes process 1 and its start time there), so that what the reader takes
// can be checked: once this process has published a window in the table (which writes the table
// anew from what it read), the windows of the others read from it must be those read before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "WindowDirectory.h"

namespace platform::window::detail {

// Requests from other processes are not this target's to take.
void ReceiveShared(const std::string&, uint64_t, Request, uint32_t, uintptr_t, intptr_t) {}

}  // namespace platform::window::detail

namespace {

using platform::window::detail::SharedWindow;
using platform::window::detail::WindowDirectory;

const std::string& Table() {
  static const fuzz::TempFolder folder("t7windows");
  static const std::string table = folder.Path() + "/.windows";
  return table;
}

// "1 <start>": process 1 as it started.
const std::string& LiveProcess() {
  static const std::string live = [] {
    std::ifstream stat("/proc/1/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // fields 3 to 22, the start time last
    return "1 " + field;
  }();
  return live;
}

bool Same(const std::vector<SharedWindow>& a, const std::vector<SharedWindow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i].process == b[i].process) || a[i].handle != b[i].handle || a[i].shown != b[i].shown ||
        a[i].className != b[i].className || a[i].text != b[i].text || a[i].socket != b[i].socket)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);)
    text += (line.rfind("* ", 0) == 0 ? LiveProcess() + line.substr(1) : line) + '\n';
  {
    std::ofstream table(Table(), std::ios::binary | std::ios::trunc);
    table << text;
  }
  const std::vector<SharedWindow> before = WindowDirectory::Others(Table());
  for (const SharedWindow& window : before) WindowDirectory::Lookup(Table(), window.process, window.handle);
  SharedWindow mine;
  mine.process = WindowDirectory::Self();
  mine.handle = 0x10000;
  mine.className = u"Fuzz";
  if (!WindowDirectory::Publish(Table(), mine)) std::abort();
  if (!Same(WindowDirectory::Others(Table()), before)) __builtin_trap();
  WindowDirectory::Withdraw(Table(), mine.handle);
  return 0;
}
