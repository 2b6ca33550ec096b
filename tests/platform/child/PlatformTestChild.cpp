// PlatformTestChild.cpp - a program for the process tests: writes its arguments, one a line, to
// "child-args.txt" in the device root it was given, and exits with its first argument as the code;
// with the first argument "sleep" it waits a minute first.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* root = std::getenv("TESSEL7_ROOT");
  if (!root) return 100;
  {
    std::ofstream out(std::string(root) + "/child-args.txt");
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  }
  if (argc > 1 && std::string(argv[1]) == "sleep") ::sleep(60);
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
