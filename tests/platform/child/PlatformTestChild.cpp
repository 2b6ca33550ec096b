// PlatformTestChild.cpp - a program for the process tests: writes its arguments, one a line, to
// "child-args.txt" in the device root it was given, and exits with its first argument as the code;
// with the first argument "sleep" it waits a minute first; with "starter" it starts itself as
// "PlatformTestChild.exe sleep" through the platform, writes that child's process id to
// "grandchild.txt" and waits a minute.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process.h"

int main(int argc, char** argv) {
  const char* root = std::getenv("TESSEL7_ROOT");
  if (!root) return 100;
  {
    std::ofstream out(std::string(root) + "/child-args.txt");
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  }
  if (argc > 1 && std::string(argv[1]) == "starter") {
    platform::process::RegisterStandIn(u"\\windows\\PlatformTestChild.exe", "PlatformTestChild");
    platform::process::Started started;
    if (!platform::process::Start(u"PlatformTestChild.exe", u"sleep", &started)) return 101;
    std::ofstream(std::string(root) + "/grandchild.txt.part") << started.processId << '\n';
    std::rename((std::string(root) + "/grandchild.txt.part").c_str(), (std::string(root) + "/grandchild.txt").c_str());
    ::sleep(60);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "sleep") ::sleep(60);
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
