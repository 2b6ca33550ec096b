// CommandOutput.cpp - a shell command's exit code and output, through popen.
#include "support/CommandOutput.h"

#include <sys/wait.h>

#include <cstdio>

namespace t7test {

CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* run = ::popen((command + " 2>&1").c_str(), "r");
  if (!run) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, run)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(run);
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace t7test
