// MapsAtExit.cpp - a library the start-up tests preload into a program: when the program ends, it
// copies the program's memory map (/proc/self/maps), every library it mapped over its run, to the
// file named by T7_MAPS_FILE.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((destructor)) void CopyMapsAtExit() {
  const char* target = std::getenv("T7_MAPS_FILE");
  if (!target) return;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  FILE* out = std::fopen(target, "w");
  char buffer[4096];
  for (size_t n; maps && out && (n = std::fread(buffer, 1, sizeof buffer, maps)) > 0;) std::fwrite(buffer, 1, n, out);
  if (maps) std::fclose(maps);
  if (out) std::fclose(out);
}

}  // namespace
