// XvfbServer.h - a private virtual X server (Xvfb) for tests that need a real display.
// Each server picks a display number of its own (Xvfb's -displayfd takes the first free one under
// its lock files), so tests running side by side never share one. The server is stopped when the
// object goes, or with the process that started it at the latest.
// The platform keeps one X connection for the life of a process, made from DISPLAY on first use: a
// test that draws into X windows in its own process uses ForThisProcess before anything opens it.
#pragma once

#include <sys/types.h>

#include <string>

namespace t7test {

class XvfbServer {
 public:
  // Starts a server with one screen of the given size and depth; Running tells whether it did.
  XvfbServer(int width, int height, int depth);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // A server of depth 24 for this process, with DISPLAY set to it; started on the first call and
  // kept until the process ends.
  static const XvfbServer& ForThisProcess();

  bool Running() const { return !m_display.empty(); }
  // The display name, such as ":3"; empty when the server did not start.
  const std::string& Display() const { return m_display; }
  // Why the server did not start.
  const std::string& Failure() const { return m_failure; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
  std::string m_failure;
};

}  // namespace t7test
