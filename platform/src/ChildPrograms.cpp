// ChildPrograms.cpp - starting programs from a thread of their own with fork and execve, the
// parent-death signal set in between, and reaping them through pidfds as they end.
#include "ChildPrograms.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "platform/thread.h"

namespace platform::process {
namespace {

// The 65th exit code that nobody waited for pushes out the oldest, so the list can't grow without
// end.
constexpr size_t kEndedKept = 64;

// A program that returned 3 gives 3; one ended by SIGKILL (9) gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Builds the null-terminated array execve expects. The pointers lead into the strings of `texts`,
// which must outlive the result unchanged.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildPrograms& ChildPrograms::Instance() {
  static ChildPrograms* children = new ChildPrograms();
  return *children;
}

// Non-blocking, so neither a write nor a read of the counter can hold up its caller. If the
// eventfd can't be made, m_wake is negative and Start refuses every request.
ChildPrograms::ChildPrograms() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool ChildPrograms::StartThread() {
  if (m_threadRuns) return true;
  try {
    // Detaching is possible because the instance is never destroyed, so `this` stays valid for as
    // long as the thread runs.
    std::thread(&ChildPrograms::Run, this).detach();
  } catch (const std::system_error&) {
    return false;
  }
  m_threadRuns = true;
  return true;
}

void ChildPrograms::Wake() {
  const uint64_t one = 1;
  while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

int ChildPrograms::Start(const std::string& file, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  if (m_wake < 0) return -EMFILE;
  std::unique_lock<std::mutex> lock(m_lock);
  // Queued requests count as well, or several callers at once could pass the check together and
  // exceed the limit.
  if (m_running.size() + m_requests.size() >= static_cast<size_t>(kMostProgramsRunning)) return -EAGAIN;
  if (!StartThread()) return -ENOMEM;
  // The request lives on this stack and the thread holds a bare pointer to it, so Start must not
  // return before `done` is set. The wait below has no timeout for that reason.
  Request request{&file, &arguments, &environment};
  m_requests.push_back(&request);
  Wake();
  m_changed.wait(lock, [&] { return request.done; });
  return request.result;
}

int ChildPrograms::Spawn(const Request& request) {
  // Everything the child needs is made before the fork: between fork and execve it only makes
  // system calls.
  const std::vector<char*> argv = Pointers(*request.arguments);
  const std::vector<char*> envp = Pointers(*request.environment);
  const char* file = request.file->c_str();
  int failure[2];  // the child writes execve's errno here; a successful execve closes it
  // The pipe tells a failed execve from a successful one: success closes the child's write end
  // through O_CLOEXEC, and the parent reads end of file instead of an errno.
  if (::pipe2(failure, O_CLOEXEC) != 0) return -errno;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    if (::getppid() != parent) ::_exit(127);  // the parent ended before the signal was set
    ::execve(file, argv.data(), envp.data());
    const int error = errno;
    (void)!::write(failure[1], &error, sizeof error);
    ::_exit(127);
  }
  // Saved before close can change errno. The parent must close its own write end before reading,
  // or the read would never see the end of file.
  const int forkError = errno;
  ::close(failure[1]);
  if (child < 0) {
    ::close(failure[0]);
    return -forkError;
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(failure[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(failure[0]);
  // No full errno arrived, so execve wasn't reported as failed and the child is handed to Run to
  // be watched.
  if (got != static_cast<ssize_t>(sizeof error)) return child;
  // This child never enters m_running, so Reap won't collect it; without this wait it would stay a
  // zombie.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return -error;
}

// Called with the lock held. Moves a child from m_running to m_ended, so Wait sees both changes at
// once. If waitpid fails, the child is dropped without a code and Wait answers -1.
void ChildPrograms::Reap(pid_t processId) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(processId, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return;  // still running
  const auto child = std::find_if(m_running.begin(), m_running.end(),
                                  [processId](const Child& c) { return c.processId == processId; });
  if (child == m_running.end()) return;
  ::close(child->descriptor);
  m_running.erase(child);
  if (result == processId) {
    m_ended.emplace_back(processId, ExitCodeOf(status));
    if (m_ended.size() > kEndedKept) m_ended.pop_front();
  }
}

void ChildPrograms::Run() {
  std::vector<pollfd> watched;
  std::vector<pid_t> processIds;
  for (;;) {
    // Slot 0 is the eventfd, so the child in slot i has its id in processIds[i - 1].
    watched.assign(1, pollfd{m_wake, POLLIN, 0});
    processIds.clear();
    {
      // The lock covers just the copying. Holding it through poll would block Start and Wait until
      // some child ended.
      std::lock_guard<std::mutex> guard(m_lock);
      for (const Child& child : m_running) {
        watched.push_back(pollfd{child.descriptor, POLLIN, 0});
        processIds.push_back(child.processId);
      }
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;  // EINTR
    if (watched[0].revents) {
      // Reading resets the counter; otherwise poll would return at once on every round.
      uint64_t count;
      (void)!::read(m_wake, &count, sizeof count);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 1; i < watched.size(); ++i)
      if (watched[i].revents) Reap(processIds[i - 1]);
    for (Request* request : std::exchange(m_requests, {})) {
      request->result = Spawn(*request);
      if (request->result > 0) {
        // The id can't have been reused even if the child has already ended, because it isn't
        // reaped yet. The pidfd becomes readable when the child ends, which wakes poll.
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, request->result, 0));
        if (descriptor >= 0) {
          m_running.push_back({request->result, descriptor});
        } else {  // a child that can't be watched can't be reaped in time: it does not run
          const int error = errno;
          ::kill(request->result, SIGKILL);
          while (::waitpid(request->result, nullptr, 0) < 0 && errno == EINTR) {
          }
          request->result = -error;
        }
      }
      request->done = true;
    }
    // Start, Wait and EndAll share this condition variable, each with its own predicate, so all of
    // them have to be woken.
    m_changed.notify_all();
  }
}

// An id that isn't running passes the predicate at once, so an unknown child gives -1 without
// waiting. A timeout of 0 just asks how things stand.
int ChildPrograms::Wait(int processId, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  const auto ended = [&] {
    return std::find_if(m_ended.begin(), m_ended.end(), [processId](const auto& e) { return e.first == processId; });
  };
  const auto running = [&] {
    return std::any_of(m_running.begin(), m_running.end(),
                       [processId](const Child& c) { return c.processId == processId; });
  };
  if (timeoutMs == kInfinite)
    m_changed.wait(lock, [&] { return !running(); });
  else
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !running(); });
  const auto found = ended();
  if (found == m_ended.end()) return -1;
  const int code = found->second;
  m_ended.erase(found);
  return code;
}

void ChildPrograms::EndAll(uint32_t graceMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  for (int signal : {SIGTERM, SIGKILL}) {
    if (m_running.empty()) return;
    // Reaping needs the same lock, so the ids in m_running still belong to these children and the
    // signal can't hit a stranger. The wait below releases the lock, letting Run reap.
    for (const Child& child : m_running) ::kill(child.processId, signal);
    // After SIGKILL the children end at once; the bound only keeps a child stuck in the kernel
    // from holding the caller for ever.
    m_changed.wait_for(lock, std::chrono::milliseconds(signal == SIGTERM ? graceMs : 10000),
                       [this] { return m_running.empty(); });
  }
}

}  // namespace platform::process
