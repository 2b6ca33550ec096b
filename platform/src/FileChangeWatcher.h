// FileChangeWatcher.h - a thread that reports changes of one file in a folder.
// Watches the folder with inotify (a file that is replaced by a rename, written in place or
// removed is seen) and calls a handler on its own thread for each batch of events that name the
// file, and whenever it is woken. After fork the child has no watcher thread: a copy made by fork
// is left alone, and the child starts its own when it needs one.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace platform::registry {

class FileChangeWatcher {
 public:
  FileChangeWatcher(std::string fileName, std::function<void()> handler);
  ~FileChangeWatcher();  // stops the thread and waits for it, in the process that started it
  FileChangeWatcher(const FileChangeWatcher&) = delete;
  FileChangeWatcher& operator=(const FileChangeWatcher&) = delete;

  // Starts the thread watching `folder`. False when inotify or the thread cannot be had.
  bool Start(const std::string& folder);
  // Watches another folder from now on (a folder that does not exist is not watched).
  void WatchFolder(const std::string& folder);
  // Makes the thread call the handler soon.
  void Wake();
  // False in a child made by fork after Start: the thread does not run there.
  bool RunsInThisProcess() const;

 private:
  static void* Main(void* self);
  void Run();

  const std::string m_fileName;
  const std::function<void()> m_handler;
  int m_inotify = -1;
  int m_wake = -1;
  std::mutex m_watchLock;  // guards m_watch
  int m_watch = -1;
  bool m_started = false;
  pid_t m_process = 0;
  pthread_t m_thread{};
  std::atomic<bool> m_stop{false};
};

}  // namespace platform::registry
