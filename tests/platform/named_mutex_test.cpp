// Tests of named mutexes: one mutex per name between threads and between processes, recursion,
// time-outs, holders that die (thread or process, ended or killed) reported as abandoned, creation
// racing in several processes, names of any characters, names kept apart by device root, names
// another user can't take first, a device root whose disk is full, one that has no folder of its own
// to keep them in (no mutex then, and nothing kept outside the root), files another process writes
// (zeroed, cut, scribbled, made a folder, a FIFO, a link out or a new file; while held and while
// free) and files with another link (a hard link to a file elsewhere). Names carry the pid so
// parallel test runs keep apart.
#include "platform/thread.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/FullFileSystem.h"
#include "support/TempDeviceRoot.h"

using namespace platform;

namespace {

// The pid separates parallel runs and the counter separates calls within one run: in process 812
// the first call with "threads" gives "t7test-812-1-threads". A test that shares a name with a
// child makes it before the fork and lets the child capture it. The counter is a plain int, so
// calls must not run on several threads at once.
std::u16string UniqueName(std::u16string_view what) {
  static int counter = 0;
  return Utf8ToUtf16("t7test-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-") +
         std::u16string(what);
}

// One-way signals between processes: Signal writes a byte, Await reads one (false at end of file).
class Pipe {
 public:
  // A fork copies both ends into the child. Await sees end of file only when the write end is
  // closed in all processes that hold a copy, which is why the tests close the copies they don't
  // use.
  Pipe() { EXPECT_EQ(pipe(m_fds), 0); }
  ~Pipe() {
    CloseWriteEnd();
    close(m_fds[0]);
  }
  void Signal() { EXPECT_EQ(write(m_fds[1], "x", 1), 1); }
  // Blocks until a byte arrives or the last write end is closed. Each byte wakes one reader, while
  // end of file releases all of them.
  bool Await() {
    char c;
    return read(m_fds[0], &c, 1) == 1;
  }
  void CloseWriteEnd() {
    if (m_fds[1] >= 0) close(m_fds[1]);
    // The -1 marks the end as closed, so a second call or the destructor can't close a descriptor
    // number that has since been given to something else.
    m_fds[1] = -1;
  }

 private:
  int m_fds[2] = {-1, -1};
};

// Runs `body` in a forked child that exits with its result, without running this process's exit
// handlers or destructors.
pid_t Fork(const std::function<int()>& body) {
  const pid_t pid = fork();
  // A failed gtest expectation in the child would not reach the parent's results, so bodies report
  // through their return value, of which the exit status keeps the low 8 bits.
  if (pid == 0) _exit(body());
  EXPECT_GT(pid, 0);
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  // A child ended by a signal gives -1, which no exit status (0 to 255) can equal, so it can't
  // pass for a returned code.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The result of a Lock through `mutex` on a thread of its own.
WaitResult LockElsewhere(NamedMutex& mutex, uint32_t timeoutMs, bool unlockAfter = true) {
  WaitResult result = WaitResult::Failed;
  // Ownership belongs to a thread, so a Lock on the calling thread would just recurse if that
  // thread held the mutex. A second thread shows whether others are kept out. The join makes the
  // result ready to read and, when unlockAfter is false, means that the owner has ended by the
  // time this returns.
  std::thread([&] {
    result = mutex.Lock(timeoutMs);
    // Abandoned also makes the caller the owner, so it needs an Unlock just as Acquired does.
    if (unlockAfter && (result == WaitResult::Acquired || result == WaitResult::Abandoned)) mutex.Unlock();
  }).join();
  return result;
}

// The shared-memory object a mutex of the device root would have, were it kept there: the user's
// id, an FNV-1a hash of the root and the name, and the name's readable part.
std::string SharedMemoryObject(const std::string& root, std::u16string_view name) {
  std::u16string key = Utf8ToUtf16(std::filesystem::absolute(root).string());
  // The zero unit marks where the root ends. Without it root "/a" with name "bc" and root "/ab"
  // with name "c" would hash alike.
  key += u'\0';
  key += name;
  uint64_t hash = 0xcbf29ce484222325ull;
  // Each UTF-16 unit goes in as two bytes, low byte first, whatever the host's byte order: u'A'
  // feeds 0x41 and then 0x00.
  for (char16_t c : key)
    for (int shift : {0, 8}) hash = (hash ^ ((c >> shift) & 0xFF)) * 0x100000001b3ull;
  char prefix[64];
  // The longest prefix has 17 + 10 + 7 + 16 + 1 = 51 characters, with a ten-digit user id, so it
  // fits the buffer with its terminator.
  std::snprintf(prefix, sizeof prefix, "/dev/shm/tessel7-%u-mutex-%016llx-", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(hash));
  std::string readable;
  // The readable part may be the same for different names ("a/b" and "a_b" both give "a_b"); the
  // hash is what tells them apart.
  for (char16_t c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'-' || c == u'.';
    readable += plain ? static_cast<char>(c) : '_';
  }
  return prefix + readable;
}

}  // namespace

TEST(NamedMutex, OneMutexPerNameRecursiveForItsOwner) {
  const std::u16string name = UniqueName(u"threads");
  NamedMutex first(name);
  ASSERT_TRUE(first.Valid());
  EXPECT_FALSE(first.AlreadyExisted());
  NamedMutex second(name);
  ASSERT_TRUE(second.Valid());
  EXPECT_TRUE(second.AlreadyExisted());

  // The two locks go through different handles but count as two holds of one mutex, so it takes
  // two Unlocks, through either handle, to free it.
  EXPECT_EQ(first.Lock(), WaitResult::Acquired);
  EXPECT_EQ(second.Lock(0), WaitResult::Acquired) << "the owner may take it again, through any handle";
  EXPECT_EQ(LockElsewhere(second, 0), WaitResult::Timeout);
  EXPECT_EQ(LockElsewhere(first, 20), WaitResult::Timeout);
  // Starts as true so that the expectation fails unless the thread really stored a refusal.
  bool strangerUnlocked = true;
  std::thread([&] { strangerUnlocked = first.Unlock(); }).join();
  EXPECT_FALSE(strangerUnlocked) << "only the owner releases it";

  EXPECT_TRUE(second.Unlock());
  EXPECT_EQ(LockElsewhere(first, 0), WaitResult::Timeout) << "still held once";
  EXPECT_TRUE(first.Unlock());
  // Both holds are gone by now, so one Unlock too many is refused even to the thread that was the
  // owner.
  EXPECT_FALSE(first.Unlock());
  EXPECT_EQ(LockElsewhere(second, kInfinite), WaitResult::Acquired);
}

TEST(NamedMutex, ThreadsTakeTurnsThroughHandlesOfTheirOwn) {
  constexpr int kThreads = 4, kRounds = 300;
  const std::u16string name = UniqueName(u"turns");
  NamedMutex opened(name);  // keeps the name while the threads open and close theirs
  int counter = 0;          // raised without atomics under the mutex only
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        NamedMutex mine(name);
        // Odd rounds wait without limit; even rounds use a finite time-out of about 49.7 days,
        // which would end at once if adding it to the current time overflowed.
        ASSERT_EQ(mine.Lock(round % 2 ? kInfinite : 0xFFFFFFF0), WaitResult::Acquired);
        const int seen = counter;
        // Yielding between the read and the write invites a lost update: if two threads were
        // inside together, both could read 7 and both write 8, and the total would end below 4 *
        // 300 = 1200.
        std::this_thread::yield();
        counter = seen + 1;
        EXPECT_TRUE(mine.Unlock());
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(NamedMutex, AForkedChildOpensTheNameForItself) {
  const std::u16string name = UniqueName(u"forked");
  NamedMutex mutex(name);
  ASSERT_EQ(mutex.Lock(), WaitResult::Acquired);
  const pid_t child = Fork([&] {
    const t7test::CapturedDebugOutput output;
    // The inherited handle must answer Failed, not Timeout and not a recursive Acquired, although
    // the forking thread holds the mutex in the parent. The word looked for in the output is part
    // of the mutex's name.
    if (mutex.Lock(0) != WaitResult::Failed || !output.Contains("forked")) return 1;
    if (mutex.Unlock()) return 2;
    NamedMutex own(name);
    // The parent still has the name open, so the child's own handle joins the existing mutex and
    // then finds it held.
    if (!own.AlreadyExisted()) return 3;
    return own.Lock(0) == WaitResult::Timeout ? 0 : 4;
  });
  EXPECT_EQ(ExitCode(child), 0) << "the parent's handle fails there, the child's own is kept out";
  EXPECT_TRUE(mutex.Unlock());
}

TEST(NamedMutex, ThreadThatEndsHoldingItLeavesItAbandoned) {
  NamedMutex mutex(UniqueName(u"dead-thread"));
  ASSERT_TRUE(mutex.Valid());
  // With unlockAfter false the thread ends as the owner, and it has been joined before the next
  // Lock runs.
  EXPECT_EQ(LockElsewhere(mutex, kInfinite, false), WaitResult::Acquired);
  // The waiter must be told instead of waiting forever for a dead thread. Abandoned is reported
  // once: after this owner's Unlock the next Lock is a plain Acquired.
  EXPECT_EQ(mutex.Lock(), WaitResult::Abandoned);
  EXPECT_EQ(LockElsewhere(mutex, 0), WaitResult::Timeout) << "the caller owns it now";
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(mutex.Lock(0), WaitResult::Acquired) << "and it is usable again";
  EXPECT_TRUE(mutex.Unlock());
}

TEST(NamedMutex, ClosingReleasesTheHoldsAndTheLastCloseRemovesTheName) {
  const std::u16string name = UniqueName(u"close");
  {
    auto holder = std::make_unique<NamedMutex>(name);
    NamedMutex other(name);
    EXPECT_EQ(holder->Lock(), WaitResult::Acquired);
    EXPECT_EQ(holder->Lock(), WaitResult::Acquired);
    // Destroying the handle must give back both holds taken through it. If one were left, the Lock
    // below would time out, since this thread would still be the owner.
    holder.reset();
    EXPECT_EQ(LockElsewhere(other, 0), WaitResult::Acquired) << "a closed handle leaves nobody waiting";
    // This temporary handle opens and closes while `other` is still open, so its closing must not
    // remove the name.
    EXPECT_TRUE(NamedMutex(name).AlreadyExisted());
  }
  // The block has closed the last handle, so the same name now makes a new mutex.
  EXPECT_FALSE(NamedMutex(name).AlreadyExisted());
}

TEST(NamedMutex, NamesOfAnyCharactersAreDistinct) {
  const std::u16string base = UniqueName(u"");
  // The list holds names that become equal if special characters are replaced by one substitute,
  // names with path meaning such as "/" and "..", two long names that differ only in their last
  // character and exceed the 255 bytes a Linux file name may have, and one whose first unit is
  // zero, where a C string would end.
  const std::vector<std::u16string> names = {
      u"a/b", u"a_b", u"a#b", u"a b", u"/", u"#", u"..", u"\\Global\\x", u"##ooOrvantaMovieMutexoo##",
      u"\u00c9t\u00e9 \u65e5\u672c", u"\U0001F600", std::u16string(400, u'x'), std::u16string(400, u'x') + u"y",
      std::u16string(1, u'\0') + u"nul",
  };
  // All handles stay open until the test ends, so each new name is compared with all those before
  // it.
  std::vector<std::unique_ptr<NamedMutex>> opened;
  for (const auto& n : names) {
    SCOPED_TRACE(Utf16ToUtf8(n));
    opened.push_back(std::make_unique<NamedMutex>(base + n));
    ASSERT_TRUE(opened.back()->Valid());
    // This is the check that finds two names sharing a mutex. The Lock below would not, because
    // the same thread would simply take the shared mutex a second time.
    EXPECT_FALSE(opened.back()->AlreadyExisted()) << "a name alike but not equal is another mutex";
    EXPECT_EQ(opened.back()->Lock(0), WaitResult::Acquired);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(Utf16ToUtf8(names[i]));
    NamedMutex again(base + names[i]);
    EXPECT_TRUE(again.AlreadyExisted());
    EXPECT_EQ(LockElsewhere(again, 0), WaitResult::Timeout);
    EXPECT_TRUE(opened[i]->Unlock());
  }
}

TEST(NamedMutex, NamesBelongToTheirDeviceRoot) {
  const std::u16string name = UniqueName(u"device");
  // The root is declared before the mutexes, so it is destroyed after them and their files still
  // have a folder when they close.
  t7test::TempDeviceRoot first;
  NamedMutex held(name);
  ASSERT_EQ(held.Lock(0), WaitResult::Acquired);
  {
    t7test::TempDeviceRoot second;
    NamedMutex other(name);
    ASSERT_TRUE(other.Valid());
    EXPECT_FALSE(other.AlreadyExisted()) << "another device root has names of its own";
    EXPECT_EQ(LockElsewhere(other, 0), WaitResult::Acquired);
  }
  // The second root has ended here and the first is in force again, so the name leads back to the
  // mutex that `held` still owns.
  NamedMutex same(name);
  EXPECT_TRUE(same.AlreadyExisted());
  EXPECT_EQ(LockElsewhere(same, 0), WaitResult::Timeout);
  EXPECT_TRUE(held.Unlock());
}

TEST(NamedMutex, AnotherUserCanNotTakeTheDevicesNamesFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "another user is simulated only when the tests run as root";
  t7test::TempDeviceRoot root;
  const std::u16string name = UniqueName(u"PICTORIUM_MUTEX");
  const std::string squatted = SharedMemoryObject(root.HostFolder(), name);
  const pid_t squatter = Fork([&] {
    // The groups and the group id must change before the user id, because after setuid the process
    // has lost the right to change them.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 1;
    // O_EXCL makes the open fail if the file is already there, so success means that this user
    // created and owns it.
    const int made = open(squatted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    const bool inRoot = open((root.HostFolder() + "/.mutexes").c_str(), O_RDWR | O_CREAT, 0666) >= 0;
    // Both halves matter: the other user could take the shared-memory name, and could not put a
    // file named ".mutexes" in the root, where it would stand in the way of the folder.
    return made >= 0 && !inRoot ? 0 : 2;
  });
  ASSERT_EQ(ExitCode(squatter), 0) << "shared memory is anyone's to write, the device root is not";
  NamedMutex mutex(name);
  EXPECT_TRUE(mutex.Valid()) << "the name the other user took is not the device's";
  ASSERT_EQ(mutex.Lock(0), WaitResult::Acquired);
  const pid_t other = Fork([&] { return NamedMutex(name).Lock(0) == WaitResult::Timeout ? 0 : 1; });
  EXPECT_EQ(ExitCode(other), 0) << "still one mutex for the device's processes";
  EXPECT_TRUE(mutex.Unlock());
  // The file lies in /dev/shm, outside the temporary root, so the test removes it itself.
  unlink(squatted.c_str());
}

TEST(NamedMutex, EmptyNameMakesAnUnsharedMutex) {
  // Both handles are given the same empty name, yet the second must not report an existing mutex:
  // an empty name is not looked up or shared.
  NamedMutex a(u""), b(u"");
  ASSERT_TRUE(a.Valid());
  EXPECT_FALSE(b.AlreadyExisted());
  EXPECT_EQ(a.Lock(0), WaitResult::Acquired);
  EXPECT_EQ(LockElsewhere(b, 0), WaitResult::Acquired) << "two unnamed mutexes are unrelated";
  EXPECT_EQ(LockElsewhere(a, 0), WaitResult::Timeout);
  EXPECT_TRUE(a.Unlock());
}

TEST(NamedMutex, AFullDiskLeavesNoMutexAndSaysWhy) {
  // The body runs in a child process, so the change of device root ends with it. It returns 1 if a
  // mutex was made in spite of the full disk and 2 if there was none but the reason was not
  // reported.
  const t7test::ChildOutcome outcome = t7test::OnFullFileSystem([](const std::string& folder) {
    platform::files::SetDeviceRoot(folder);
    const t7test::CapturedDebugOutput output;
    const NamedMutex mutex(u"GLESStage");  // as the stage makes at start
    if (mutex.Valid()) return 1;
    return output.Contains("no room for the mutex's file") ? 0 : 2;
  });
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  // Checked apart from the exit code because writing to a mapped page for which the disk has no
  // room raises SIGBUS, which would end the child before it could return anything.
  EXPECT_EQ(outcome.signal, 0) << "the child died of a signal";
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(NamedMutex, WithoutAFolderOfTheRootToKeepItThereIsNoMutexAndNothingOutside) {
  const struct {
    const char* name;
    // Puts the obstacle at the path of ".mutexes" before the first mutex of the new root is made;
    // it returns false if that did not work.
    std::function<bool(const std::string& folder, const std::string& outside)> lay;
    bool asAnotherUser;
    const char* line;
  } cases[] = {
      {"a file of that name",
       [](const std::string& folder, const std::string&) { return close(creat(folder.c_str(), 0600)) == 0; }, false,
       "\".mutexes\" in the device root is not a folder of the root"},
      {"a link out of the root",
       [](const std::string& folder, const std::string& outside) { return symlink(outside.c_str(), folder.c_str()) == 0; },
       false, "\".mutexes\" in the device root is not a folder of the root"},
      {"no permission to make it", [](const std::string&, const std::string&) { return true; }, true,
       "cannot make the folder \".mutexes\" in the device root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips this case alone. GTEST_SKIP would leave the whole test and drop any cases still to
    // come.
    if (c.asAnotherUser && geteuid() != 0) {
      std::printf("skipped: another user is simulated only when the tests run as root\n");
      continue;
    }
    t7test::TempDeviceRoot root;
    const std::string parent = std::filesystem::path(root.HostFolder()).parent_path().string();
    // mkdtemp replaces the six X's in place, so the string has to be writable.
    std::string outside = parent + "/outside-XXXXXX";
    ASSERT_NE(mkdtemp(outside.data()), nullptr);
    ASSERT_TRUE(c.lay(root.HostFolder() + "/.mutexes", outside));
    const std::u16string name = UniqueName(u"confined");
    // Returns its verdict instead of using expectations because one case runs it in a forked
    // child, whose expectations the parent would not see.
    const auto attempt = [&] {
      const t7test::CapturedDebugOutput output;
      NamedMutex mutex(name);
      // The failure must be complete: the handle is invalid, Lock fails at once, the expected line
      // is in the output, and no object for this name has appeared in shared memory as a
      // substitute.
      const bool kept = !mutex.Valid() && mutex.Lock(0) == WaitResult::Failed && output.Contains(c.line) &&
                        !std::filesystem::exists(SharedMemoryObject(root.HostFolder(), name));
      if (!kept) std::printf("%s\n", output.Text().c_str());
      return kept;
    };
    if (c.asAnotherUser) {
      // Nothing was laid in this case. The obstacle is the root itself, in which the unprivileged
      // child may not create a folder.
      EXPECT_EQ(ExitCode(Fork([&] {
                  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 1;
                  return attempt() ? 0 : 2;
                })),
                0);
    } else {
      EXPECT_TRUE(attempt());
    }
    // Had the link been followed, the mutex's file would be in this folder.
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "something was written outside the root";
    std::filesystem::remove_all(outside);
  }
}

// The files of the device root's folder ".mutexes".
std::vector<std::filesystem::path> ObjectFiles(const t7test::TempDeviceRoot& root) {
  std::vector<std::filesystem::path> objects;
  for (const auto& entry : std::filesystem::directory_iterator(root.HostFolder() + "/.mutexes"))
    objects.push_back(entry.path());
  return objects;
}

// What a child process found wrong, or how it died: its body's text, or a line naming the signal
// that ended it. A body that waits without end is ended by an alarm far beyond anything it does.
std::string ProblemsOfChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // SIGALRM is not handled, so it ends the child, and the parent below turns that signal into
    // "waited without end".
    alarm(120);
    const std::string problems = body();
    const ssize_t written = write(fds[1], problems.data(), problems.size());
    _exit(written == static_cast<ssize_t>(problems.size()) ? 0 : 1);
  }
  // While the parent kept its own write end open, the read loop would never reach end of file.
  close(fds[1]);
  std::string problems;
  char buffer[256];
  // The pipe is emptied before waitpid: a child with more text than the pipe holds blocks in write
  // until someone reads, and the two would wait for each other.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) problems.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The body's text is written after the body returns, so a body killed midway leaves just this
  // line as its report.
  if (WIFSIGNALED(status))
    problems += WTERMSIG(status) == SIGALRM ? "waited without end; " : "died of signal " + std::to_string(WTERMSIG(status)) + "; ";
  return problems;
}

const char* ResultName(WaitResult result) {
  switch (result) {
    case WaitResult::Acquired: return "Acquired";
    case WaitResult::Abandoned: return "Abandoned";
    case WaitResult::Timeout: return "Timeout";
    case WaitResult::Failed: return "Failed";
  }
  // Reached for a value outside the enumeration, which is possible because results are also
  // rebuilt from exit codes by a cast.
  return "?";
}

// Both results make the caller the owner, who then has to unlock.
bool Works(WaitResult result) { return result == WaitResult::Acquired || result == WaitResult::Abandoned; }

// What another process gets from Lock(timeoutMs) on the name, and whether it said why when it failed.
struct ElsewhereResult {
  WaitResult result = WaitResult::Failed;
  bool said = false;
};
ElsewhereResult LockInAnotherProcess(const std::u16string& name, uint32_t timeoutMs) {
  const pid_t child = Fork([&] {
    const t7test::CapturedDebugOutput output;
    NamedMutex mutex(name);
    const WaitResult result = mutex.Lock(timeoutMs);
    if (Works(result)) mutex.Unlock();
    // Packs both answers into one exit code: a result of value 2 with a message gives 2 * 2 + 1 =
    // 5, and the parent gets back 5 / 2 = 2 and 5 % 2 = 1.
    return static_cast<int>(result) * 2 + (output.Contains("NamedMutex") ? 1 : 0);
  });
  const int code = ExitCode(child);
  // A child that was killed counts as having failed without a message, which the test below
  // reports as a problem when it waits without limit for the name.
  if (code < 0) return {WaitResult::Failed, false};
  return {static_cast<WaitResult>(code / 2), code % 2 == 1};
}

TEST(NamedMutex, AFileWrittenByAnotherProcessNeverCrashesNorHangsTheLock) {
  // Ways another program of the user can write a mutex's file; `inPlace` when the file stays the
  // mutex's (its bytes or its size changed), so that the mutex must keep working.
  using Write = std::function<bool(const std::string& file, const std::string& outside)>;
  const struct {
    const char* name;
    Write write;
    bool inPlace;
  } ways[] = {
      {"zeroed",
       [](const std::string& file, const std::string&) {
         // At least 256 bytes are written, so a shorter file also grows. Opening for both reading
         // and writing keeps the old contents from being truncated first, and the file remains the
         // same one that the mutex has open.
         const std::string zeros(std::max<uintmax_t>(std::filesystem::file_size(file), 256), '\0');
         std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write(zeros.data(), zeros.size());
         return true;
       },
       true},
      {"cut", [](const std::string& file, const std::string&) { return truncate(file.c_str(), 0) == 0; }, true},
      {"cut and grown back",
       [](const std::string& file, const std::string&) {
         // The size is read before the cut. Growing the file back fills it with zeros, so the
         // length looks right again but the contents are gone.
         const auto size = static_cast<off_t>(std::max<uintmax_t>(std::filesystem::file_size(file), 256));
         return truncate(file.c_str(), 0) == 0 && truncate(file.c_str(), size) == 0;
       },
       true},
      {"scribbled with pointers at bytes 40 to 55",
       [](const std::string& file, const std::string&) {
         const uint64_t pointers[2] = {0x4141414141414140ull, 0x0000100000000010ull};
         const int fd = open(file.c_str(), O_WRONLY);
         const bool written = pwrite(fd, pointers, sizeof pointers, 40) == sizeof pointers;
         return close(fd) == 0 && written;
       },
       true},
      {"every byte scribbled",
       [](const std::string& file, const std::string&) {
         std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << std::string(256, '\xA5');
         return true;
       },
       true},
      {"made a folder",
       [](const std::string& file, const std::string&) { return unlink(file.c_str()) == 0 && mkdir(file.c_str(), 0700) == 0; },
       false},
      {"made a FIFO",
       [](const std::string& file, const std::string&) { return unlink(file.c_str()) == 0 && mkfifo(file.c_str(), 0600) == 0; },
       false},
      {"a link out of the root",
       [](const std::string& file, const std::string& outside) {
         return unlink(file.c_str()) == 0 && symlink(outside.c_str(), file.c_str()) == 0;
       },
       false},
      {"replaced by a new file",
       [](const std::string& file, const std::string&) {
         // The rename puts a different file under the name in one step, while a handle already
         // open still refers to the old one. The two can no longer be expected to agree, hence
         // inPlace is false.
         const std::string fresh = file + ".new";
         return close(creat(fresh.c_str(), 0600)) == 0 && rename(fresh.c_str(), file.c_str()) == 0;
       },
       false},
  };
  for (const auto& way : ways) {
    // Nine ways, each while held and while free, make 18 runs, each with a root of its own so that
    // exactly one mutex file is found.
    for (const bool held : {true, false}) {
      SCOPED_TRACE(std::string(way.name) + (held ? ", while held" : ", while free"));
      t7test::TempDeviceRoot root;
      const std::string outside = root.HostFolder() + ".outside";
      std::ofstream(outside) << "kept";
      const std::u16string name = UniqueName(u"written");
      // The run is in a child so that a crash (touching a mapped page beyond the end of a cut file
      // raises SIGBUS) or an endless wait becomes a line of text instead of ending the test
      // program.
      const std::string problems = ProblemsOfChild([&] {
        std::string problems;
        t7test::CapturedDebugOutput output;
        const auto said = [&] { return output.Contains("NamedMutex"); };
        // A result that works must keep another process out; one that fails says so; none waits on a
        // mutex nobody holds.
        const auto check = [&](const char* who, WaitResult result, NamedMutex& mutex) {
          // Nobody holds the mutex when check is called, so Timeout is wrong for any kind of
          // damage. Failed is allowed if the file was replaced, provided that the output says so.
          if (way.inPlace && !Works(result)) problems += std::string(who) + " " + ResultName(result) + "; ";
          if (result == WaitResult::Timeout) problems += std::string(who) + " timed out though free; ";
          if (result == WaitResult::Failed && !said()) problems += std::string(who) + " failed without a word; ";
          if (!Works(result)) return;
          // This asks while `mutex` is still held, with no waiting: the other process must be
          // refused. After damage in place the refusal must be a Timeout; for a replaced file
          // Failed will do as well.
          const ElsewhereResult other = LockInAnotherProcess(name, 0);
          if (Works(other.result)) problems += std::string(who) + " held, another process took it too; ";
          if (way.inPlace && other.result != WaitResult::Timeout)
            problems += std::string(who) + " held, another process got " + ResultName(other.result) + "; ";
          if (!mutex.Unlock()) problems += std::string(who) + " cannot release; ";
        };
        auto mutex = std::make_unique<NamedMutex>(name);
        if (!mutex->Valid() || (held && mutex->Lock() != WaitResult::Acquired)) return std::string("no mutex to start with");
        const auto objects = ObjectFiles(root);
        if (objects.size() != 1 || !way.write(objects[0].string(), outside)) return std::string("the file was not written");
        // The result is ignored because the damage may have wiped out the record of the owner.
        // What counts is how the calls after it behave.
        if (held) mutex->Unlock();  // released or not, as the file allows
        // Cleared so that a message from the Unlock or from the setup can't pass for the
        // explanation of the next failure.
        output.Clear();
        check("the handle", mutex->Lock(0), *mutex);
        // The old handle is closed first, so the new one has to cope with whatever is now under
        // the name without help from an open mutex.
        mutex.reset();
        output.Clear();
        NamedMutex fresh(name);  // opens the name anew
        check("a new handle", fresh.Lock(kInfinite), fresh);
        // `fresh` is still open but released, so an unlimited wait should end at once. If it
        // doesn't, the alarm ends this body; the grandchild's own wait is what holds it up.
        const ElsewhereResult other = LockInAnotherProcess(name, kInfinite);
        if (way.inPlace && !Works(other.result)) problems += std::string("another process ") + ResultName(other.result) + "; ";
        if (other.result == WaitResult::Timeout) problems += "another process timed out though free; ";
        if (other.result == WaitResult::Failed && !other.said) problems += "another process failed without a word; ";
        // Added only when something is already wrong, since the caller takes an empty string as
        // success.
        if (!problems.empty()) problems += "output: " + output.Text();
        return problems;
      });
      EXPECT_EQ(problems, "");
      std::ifstream in(outside);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << "the file outside the root was written";
      std::filesystem::remove(outside);
    }
  }
}

TEST(NamedMutex, AnObjectWithAnotherLinkIsMadeAnewAndTheFileElsewhereKept) {
  t7test::TempDeviceRoot root;
  const std::u16string name = UniqueName(u"linked");
  std::filesystem::path object;
  {
    NamedMutex first(name);
    ASSERT_TRUE(first.Valid());
    // Notes the file's path while it exists. Closing `first` at the end of the block removes the
    // file, which frees the path for the hard link below.
    object = ObjectFiles(root).at(0);
  }
  const std::string outside = root.HostFolder() + ".outside";
  std::ofstream(outside) << "kept";
  // The mutex's path is now a second name of the outside file, giving it a link count of 2.
  // Anything written through that path would change the outside file.
  std::filesystem::create_hard_link(outside, object);
  {
    NamedMutex mutex(name);
    ASSERT_TRUE(mutex.Valid());
    EXPECT_EQ(mutex.Lock(), WaitResult::Acquired);
    EXPECT_EQ(LockElsewhere(mutex, 0), WaitResult::Timeout);
    EXPECT_TRUE(mutex.Unlock());
    // A count of 1 shows that the mutex dropped the link and is using a file of its own.
    EXPECT_EQ(std::filesystem::hard_link_count(outside), 1u);
  }
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  std::filesystem::remove(outside);
}

TEST(NamedMutex, HeldByAnotherProcessTimesOutUntilReleased) {
  const std::u16string name = UniqueName(u"process");
  Pipe held, release;
  const pid_t child = Fork([&] {
    NamedMutex mutex(name);
    if (mutex.AlreadyExisted() || mutex.Lock() != WaitResult::Acquired) return 1;
    held.Signal();
    release.Await();
    return mutex.Unlock() ? 0 : 2;
  });
  // With the parent's copy closed, a child that returns early brings end of file, and the Await
  // below fails instead of blocking.
  held.CloseWriteEnd();
  ASSERT_TRUE(held.Await());
  NamedMutex mutex(name);
  EXPECT_TRUE(mutex.AlreadyExisted());
  EXPECT_EQ(mutex.Lock(0), WaitResult::Timeout);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(mutex.Lock(30), WaitResult::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(30)) << "gave up before its time";
  EXPECT_EQ(LockElsewhere(mutex, 30), WaitResult::Timeout);
  // The handle is valid, but the owner is a thread of the other process, so the release is
  // refused.
  EXPECT_FALSE(mutex.Unlock());
  release.Signal();
  // The child unlocks before it ends, so the waiter gets Acquired. Abandoned here would mean that
  // the release had been lost.
  EXPECT_EQ(mutex.Lock(), WaitResult::Acquired);
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_EQ(ExitCode(child), 0);
}

TEST(NamedMutex, HolderProcessThatDiesLeavesItAbandoned) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    const std::u16string name = UniqueName(u"dead-process");
    // Opened before the child starts, so the name outlives it. With no other handle open, the name
    // would start afresh instead of being abandoned, as the next test shows.
    NamedMutex mutex(name);
    Pipe held, seen;
    const pid_t child = Fork([&] {
      NamedMutex mine(name);
      // Two holds, so that the parent can check that the dead owner's count is dropped: the
      // parent's single Unlock must free the mutex completely.
      if (mine.Lock() != WaitResult::Acquired || mine.Lock() != WaitResult::Acquired) return 1;
      held.Signal();
      if (killed) pause();  // until the signal
      // Without this the child's own write end would keep the pipe open, and if the parent ended
      // early the child would wait forever.
      seen.CloseWriteEnd();
      seen.Await();         // until the parent has found it held
      _exit(3);             // dies holding it twice, without closing anything
    });
    held.CloseWriteEnd();
    ASSERT_TRUE(held.Await());
    EXPECT_EQ(mutex.Lock(0), WaitResult::Timeout);
    seen.Signal();
    if (killed) kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The condition splits into two cases: a killed child must show a signal, and the other must
    // have exited with 3, the code that is reached only after both locks succeeded.
    EXPECT_TRUE(killed ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(mutex.Lock(), WaitResult::Abandoned);
    EXPECT_EQ(LockElsewhere(mutex, 0), WaitResult::Timeout) << "the caller owns it now";
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.Lock(0), WaitResult::Acquired);
    EXPECT_TRUE(mutex.Unlock());
  }
}

TEST(NamedMutex, NameLeftByDeadProcessesOnlyStartsAfresh) {
  const std::u16string name = UniqueName(u"left-behind");
  // The return type is spelled out because the body ends in _exit and has no return statement to
  // deduce int from. That _exit also skips the destructor of `mine`, so the lock and the name are
  // left behind.
  const pid_t child = Fork([&]() -> int {
    NamedMutex mine(name);
    _exit(mine.Lock() == WaitResult::Acquired ? 0 : 1);
  });
  EXPECT_EQ(ExitCode(child), 0);
  NamedMutex mutex(name);
  EXPECT_FALSE(mutex.AlreadyExisted()) << "no living process had it";
  // Acquired, not Abandoned: the dead owner's state must go together with the old mutex.
  EXPECT_EQ(mutex.Lock(0), WaitResult::Acquired);
  EXPECT_TRUE(mutex.Unlock());
}

TEST(NamedMutex, ProcessesCreatingItAtOnceShareOneMutex) {
  constexpr int kChildren = 6, kRounds = 200;
  const std::u16string name = UniqueName(u"race");
  // A counter in memory shared with the children, raised without atomics under the mutex only.
  void* memory = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  // The mapping is shared, so the children's writes reach one another. Volatile makes each access
  // a real read or write of that memory.
  auto* counter = static_cast<volatile int*>(memory);
  *counter = 0;
  Pipe start, done, finish;
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(Fork([&] {
      // A child that kept its copies of these write ends would hold up the end of file that it and
      // its siblings wait for.
      start.CloseWriteEnd();
      finish.CloseWriteEnd();
      start.Await();  // all open at once when the parent closes the pipe
      NamedMutex mutex(name);
      if (!mutex.Valid()) return 2;
      for (int round = 0; round < kRounds; ++round) {
        if (mutex.Lock() != WaitResult::Acquired) return 3;
        const int seen = *counter;
        // As with the threads above, the pause between read and write makes a lost update likely
        // if two processes are ever inside together.
        std::this_thread::yield();
        *counter = seen + 1;
        mutex.Unlock();
      }
      done.Signal();
      finish.Await();  // stay open until every child is done, so the name lives throughout
      // Returns 0 for the process that created the mutex and 1 for one that joined it; 2 and 3 are
      // failures.
      return mutex.AlreadyExisted() ? 1 : 0;
    }));
  start.CloseWriteEnd();
  done.CloseWriteEnd();  // a child that fails ends the wait instead of hanging it
  // Each child sends one byte, so six successful reads mean that all six have finished their
  // rounds.
  for (int i = 0; i < kChildren; ++i) EXPECT_TRUE(done.Await());
  finish.CloseWriteEnd();
  int creators = 0;
  for (pid_t child : children) {
    const int code = ExitCode(child);
    EXPECT_TRUE(code == 0 || code == 1) << code;
    creators += code == 0;
  }
  // More than one creator would mean that processes had made separate mutexes under the same name.
  EXPECT_EQ(creators, 1);
  // 6 children times 200 rounds make 1200 if no update was lost.
  EXPECT_EQ(*counter, kChildren * kRounds);
  munmap(memory, sizeof(int));
  // All children have been waited for, so their handles are closed.
  EXPECT_FALSE(NamedMutex(name).AlreadyExisted()) << "the last child removed the name";
}
