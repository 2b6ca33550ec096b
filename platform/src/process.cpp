// process.cpp - process exit, starting the device's programs (through ChildPrograms) and waiting
// for them, the screen metrics the host sets, and the memory status from the process's limits and
// /proc.
#include "platform/process.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ChildPrograms.h"
#include "host_files.h"
#include "platform/debug.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/thread.h"

extern char** environ;

namespace platform::process {
namespace {

std::atomic<int> g_screenWidth{480};
std::atomic<int> g_screenHeight{640};

// A command line split at spaces and tabs; double quotes group and are dropped.
std::vector<std::string> SplitArguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  // Kept apart from the text so that an empty pair of quotes still yields an argument: a "b c" ""
  // gives three, the last one empty.
  bool inArgument = false, quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(std::move(current));
      // The string may have just been moved from, so it is cleared to a known state before the
      // next argument.
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // The end of the line ends the last argument, even inside a quote that was never closed.
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

// Each thread reads the outcome of its own last Start, so threads starting programs at once do not
// overwrite each other's error.
thread_local long t_lastError = files::kSuccess;

struct StandIn {
  std::u16string program;  // canonical device path
  // With a slash it is used as a path as it stands; without one it is looked for beside this
  // executable.
  std::string hostProgram;
};

std::mutex& StandInsLock() {
  static std::mutex lock;
  return lock;
}

// Read and changed only under StandInsLock. Both are built on first use, so a registration made
// during static initialisation finds them ready.
std::vector<StandIn>& StandIns() {
  static std::vector<StandIn> standIns;
  return standIns;
}

// The folders of the device that hold its programs.
bool InProgramFolder(std::u16string_view canonical) {
  for (const std::u16string_view folder : {u"\\windows\\", u"\\program files\\"})
    if (canonical.size() > folder.size() && EqualsNoCase(canonical.substr(0, folder.size()), folder)) return true;
  return false;
}

// The host file of a device program, or nothing when the device has no such program.
std::optional<std::string> ProgramFile(std::u16string_view program) {
  std::u16string path(program);
  // A bare name is taken from the Windows folder: calc.exe becomes \windows\calc.exe.
  if (path.find_first_of(u"\\/") == std::u16string::npos) path = u"\\windows\\" + path;
  const std::u16string canonical = files::CanonicalPath(path);
  {
    std::lock_guard<std::mutex> guard(StandInsLock());
    for (const StandIn& standIn : StandIns()) {
      if (!EqualsNoCase(standIn.program, canonical)) continue;
      if (standIn.hostProgram.find('/') != std::string::npos) return standIn.hostProgram;
      return host::FolderOf(host::ExecutableFile()) + "/" + standIn.hostProgram;
    }
  }
  // A trailing backslash names a folder. Reading the last character is valid because
  // InProgramFolder has already ruled out an empty path.
  if (!InProgramFolder(canonical) || canonical.back() == u'\\') return std::nullopt;
  const std::optional<std::string> file = files::ConfinedHostPath(canonical);
  struct stat st;
  // Directories often carry the execute bit too, so being a regular file is checked as well as
  // X_OK.
  if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(file->c_str(), X_OK) != 0)
    return std::nullopt;
  return file;
}

// Returns false in every case, so that Start can report, record the error and leave in one
// statement.
bool Refuse(std::u16string_view program, long error, std::u16string_view why) {
  DebugOutput(u"Program \"" + std::u16string(program) + u"\" not started: " + std::u16string(why) + u"\n");
  t_lastError = error;
  return false;
}

// This process's environment with the device root set, made absolute, for the child.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  // An inherited root is dropped, leaving the child exactly one entry; 13 is the length of the
  // name with its equals sign.
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "TESSEL7_ROOT=", 13) != 0) environment.emplace_back(*entry);
  std::error_code ignored;
  environment.push_back("TESSEL7_ROOT=" + std::filesystem::absolute(files::DeviceRoot(), ignored).string());
  return environment;
}

// The first number on the line of /proc/meminfo that starts with `key`, in bytes (0 when absent).
uint64_t MemInfoBytes(std::string_view key) {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line))
    if (line.compare(0, key.size(), key) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
  return 0;
}

}  // namespace

// Runs atexit handlers and static destructors, but not the destructors of locals still on the
// stack.
void Exit(int code) { std::exit(code); }

bool Start(std::u16string_view program, std::u16string_view arguments, Started* started) {
  // An embedded NUL would cut the host path short when it is passed on as a C string, so another
  // file could be meant than the one named.
  if (program.empty() || program.find(u'\0') != std::u16string_view::npos)
    return Refuse(program, files::kFileNotFound, u"not a program name");
  const auto file = ProgramFile(program);
  if (!file) return Refuse(program, files::kFileNotFound, u"the device has no such program");
  std::vector<std::string> argv = SplitArguments(Utf16ToUtf8(arguments));
  // By convention the first argument is the program itself; the caller's arguments follow it.
  argv.insert(argv.begin(), *file);
  const int processId = ChildPrograms::Instance().Start(*file, argv, ChildEnvironment());
  // Failures come back as negated errno values. This one is tested before the general case below,
  // which would otherwise report it as access denied.
  if (processId == -EAGAIN)
    return Refuse(program, files::kNotEnoughQuota,
                  u"this process runs " + Utf8ToUtf16(std::to_string(kMostProgramsRunning)) +
                      u" programs already, the most it may");
  if (processId < 0)
    return Refuse(program, processId == -ENOENT ? files::kFileNotFound : files::kAccessDenied,
                  Utf8ToUtf16(std::strerror(-processId)));
  if (started) started->processId = processId;
  t_lastError = files::kSuccess;
  return true;
}

long LastError() { return t_lastError; }

void RegisterStandIn(std::u16string_view program, const std::string& hostProgram) {
  // Stored in the same canonical form that ProgramFile looks up, so different spellings of one
  // path meet in one entry; registering again replaces the host program.
  const std::u16string canonical = files::CanonicalPath(program);
  std::lock_guard<std::mutex> guard(StandInsLock());
  auto& standIns = StandIns();
  for (StandIn& standIn : standIns) {
    if (EqualsNoCase(standIn.program, canonical)) {
      standIn.hostProgram = hostProgram;
      return;
    }
  }
  standIns.push_back({canonical, hostProgram});
}

int Wait(int processId, uint32_t timeoutMs) {
  // Zero and negative ids never come from a successful start, so they are answered with -1 without
  // asking ChildPrograms.
  return processId > 0 ? ChildPrograms::Instance().Wait(processId, timeoutMs) : -1;
}

void EndStartedPrograms(uint32_t graceMs) { ChildPrograms::Instance().EndAll(graceMs); }

int GetMetric(Metric metric) {
  // The stored size is that of the upright screen. Sideways the two are swapped, so 480 by 640
  // reports a width of 640.
  const bool sideways = display::IsSideways(display::CurrentOrientation());
  switch (metric) {
    case kScreenWidth: return sideways ? g_screenHeight.load() : g_screenWidth.load();
    case kScreenHeight: return sideways ? g_screenWidth.load() : g_screenHeight.load();
    case kEdgeWidth: return 2;
  }
  // Reached only by a value that is none of the cases above.
  return 0;
}

void SetScreenSize(int width, int height) {
  g_screenWidth = width;
  g_screenHeight = height;
}

std::u16string PlatformType() {
  return registry::ReadString(registry::kLocalMachine, u"System\\Platform", u"Type").value_or(u"PocketPC");
}

MemoryStatus GetMemoryStatus() {
  // 128 TiB, reported as the total when the process has no address space limit or the limit cannot
  // be read.
  constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;
  MemoryStatus status;
  rlimit limit{};
  status.totalVirtual = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? uint64_t(limit.rlim_cur)
                            : kUserAddressSpace;
  uint64_t usedPages = 0;
  // The first field of statm is the process's total virtual size in pages. If it cannot be read
  // the count stays 0 and the whole total is reported as available.
  std::ifstream("/proc/self/statm") >> usedPages;
  const uint64_t used = usedPages * uint64_t(::sysconf(_SC_PAGESIZE));
  // A limit may be set below what is already mapped; the unsigned difference would then wrap to a
  // huge number, so 0 is given.
  status.availableVirtual = used < status.totalVirtual ? status.totalVirtual - used : 0;
  status.availablePhysical = MemInfoBytes("MemAvailable:");
  return status;
}

}  // namespace platform::process
