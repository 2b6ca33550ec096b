// CommandOutput.h - runs a shell command as a user would and keeps what it printed.
#pragma once

#include <string>

namespace t7test {

struct CommandResult {
  int exitCode;        // -1 when the command did not end normally
  std::string output;  // standard output and standard error, interleaved as printed
};

// Runs `command` through the shell with standard error joined to standard output.
CommandResult RunCommand(const std::string& command);

}  // namespace t7test
