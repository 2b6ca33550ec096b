// FileChangeWatcher.cpp - an inotify watch on a folder, filtered to one file name, on its own thread.
#include "FileChangeWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace platform::registry {

FileChangeWatcher::FileChangeWatcher(std::string fileName, std::function<void()> handler)
    : m_fileName(std::move(fileName)), m_handler(std::move(handler)) {}

FileChangeWatcher::~FileChangeWatcher() {
  // In a forked child the thread doesn't exist and joining it could hang, so there just the
  // descriptors are closed.
  if (RunsInThisProcess()) {
    // Set before the wake, so that the thread finds it when poll returns.
    m_stop = true;
    Wake();
    if (pthread_equal(pthread_self(), m_thread))
      pthread_detach(m_thread);  // the process ends from the handler itself
    else
      pthread_join(m_thread, nullptr);
  }
  if (m_inotify >= 0) close(m_inotify);
  if (m_wake >= 0) close(m_wake);
}

bool FileChangeWatcher::Start(const std::string& folder) {
  m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_inotify < 0 || m_wake < 0) return false;
  WatchFolder(folder);
  if (pthread_create(&m_thread, nullptr, &FileChangeWatcher::Main, this) != 0) return false;
  m_started = true;
  m_process = getpid();
  return true;
}

void FileChangeWatcher::WatchFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(m_watchLock);
  if (m_watch >= 0) inotify_rm_watch(m_inotify, m_watch);
  // IN_CLOSE_WRITE reports a file once its writer closes it, not at each write. A folder that
  // can't be watched leaves m_watch at -1, and the next call then has nothing to remove.
  m_watch = inotify_add_watch(m_inotify, folder.c_str(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR);
}

void FileChangeWatcher::Wake() {
  const uint64_t one = 1;
  if (m_wake >= 0) (void)!write(m_wake, &one, sizeof one);
}

bool FileChangeWatcher::RunsInThisProcess() const { return m_started && m_process == getpid(); }

void* FileChangeWatcher::Main(void* self) {
  static_cast<FileChangeWatcher*>(self)->Run();
  return nullptr;
}

void FileChangeWatcher::Run() {
  pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
  // Aligned because the bytes are read in place as inotify_event records.
  alignas(inotify_event) char buffer[4096];
  while (!m_stop) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Checked again after poll, so the wake that stops the thread doesn't call the handler.
    if (m_stop) return;
    bool changed = false;
    uint64_t count;
    while (read(m_wake, &count, sizeof count) > 0) changed = true;
    ssize_t n;
    // Reads until the non-blocking descriptor is empty, so a burst of events leads to one handler
    // call.
    while ((n = read(m_inotify, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        // An overflow means events were lost, perhaps one for this file, so it counts as a change.
        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && m_fileName == event->name)) changed = true;
        // `len` includes the padding after the name, so this lands on the next record.
        p += sizeof(inotify_event) + event->len;
      }
    }
    if (changed) m_handler();
  }
}

}  // namespace platform::registry
