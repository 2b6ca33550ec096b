// WindowDirectory.cpp - the shared table of top-level windows and the sockets that carry requests
// to another process's windows.
#include "WindowDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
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

#include "platform/debug.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "window_state.h"

namespace platform::window::detail {
namespace {

constexpr char kTableName[] = "/.windows";

// What travels between processes: one request for one window.
struct Packet {
  uint64_t handle;
  uint32_t request;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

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

std::string SocketName(const ProcessKey& process) {
  return "tessel7-windows-" + std::to_string(process.id) + "-" + std::to_string(process.start);
}

// The abstract-namespace address of a process's socket.
socklen_t AddressOf(const ProcessKey& process, sockaddr_un* address) {
  const std::string name = SocketName(process);
  *address = {};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

void Receive(int socket) {
  for (;;) {
    Packet packet;
    const ssize_t got = ::recv(socket, &packet, sizeof packet, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;
    if (got != sizeof packet) continue;
    const auto window = reinterpret_cast<Handle>(static_cast<uintptr_t>(packet.handle));
    if (static_cast<Request>(packet.request) == Request::kBringToFront)
      Post(window, kBringToFrontRequest, 0, 0);
    else if (static_cast<Request>(packet.request) == Request::kPost)
      Post(window, packet.message, static_cast<uintptr_t>(packet.wParam), static_cast<intptr_t>(packet.lParam));
  }
}

// Starts the receiving thread of this process once (again in a child made by fork, which has none).
void StartReceiver() {
  static std::mutex lock;
  static int32_t receiverOf = 0;
  std::lock_guard<std::mutex> guard(lock);
  const ProcessKey self = WindowDirectory::Self();
  if (receiverOf == self.id) return;
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  const socklen_t length = AddressOf(self, &address);
  if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    DebugOutput(u"Windows of this process can't be reached from others: " + Utf8ToUtf16(std::strerror(errno)) +
                u"\n");
    if (socket >= 0) ::close(socket);
    return;
  }
  receiverOf = self.id;
  std::thread(Receive, socket).detach();
}

// The table file opened and locked (shared or exclusive) for the life of the object.
class LockedTable {
 public:
  LockedTable(const std::string& path, bool write) {
    m_fd = ::open(path.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
    if (m_fd >= 0 && ::flock(m_fd, write ? LOCK_EX : LOCK_SH) != 0) {
      ::close(m_fd);
      m_fd = -1;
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
    while ((got = ::pread(m_fd, buffer, sizeof buffer, offset)) > 0) {
      content.append(buffer, static_cast<size_t>(got));
      offset += got;
    }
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
    return ::ftruncate(m_fd, 0) == 0 &&
           ::pwrite(m_fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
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
           Hex(window.text) + '\n';
  }
  static std::optional<SharedWindow> Parse(const std::string& line) {
    std::istringstream fields(line);
    SharedWindow window;
    int shown = 0;
    std::string className, text;
    if (!(fields >> window.process.id >> window.process.start >> window.handle >> shown >> className >> text))
      return std::nullopt;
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
  const auto start = StartOf(process.id);
  return start && *start == process.start;
}

std::string WindowDirectory::CurrentTable() {
  const std::string root = files::DeviceRoot();
  std::error_code error;
  return std::filesystem::is_directory(root, error) ? root + kTableName : std::string();
}

bool WindowDirectory::Publish(const std::string& table, const SharedWindow& window) {
  StartReceiver();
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

bool WindowDirectory::Deliver(const ProcessKey& process, uint64_t handle, Request request, uint32_t message,
                              uintptr_t wParam, intptr_t lParam) {
  const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  sockaddr_un address;
  const socklen_t length = AddressOf(process, &address);
  const Packet packet{handle, static_cast<uint32_t>(request), message, static_cast<uint64_t>(wParam),
                      static_cast<int64_t>(lParam)};
  const bool sent = ::sendto(socket, &packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<sockaddr*>(&address), length) == sizeof packet;
  ::close(socket);
  return sent;
}

}  // namespace platform::window::detail
