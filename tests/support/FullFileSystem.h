// FullFileSystem.h - runs part of a test in a child process on a file system that is full: a small
// tmpfs of its own, mounted in the child's own mount namespace (nothing outside the child sees it,
// and it goes with the child), filled to its last block. A fault that a full disk brings (SIGBUS on a
// mapped page without room) then ends only the child, and the test reads how it ended. Making the
// namespace needs root or unprivileged user namespaces; without either the test is skipped with the
// reason.
#pragma once

#include <functional>
#include <string>

namespace t7test {

struct ChildOutcome {
  std::string skipped;  // why the child could not be set up; empty when it ran
  int exitCode = -1;    // what the body returned, when it ended by itself
  int signal = 0;       // the signal that ended it, else 0
};

// Runs `body(folder)` in a forked child, `folder` the root of the full file system; the child exits
// with what the body returns.
ChildOutcome OnFullFileSystem(const std::function<int(const std::string& folder)>& body);

// In the body: gives the file system its room back (the file that fills it goes), and fills it again.
void MakeRoom(const std::string& folder);
void FillUp(const std::string& folder);

}  // namespace t7test
