// WindowDirectory.h - the top-level windows of every process of one device root (internal to the
// platform library), so that a program finds, and posts to, the windows of another program.
//
// The table is the file ".windows" at the device root (only when the root folder exists): a line per
// window with its process (id and start time, so a reused id is never taken for a live process),
// its handle in that process, whether it is shown, its class, its text and the name of its process's
// socket. The file is the user's alone (0600), a regular file of the root itself (a link or anything
// else there is no table) with one link (a hard link to a file elsewhere loses its name to a new
// table before anything is written), of which the first megabyte is read; a rewrite reserves its
// room first, so that a full disk leaves the table as it was. Every reader and writer holds an flock
// on the file; a writer drops the lines of processes that have ended, and readers skip them, so a
// process that dies without tidying up leaves nothing behind that can be found.
//
// Messages reach another process through a datagram socket of its own in the abstract namespace,
// under a name chosen at random when it is made (so no one can take it first) and written in the
// table; its receiving thread posts them to the window's queue in that process, so they are handled
// there, on the thread that made the window. Anyone can send to such a socket: the receiver takes a
// request only from a process of its own user (the kernel's credentials of each datagram) that
// names the table the window is published in, that of its own device root; what happens to the
// request then is the window manager's to decide (ReceiveShared in window_state.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::window::detail {

// Who a window belongs to: a process as it started (ids are reused, start times are not).
struct ProcessKey {
  int32_t id = 0;
  uint64_t start = 0;
  bool operator==(const ProcessKey& other) const { return id == other.id && start == other.start; }
};

struct SharedWindow {
  ProcessKey process;
  uint64_t handle = 0;  // in its own process
  bool shown = false;
  std::u16string className;
  std::u16string text;
  std::string socket;  // the abstract name of its process's socket
};

// What one process asks of another's window.
enum class Request : uint32_t { kPost = 1, kBringToFront = 2 };

// One request as it travels: this header, then the sender's table path (the rest of the datagram).
struct Packet {
  uint64_t handle;  // the window in the receiving process
  uint32_t request;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

class WindowDirectory {
 public:
  // This process as it started.
  static ProcessKey Self();
  static bool IsAlive(const ProcessKey& process);

  // The table of the current device root, an absolute path without links; empty when the root
  // folder does not exist.
  static std::string CurrentTable();
  // Adds or replaces this process's line for the window (and starts this process's receiver, so the
  // window can be posted to); false when the table can't be written.
  static bool Publish(const std::string& table, SharedWindow window);
  static void Withdraw(const std::string& table, uint64_t handle);
  // The windows of the other live processes, in the order they were added.
  static std::vector<SharedWindow> Others(const std::string& table);
  // That window, while its process lives and it is in the table.
  static std::optional<SharedWindow> Lookup(const std::string& table, const ProcessKey& process, uint64_t handle);

  // Hands the request to the window's process (the window as `table` has it); false when that
  // process does not take it.
  static bool Deliver(const std::string& table, const SharedWindow& window, Request request, uint32_t message,
                      uintptr_t wParam, intptr_t lParam);
};

}  // namespace platform::window::detail
