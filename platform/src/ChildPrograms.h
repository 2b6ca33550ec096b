// ChildPrograms.h - the programs this process started, from their start until they are reaped.
// One thread of its own starts them and reaps them: each child is told, before its program runs,
// to take SIGTERM when the thread that started it ends, and that thread lives as long as the
// process, so the children end with the process however it ends (a signal that kills it too). The
// thread watches each running child through a pidfd and reaps it as soon as it ends, so no ended
// child lingers as a zombie; its exit code is kept (the last 64 of them) until it is waited for.
// The thread is made by the first start, never before: waiting and ending what runs start none, so
// a process that started no program ends without making one. At most kMostProgramsRunning
// children run at once. Thread-safe; nothing here throws.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

class ChildPrograms {
 public:
  // The one of the process, made on first use and never destroyed: its thread runs to the end.
  static ChildPrograms& Instance();

  // Runs the program file with the arguments (the first being the program's name) and environment
  // ("NAME=value" entries). The child's process id, or a negative errno: -EAGAIN when as many
  // children as may run are running, -ENOMEM when the thread that starts them can't be made.
  int Start(const std::string& file, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment);
  // The exit code of a child this process started (128 + the signal that ended it), once it ended
  // within the time (platform::kInfinite: no limit); -1 otherwise, and for a child whose code was
  // taken already.
  int Wait(int processId, uint32_t timeoutMs);
  // SIGTERM to every running child, SIGKILL to those still running after `graceMs`; returns once
  // they are reaped (at once when none runs).
  void EndAll(uint32_t graceMs);

 private:
  struct Child {
    pid_t processId;
    int descriptor;  // its pidfd
  };
  struct Request {
    const std::string* file;
    const std::vector<std::string>* arguments;
    const std::vector<std::string>* environment;
    int result = 0;
    bool done = false;
  };

  ChildPrograms();
  void Run();
  // Forks and runs the request's program (on the thread); the process id, or a negative errno.
  static int Spawn(const Request& request);
  void Reap(pid_t processId);
  void Wake();
  // Makes the thread unless it runs; false when it can't be made. With the lock held.
  bool StartThread();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Child> m_running;
  std::deque<std::pair<pid_t, int>> m_ended;  // process id and exit code, not yet waited for
  std::vector<Request*> m_requests;
  int m_wake = -1;  // an eventfd the thread polls beside the children
  bool m_threadRuns = false;
};

}  // namespace platform::process
