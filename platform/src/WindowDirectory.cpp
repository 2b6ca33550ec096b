// WindowDirectory.cpp - the shared table of top-level windows and the sockets that carry requests
// to another process's windows.
#include "WindowDirectory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "UniqueFd.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "window_state.h"

namespace platform::window::detail {
namespace {

constexpr char kTableName[] = "/.windows";
constexpr char kNoSocket[] = "-";
// Lines past this are not read: a table of every window of a device is a few kilobytes.
constexpr size_t kLargestTable = size_t{1} << 20;
// Opens of the table for writing that find its name given to another file since.
constexpr int kOpenAttempts = 8;

// The start time of a process in clock ticks since boot (field 22 of its stat line), or nothing
// when it is not there or has ended (a zombie still has a stat line).
std::optional<uint64_t> StartOf(int32_t processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") return std::nullopt;
  std::string field;
  for (int i = 0; i < 18; ++i) fields >> field;  // fields 4 to 21
  uint64_t start = 0;
  if (!(fields >> start)) return std::nullopt;
  return start;
}

// A name chosen afresh by each process, so nobody can take it before the process binds it; the
// others find it in the table.
std::optional<std::string> RandomSocketName() {
  unsigned char bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return std::nullopt;
  std::string name = "tessel7-windows-";
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    name += hex;
  }
  return name;
}

// The abstract-namespace address of a socket name.
socklen_t AddressOf(const std::string& name, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  const size_t length = std::min(name.size(), sizeof address->sun_path - 1);
  std::memcpy(address->sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Whether the kernel says the datagram came from a process of this process's user. Descriptors
// passed along are closed unread.
bool FromThisUser(msghdr& header) {
  bool sameUser = false;
  for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
    if (part->cmsg_level != SOL_SOCKET) continue;
    if (part->cmsg_type == SCM_CREDENTIALS && part->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred sender;
      std::memcpy(&sender, CMSG_DATA(part), sizeof sender);
      sameUser = sender.uid == ::getuid();
    } else if (part->cmsg_type == SCM_RIGHTS) {
      const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int descriptor;
        std::memcpy(&descriptor, CMSG_DATA(part) + i * sizeof(int), sizeof descriptor);
        ::close(descriptor);
      }
    }
  }
  return sameUser;
}

void Receive(int socket) {
  std::vector<char> buffer(sizeof(Packet) + PATH_MAX);
  for (;;) {
    iovec content{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 4)];
    msghdr header{};
    header.msg_iov = &content;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;
    if (!FromThisUser(header) || static_cast<size_t>(got) < sizeof(Packet) || (header.msg_flags & MSG_TRUNC))
      continue;
    Packet packet;
    std::memcpy(&packet, buffer.data(), sizeof packet);
    const std::string table(buffer.data() + sizeof packet, static_cast<size_t>(got) - sizeof packet);
    ReceiveShared(table, packet.handle, static_cast<Request>(packet.request), packet.message,
                  static_cast<uintptr_t>(packet.wParam), static_cast<intptr_t>(packet.lParam));
  }
}

// Starts the receiving thread of this process once (again in a child made by fork, which has none);
// the name of its socket, or nothing when there is none.
std::optional<std::string> StartReceiver() {
  static std::mutex lock;
  static int32_t receiverOf = 0;
  static std::string name;
  std::lock_guard<std::mutex> guard(lock);
  const int32_t self = WindowDirectory::Self().id;
  if (receiverOf == self) return name;
  const auto fresh = RandomSocketName();
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  sockaddr_un address;
  if (!fresh || socket < 0 || ::setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::bind(socket, reinterpret_cast<sockaddr*>(&address), AddressOf(*fresh, &address)) != 0) {
    DebugOutput(u"Windows of this process can't be reached from others: " + Utf8ToUtf16(std::strerror(errno)) +
                u"\n");
    if (socket >= 0) ::close(socket);
    return std::nullopt;
  }
  receiverOf = self;
  name = *fresh;
  std::thread(Receive, socket).detach();
  return name;
}

// The table file opened and locked (shared or exclusive) for the life of the object.
class LockedTable {
 public:
  // Only a regular file of the root itself is the table: a link is not followed, and nothing else
  // (a FIFO) is waited on. A writer writes the table in place, so it takes only a table with one
  // link: one with others (a hard link to a file elsewhere) loses its name, and a new table is made
  // (the windows it listed publish themselves again as they change); a table whose name was given to
  // a new one while the writer waited for its lock is left for the new one.
  LockedTable(const std::string& path, bool write) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      host::UniqueFd fd(
          ::open(path.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
      struct stat st, named;
      if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
          ::flock(fd.Get(), write ? LOCK_EX : LOCK_SH) != 0)
        return;
      if (write && (::fstat(fd.Get(), &st) != 0 || ::lstat(path.c_str(), &named) != 0 ||
                    named.st_dev != st.st_dev || named.st_ino != st.st_ino))
        continue;
      if (write && st.st_nlink != 1) {
        DebugOutput(u"The table of shared windows " + Utf8ToUtf16(path) +
                    u" has other links (a hard link to it from elsewhere): a new table is made\n");
        ::unlink(path.c_str());
        continue;
      }
      m_fd = fd.Release();
      return;
    }
  }
  ~LockedTable() {
    if (m_fd >= 0) ::close(m_fd);  // lets go of the lock
  }
  LockedTable(const LockedTable&) = delete;
  LockedTable& operator=(const LockedTable&) = delete;

  bool IsOpen() const { return m_fd >= 0; }

  // The windows of live processes; a line that is not whole is skipped.
  std::vector<SharedWindow> Read() const {
    std::string content;
    char buffer[4096];
    ssize_t got;
    off_t offset = 0;
    while (content.size() <= kLargestTable && (got = ::pread(m_fd, buffer, sizeof buffer, offset)) > 0) {
      content.append(buffer, static_cast<size_t>(got));
      offset += got;
    }
    if (content.size() > kLargestTable) content.resize(content.rfind('\n', kLargestTable) + 1);
    std::vector<SharedWindow> windows;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line))
      if (auto window = Parse(line); window && WindowDirectory::IsAlive(window->process))
        windows.push_back(std::move(*window));
    return windows;
  }

  bool Write(const std::vector<SharedWindow>& windows) const {
    std::string content;
    for (const SharedWindow& window : windows) content += Format(window);
    // The room is reserved first, so that a full disk leaves the table as it was.
    return (content.empty() || ::posix_fallocate(m_fd, 0, static_cast<off_t>(content.size())) == 0) &&
           ::pwrite(m_fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()) &&
           ::ftruncate(m_fd, static_cast<off_t>(content.size())) == 0;
  }

 private:
  // UTF-16 units as four hex digits each ("-" when empty), so any text fits on one line.
  static std::string Hex(const std::u16string& text) {
    if (text.empty()) return "-";
    std::string hex;
    char unit[5];
    for (char16_t c : text) {
      std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
      hex += unit;
    }
    return hex;
  }
  static std::optional<std::u16string> Unhex(const std::string& hex) {
    if (hex == "-") return std::u16string();
    if (hex.size() % 4 != 0) return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i < hex.size(); i += 4) {
      char* end = nullptr;
      const std::string unit = hex.substr(i, 4);
      const unsigned long value = std::strtoul(unit.c_str(), &end, 16);
      if (*end) return std::nullopt;
      text += static_cast<char16_t>(value);
    }
    return text;
  }
  static std::string Format(const SharedWindow& window) {
    return std::to_string(window.process.id) + ' ' + std::to_string(window.process.start) + ' ' +
           std::to_string(window.handle) + ' ' + (window.shown ? '1' : '0') + ' ' + Hex(window.className) + ' ' +
           Hex(window.text) + ' ' + (window.socket.empty() ? kNoSocket : window.socket) + '\n';
  }
  static std::optional<SharedWindow> Parse(const std::string& line) {
    std::istringstream fields(line);
    SharedWindow window;
    int shown = 0;
    std::string className, text;
    if (!(fields >> window.process.id >> window.process.start >> window.handle >> shown >> className >> text >>
          window.socket))
      return std::nullopt;
    if (window.socket == kNoSocket) window.socket.clear();
    auto classUnits = Unhex(className), textUnits = Unhex(text);
    if (!classUnits || !textUnits) return std::nullopt;
    window.shown = shown != 0;
    window.className = std::move(*classUnits);
    window.text = std::move(*textUnits);
    return window;
  }

  int m_fd = -1;
};

}  // namespace

ProcessKey WindowDirectory::Self() {
  static std::mutex lock;
  static ProcessKey self;
  std::lock_guard<std::mutex> guard(lock);
  const int32_t id = static_cast<int32_t>(::getpid());
  if (self.id != id) self = {id, StartOf(id).value_or(0)};
  return self;
}

bool WindowDirectory::IsAlive(const ProcessKey& process) {
  if (process == Self()) return true;  // this process's own entries need no look in /proc
  const auto start = StartOf(process.id);
  return start && *start == process.start;
}

std::string WindowDirectory::CurrentTable() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(files::DeviceRoot(), error);
  return !error && std::filesystem::is_directory(root, error) ? root.string() + kTableName : std::string();
}

bool WindowDirectory::Publish(const std::string& table, SharedWindow window) {
  window.socket = StartReceiver().value_or(std::string());
  LockedTable locked(table, true);
  if (!locked.IsOpen()) return false;
  std::vector<SharedWindow> windows = locked.Read();
  const ProcessKey self = Self();
  for (SharedWindow& entry : windows) {
    if (entry.process == self && entry.handle == window.handle) {
      entry = window;
      return locked.Write(windows);
    }
  }
  windows.push_back(window);
  return locked.Write(windows);
}

void WindowDirectory::Withdraw(const std::string& table, uint64_t handle) {
  LockedTable locked(table, true);
  if (!locked.IsOpen()) return;
  std::vector<SharedWindow> windows = locked.Read();
  const ProcessKey self = Self();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [&](const SharedWindow& w) { return w.process == self && w.handle == handle; }),
                windows.end());
  locked.Write(windows);
}

std::vector<SharedWindow> WindowDirectory::Others(const std::string& table) {
  if (table.empty()) return {};
  LockedTable locked(table, false);
  if (!locked.IsOpen()) return {};
  std::vector<SharedWindow> windows = locked.Read();
  const ProcessKey self = Self();
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const SharedWindow& w) { return w.process == self; }),
                windows.end());
  return windows;
}

std::optional<SharedWindow> WindowDirectory::Lookup(const std::string& table, const ProcessKey& process,
                                                    uint64_t handle) {
  for (SharedWindow& window : Others(table))
    if (window.process == process && window.handle == handle) return std::move(window);
  return std::nullopt;
}

bool WindowDirectory::Deliver(const std::string& table, const SharedWindow& window, Request request,
                              uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window.socket.empty()) return false;
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  sockaddr_un address;
  const socklen_t length = AddressOf(window.socket, &address);
  const Packet packet{window.handle, static_cast<uint32_t>(request), message, static_cast<uint64_t>(wParam),
                      static_cast<int64_t>(lParam)};
  std::string datagram(reinterpret_cast<const char*>(&packet), sizeof packet);
  datagram += table;
  const bool sent = ::sendto(socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&address), length) == static_cast<ssize_t>(datagram.size());
  ::close(socket);
  return sent;
}

}  // namespace platform::window::detail
