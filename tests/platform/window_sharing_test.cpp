// Tests of the windows shared between the processes of a device root: another process's window is
// found by class and by class and title, a message posted to it arrives there, it comes to the front
// and is gone from every search once its process is killed. A process hears only the processes of
// its own user and device root, only messages whose parameters are plain values, only for the
// windows it published, and no more of them than its queue bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "WindowDirectory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/FullFileSystem.h"
#include "support/Sanitizers.h"
#include "support/TempDeviceRoot.h"
#include "window_state.h"

using namespace platform;
using namespace platform::window;

namespace {

using t7test::Eventually;
using detail::Request;

// A class whose windows keep every message of kUser and above, and key downs, that reaches them.
struct Heard {
  Handle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Heard& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};
std::vector<Heard> g_heard;

intptr_t Listening(Handle self, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message >= msg::kUser || message == msg::kKeyDown) g_heard.push_back({self, message, wParam, lParam});
  return DefaultProcedure(self, message, wParam, lParam);
}

class ListeningWindow {
 public:
  explicit ListeningWindow(Handle parent = nullptr) {
    RegisterClass({u"Listening", &Listening, 0});
    window = Create(u"Listening", u"", parent ? kStyleChild : 0, 0, 0, 10, 10, parent, nullptr);
    g_heard.clear();
  }
  ~ListeningWindow() { Destroy(window); }
  Handle window;
};

// Dispatches the calling thread's messages until one of kUser with wParam `last` was heard.
bool PumpUntilHeard(uintptr_t last) {
  return Eventually([&] {
    Message message;
    while (Peek(&message)) Dispatch(message);
    for (const Heard& h : g_heard)
      if (h.message == msg::kUser && h.wParam == last) return true;
    return false;
  });
}

// Requests sent to this process's socket as any program of this user could send them, past the
// checks Post makes: the socket's name is read from this process's line of the table.
class RawSender {
 public:
  explicit RawSender(const std::string& table) : m_table(table) {
    std::ifstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string pid, skip;
      fields >> pid >> skip >> skip >> skip >> skip >> skip >> m_socket;
      if (pid == std::to_string(getpid())) break;
    }
  }

  // Whether the datagram went out (to be heard or not); safe in a forked child.
  bool Send(Handle window, Request request, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
            const std::string* table = nullptr) const {
    const detail::Packet packet{reinterpret_cast<uintptr_t>(window), static_cast<uint32_t>(request), message, wParam,
                                lParam};
    std::string datagram(reinterpret_cast<const char*>(&packet), sizeof packet);
    datagram += table ? *table : m_table;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, m_socket.data(), m_socket.size());
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    const bool sent = ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + m_socket.size())) ==
                      static_cast<ssize_t>(datagram.size());
    ::close(socket);
    return sent;
  }

 private:
  std::string m_table;
  std::string m_socket;
};

std::string TableOf(const t7test::TempDeviceRoot& root) {
  return std::filesystem::canonical(root.HostFolder()).string() + "/.windows";
}

TEST(WindowSharing, AnotherProcesssWindowIsFoundPostedToBroughtForwardAndGoesWithItsProcess) {
  t7test::TempDeviceRoot root;
  process::Started child;
  t7test::RegisterDevicePrograms();
  ASSERT_TRUE(process::Start(u"PlatformWindowChild.exe", u"ChildClass \"The Child\"", &child));
  Handle found = nullptr;
  ASSERT_TRUE(Eventually([&] { return (found = Find(u"ChildClass")) != nullptr; }));

  EXPECT_EQ(Find(u"childclass", u"THE CHILD"), found) << "class and title, without regard to case";
  EXPECT_EQ(Find({}, u"The Child"), found);
  EXPECT_EQ(Find(u"ChildClass", u"Another"), nullptr);
  EXPECT_EQ(Find(u"ChildClass"), found) << "the same handle each time";
  EXPECT_TRUE(IsWindow(found));
  EXPECT_EQ(ClassName(found), u"ChildClass");
  EXPECT_EQ(GetText(found), u"The Child");
  EXPECT_FALSE(IsVisible(found));

  EXPECT_TRUE(Post(found, msg::kUser, 7, 0));
  EXPECT_TRUE(Eventually([&] { return GetText(found) == u"got 7"; })) << "handled in its own process";

  EXPECT_TRUE(BringToFront(found));
  EXPECT_EQ(GetForeground(), found);
  EXPECT_EQ(ClassName(GetForeground()), u"ChildClass");
  EXPECT_TRUE(Eventually([&] { return IsVisible(found) && GetText(found) == u"focused"; }))
      << "shown and given the focus by its own process";

  ASSERT_EQ(::kill(child.processId, SIGKILL), 0);
  EXPECT_TRUE(Eventually([&] { return Find(u"ChildClass") == nullptr; })) << "even before it is reaped";
  EXPECT_EQ(process::Wait(child.processId, 10000), 128 + SIGKILL);
  EXPECT_FALSE(IsWindow(found));
  EXPECT_FALSE(Post(found, msg::kUser, 8, 0));
  EXPECT_FALSE(BringToFront(found));
  EXPECT_EQ(GetForeground(), nullptr);
  EXPECT_EQ(ClassName(found), u"");
  SetForeground(nullptr);
}

TEST(WindowSharing, WindowsOfAnotherDeviceRootAreNotFound) {
  t7test::TempDeviceRoot root;
  process::Started child;
  t7test::RegisterDevicePrograms();
  ASSERT_TRUE(process::Start(u"PlatformWindowChild.exe", u"RootedClass Rooted", &child));
  ASSERT_TRUE(Eventually([&] { return Find(u"RootedClass") != nullptr; }));
  {
    t7test::TempDeviceRoot other;
    EXPECT_EQ(Find(u"RootedClass"), nullptr) << "another device, other windows";
  }
  ::kill(child.processId, SIGKILL);
  process::Wait(child.processId, 10000);
}

// Runs the child program that posts to the first window of a class; its exit code.
int PostFromChild(const char16_t* arguments) {
  process::Started child;
  t7test::RegisterDevicePrograms();
  if (!process::Start(u"PlatformWindowChild.exe", arguments, &child)) return -1;
  return process::Wait(child.processId, 10000);
}

TEST(WindowSharing, PostRefusesToSendAddressesToAnotherProcess) {
  t7test::TempDeviceRoot root;
  ListeningWindow listening;
  EXPECT_EQ(PostFromChild(u"post Listening 0x000D 100 1"), 1) << "get-text would write where lParam points";
  EXPECT_EQ(PostFromChild(u"post Listening 0x000C 0 1"), 1);
  EXPECT_EQ(PostFromChild(u"post Listening 0x400 2 0"), 0);
  ASSERT_TRUE(PumpUntilHeard(2));
  EXPECT_EQ(GetText(listening.window), u"");
}

TEST(WindowSharing, AnotherUsersProcessIsNotHeard) {
  if (geteuid() != 0) GTEST_SKIP() << "another user is simulated only when the tests run as root";
  t7test::TempDeviceRoot root;
  ListeningWindow listening;
  const RawSender sender(TableOf(root));
  const pid_t child = ::fork();
  if (child == 0) {
    // The name of the socket is no secret (the system lists it); the sender's user decides.
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setgid, 65534) != 0 ||
        ::syscall(SYS_setuid, 65534) != 0)
      ::_exit(2);
    ::_exit(sender.Send(listening.window, Request::kPost, msg::kUser, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0) << "sent as another user";
  EXPECT_TRUE(sender.Send(listening.window, Request::kPost, msg::kUser, 2));
  ASSERT_TRUE(PumpUntilHeard(2));
  EXPECT_EQ(g_heard, (std::vector<Heard>{{listening.window, msg::kUser, 2, 0}}))
      << "the other user's message, sent first, never came";
}

TEST(WindowSharing, RequestsReachOnlyPublishedWindowsOfTheirDeviceRoot) {
  t7test::TempDeviceRoot root;
  ListeningWindow listening;
  ListeningWindow child(listening.window);
  const RawSender sender(TableOf(root));
  const std::string otherTable = "/elsewhere/.windows";
  const Handle top = listening.window;
  struct Case {
    Handle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    const std::string* table;
  };
  for (const Case& c : {Case{top, msg::kGetText, 100, 1, nullptr}, Case{top, msg::kSetText, 0, 1, nullptr},
                        Case{top, msg::kCreate, 0, 1, nullptr}, Case{top, msg::kTimer, 1, 1, nullptr},
                        Case{top, detail::kBringToFrontRequest, 0, 0, nullptr},
                        Case{nullptr, msg::kUser, 3, 0, nullptr}, Case{child.window, msg::kUser, 4, 0, nullptr},
                        Case{reinterpret_cast<Handle>(0x7770000), msg::kUser, 5, 0, nullptr},
                        Case{top, msg::kUser, 6, 0, &otherTable}, Case{top, msg::kKeyDown, 0x41, 0, nullptr},
                        Case{top, msg::kUser + 5, 7, -1, nullptr}, Case{top, msg::kUser, 8, 0, nullptr}})
    EXPECT_TRUE(sender.Send(c.window, Request::kPost, c.message, c.wParam, c.lParam, c.table));
  ASSERT_TRUE(PumpUntilHeard(8));
  EXPECT_EQ(g_heard, (std::vector<Heard>{{top, msg::kKeyDown, 0x41, 0}, {top, msg::kUser + 5, 7, -1},
                                         {top, msg::kUser, 8, 0}}));
  EXPECT_EQ(GetText(top), u"") << "no text was set from outside";
}

TEST(WindowSharing, AFloodFromOtherProcessesStopsAtTheQueuesBound) {
  t7test::TempDeviceRoot root;
  ListeningWindow flooded;
  const RawSender sender(TableOf(root));
  // A window of another thread, whose message says when every request sent before it was taken.
  std::promise<Handle> made;
  std::promise<void> reached;
  std::thread other([&] {
    ListeningWindow last;
    made.set_value(last.window);
    Message message;
    if (Get(&message) && message.window == last.window) reached.set_value();
  });
  const Handle last = made.get_future().get();
  for (size_t i = 0; i < detail::kMostPendingFromOthers + 500; ++i)
    ASSERT_TRUE(sender.Send(flooded.window, Request::kPost, msg::kUser, i));
  ASSERT_TRUE(sender.Send(last, Request::kPost, msg::kUser, 0));
  auto done = reached.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  other.join();
  size_t waiting = 0;
  for (Message message; Peek(&message);) waiting += message.window == flooded.window;
  EXPECT_EQ(waiting, detail::kMostPendingFromOthers);
}

}  // namespace

TEST(WindowSharing, TheTableIsARegularFileOfTheRootWithOneLinkAndAFullDiskLeavesItAsItWas) {
  RegisterClass({u"Shared", &DefaultProcedure, 0});
  {
    // A link there is no table: the file it names is not written.
    t7test::TempDeviceRoot root;
    const std::string outside = root.HostFolder() + ".outside";
    std::ofstream(outside) << "keep";
    std::filesystem::create_symlink(outside, root.HostFolder() + "/.windows");
    const Handle window = Create(u"Shared", u"linked", 0, 0, 0, 10, 10, nullptr, nullptr);
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    Destroy(window);
    std::filesystem::remove(outside);
  }
  {
    // Nor is a hard link to a file elsewhere: the table gets a file of its own.
    t7test::TempDeviceRoot root;
    const std::string outside = root.HostFolder() + ".outside";
    std::ofstream(outside) << "keep";
    std::filesystem::create_hard_link(outside, root.HostFolder() + "/.windows");
    const Handle window = Create(u"Shared", u"hard-linked", 0, 0, 0, 10, 10, nullptr, nullptr);
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_EQ(std::filesystem::hard_link_count(outside), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(root.HostFolder() + "/.windows"), 1u);
    Destroy(window);
    std::filesystem::remove(outside);
  }
  // The child makes windows, which start the platform's threads.
  if (!t7test::kForkedChildMayStartThreads) GTEST_SKIP() << "ThreadSanitizer: no threads in a forked child";
  const t7test::ChildOutcome outcome = t7test::OnFullFileSystem([](const std::string& folder) {
    platform::files::SetDeviceRoot(folder);
    t7test::MakeRoom(folder);
    if (!Create(u"Shared", u"first", 0, 0, 0, 10, 10, nullptr, nullptr)) return 3;
    t7test::FillUp(folder);
    Create(u"Shared", std::u16string(4096, u'x'), 0, 0, 0, 10, 10, nullptr, nullptr);
    std::ifstream lines(folder + "/.windows");
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) ++count;
    return count == 1 ? 0 : 10 + count;  // the first window's line, as it was
  });
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exitCode, 0);
}
