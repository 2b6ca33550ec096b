// PeakMemory.cpp - the peak growth of resident memory, measured in a forked child.
#include "support/PeakMemory.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace t7test {
namespace {

// The peak resident memory of this process so far, in KiB.
long HighWaterKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

long PeakGrowthHereKib(const std::function<void()>& body) {
  // Memory freed but kept would be taken again without showing: it goes back to the system first,
  // and the peak starts anew at what is resident then.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = HighWaterKib();
  body();
  return HighWaterKib() - before;
}

long PeakGrowthKib(const std::function<void()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const long growth = PeakGrowthHereKib(body);
    const bool sent = write(channel[1], &growth, sizeof growth) == sizeof growth;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  long growth = -1;
  if (child < 0 || read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return growth;
}

}  // namespace t7test
