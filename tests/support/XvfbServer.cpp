// XvfbServer.cpp - starts and stops a private Xvfb; see XvfbServer.h.
#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace t7test {
namespace {

// How long a server may take to say which display it took: ample for a busy machine, since a test
// that finds no server is skipped.
constexpr std::chrono::seconds kStartTimeout{60};

// Reads the display number Xvfb writes to `fd` once it accepts connections, up to the newline.
// Empty when the server ended or took too long.
std::string ReadDisplayNumber(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string number;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {};
    char c = 0;
    if (read(fd, &c, 1) != 1) return {};
    if (c == '\n') return number;
    number += c;
  }
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, int depth) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    m_failure = "no pipe for Xvfb";
    return;
  }
  // Everything the child needs is made before the fork: it only redirects and executes.
  const pid_t parent = getpid();
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  const int childFd = 3;
  const std::string fdText = std::to_string(childFd);
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    dup2(channel[1], childFd);  // the copy keeps no close-on-exec flag
    execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  if (m_pid < 0) {
    close(channel[0]);
    m_failure = "could not start a process for Xvfb";
    return;
  }
  const std::string number = ReadDisplayNumber(channel[0]);
  close(channel[0]);
  if (number.empty()) {
    m_failure = "Xvfb did not start (is the xvfb package installed?) for a screen of " + screen;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return;
  }
  m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

const XvfbServer& XvfbServer::ForThisProcess() {
  // Never destroyed: the platform's X connection may be read until the process ends, and the
  // server goes with the process.
  static const XvfbServer* server = [] {
    auto* started = new XvfbServer(640, 480, 24);
    if (started->Running()) setenv("DISPLAY", started->Display().c_str(), 1);
    return started;
  }();
  return *server;
}

}  // namespace t7test
