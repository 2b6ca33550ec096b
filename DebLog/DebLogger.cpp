// DebLogger.cpp - the album service's logger: settings, zones, records, the log file.
#include "DebLogger.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/text.h"

// Writes log records to the debug output and a log file as registry settings direct, through one
// shared logger that the free functions at the end forward to. Initialize runs in a fixed order:
// the registry keys, the settings, the log file, the logger's own zones, then the clock offset
// that Trace uses. A record starts in SetLogContext, which fills m_Context under m_Lock, and
// passes through LogPrintV and Output to WriteToFile. Set-up and zone registration hold the same
// lock, so settings, zones, context and file are shared under it.
DebLogger* g_DebLogger = nullptr;

namespace {

// Both functions are used as a pair: a block obtained through the first must go back through the
// second.
std::atomic<DebLogger::RecordAllocate> g_recordAllocate{&std::malloc};
std::atomic<DebLogger::RecordRelease> g_recordRelease{&std::free};

namespace reg = platform::registry;

constexpr const char16_t* kQuenroKey = u"SOFTWARE\\Quenro";
// The form with the trailing backslash appears only in messages; the key is opened by kQuenroKey.
constexpr const char16_t* kQuenroPath = u"SOFTWARE\\Quenro\\";
constexpr const char16_t* kLoggerKey = u"SOFTWARE\\Quenro\\DebLogger";
constexpr const char16_t* kZoneKey = u"SOFTWARE\\Quenro\\DebLogger\\Zone";
// The trailing backslash lets the same text serve as the folder to create and as the prefix of the
// log file's path.
constexpr const char16_t* kLogFolder = u"\\DebLogger\\";
constexpr const char16_t* kOwnSource = u"..\\DebLog\\DebLogger";
// Applied twice: to the message alone in LogPrintV, then in Output to the file's copy of the whole
// record, prefix included.
constexpr size_t kMessageLimit = 1024;
constexpr size_t kHeaderLimit = 512;
constexpr uint32_t kDayMs = 86400000;
constexpr uint32_t kSeverityCount = 5;
// Indexed by severity, so 0 gives R and 3 gives E. SetLogContext refuses values from
// kSeverityCount up, which keeps the index in Output within the table.
constexpr const char16_t* kSeverityLetters[kSeverityCount] = {u"R", u"I", u"W", u"E", u"F"};

// A registry key opened here, closed when it goes.
struct OpenedKey {
  // Stays null when the open or create call yields no key, and the destructor then has nothing to
  // close.
  reg::Key key = nullptr;
  ~OpenedKey() {
    if (key) reg::CloseKey(key);
  }
};

std::u16string Cut(std::u16string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The file name of a module path up to its last "." (a dot in a folder name does not count).
std::u16string FileTitle(std::u16string_view modulePath) {
  // Cutting the folders off first is what keeps their dots out of the search: "\App.1\player"
  // gives "player", not "\App".
  const size_t slash = modulePath.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? modulePath : modulePath.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name);
}

// The array is taken by reference so that N is its real size. The length is the least of the text,
// the limit and N - 1, which leaves room for the terminating zero: a limit of 8 fills the nine
// units of Label exactly.
template <size_t N>
void CopyCut(char16_t (&target)[N], const char16_t* text, size_t limit) {
  const size_t length = std::min({platform::Length(text), limit, N - 1});
  std::copy(text, text + length, target);
  target[length] = 0;
}

// The logger's set-up messages: local time, the program's file title and the thread.
void SetupMessage(const std::u16string& message) {
  const platform::LocalTime t = platform::GetLocalTime();
  const std::u16string path = platform::files::ExecutablePath();
  if (path.empty()) {
    platform::DebugOutput(platform::FormatString(u"[%02d:%02d:%02d][%u]%s\n", t.hour, t.minute, t.second,
                                                 platform::CurrentThreadId(), message.c_str()));
    return;
  }
  platform::DebugOutput(platform::FormatString(u"[%02d:%02d:%02d][%s.exe][%u]%s\n", t.hour, t.minute, t.second,
                                               FileTitle(path).c_str(), platform::CurrentThreadId(),
                                               message.c_str()));
}

}  // namespace

DebLogger::DebLogger() = default;

DebLogger::~DebLogger() { Close(); }

// If either function is null both go back to the defaults, so malloc is never paired with a
// foreign release. DeleteRecord looks the release function up when it runs, so the pair must not
// change while a record is alive.
void DebLogger::SetRecordMemory(RecordAllocate allocate, RecordRelease release) {
  const bool set = allocate && release;
  g_recordAllocate = set ? allocate : &std::malloc;
  g_recordRelease = set ? release : &std::free;
}

DebLogger* DebLogger::NewRecord() {
  // The record is constructed in place, so a caller's allocate function must return a block
  // aligned for DebLogger. Null is passed on without running the constructor.
  void* memory = g_recordAllocate.load()(sizeof(DebLogger));
  return memory ? new (memory) DebLogger : nullptr;
}

void DebLogger::DeleteRecord(DebLogger* record) {
  if (!record) return;
  // Placement new has no matching delete expression, so the destructor is called by hand before
  // the block is released.
  record->~DebLogger();
  g_recordRelease.load()(record);
}

DebLogger* DebLogger::Instance() {
  // The three statics run once, in this order. A failed Initialize is remembered too: later calls
  // return null without a new attempt, while the record is still given back at the end.
  static DebLogger* record = NewRecord();
  // At exit, or when the library is unloaded: the file is closed and the record given back, so
  // that loading the library again does not leave the old one behind. A static's destructor, not
  // std::atexit: it is bound to the module that holds it and runs when that module is unloaded
  // under every runtime, whereas a sanitizer's std::atexit keeps the handler for process exit,
  // when the unloaded library's code is gone.
  struct Release {
    ~Release() {
      // Both pointers to the record are cleared before it is destroyed, so the free functions find
      // no logger and do nothing.
      DebLogger* const gone = std::exchange(record, nullptr);
      if (!gone) return;
      if (g_DebLogger == gone) g_DebLogger = nullptr;
      // Close must stay free of Trace and GetExeFileTitle: the title's static string, when first
      // built inside Initialize, is younger than this object and therefore already destroyed here.
      // The destructor's second Close finds no file and returns.
      gone->Close();
      DeleteRecord(gone);
    }
  };
  static const Release release;
  static const bool initialised = record && record->Initialize();
  return initialised ? record : nullptr;
}

std::u16string DebLogger::ProgramTitle(std::u16string_view modulePath) {
  std::u16string title = FileTitle(modulePath);
  if (title.size() <= 8) return title;
  // The sum tells apart long names that share their first six characters. "DebLogger" has nine
  // units adding up to 875, or 0x36B; the low byte 6B gives "DebLog6B".
  unsigned sum = 0;
  for (char16_t unit : title) sum += unit;
  return platform::FormatString(u"%s%02X", title.substr(0, 6).c_str(), sum & 0xFF);
}

const std::u16string& DebLogger::GetExeFileTitle() {
  // Worked out once per process. A failure is kept as well, as an empty title: Initialize then
  // skips the per-program settings and refuses file output.
  static const std::u16string title = [] {
    const std::u16string path = platform::files::ExecutablePath();
    if (path.empty()) {
      const platform::LocalTime t = platform::GetLocalTime();
      platform::DebugOutput(platform::FormatString(
          u"[%02d:%02d:%02d][DebLog]Failed to GetModuleFileName in GetExeFileTitle\n", t.hour, t.minute, t.second));
      return std::u16string();
    }
    return ProgramTitle(path);
  }();
  return title;
}

bool DebLogger::Initialize() {
  // Held through the whole set-up, including the calls to RegisterZone, which takes it again; the
  // lock must therefore allow re-entry by the same thread.
  std::lock_guard<platform::CriticalSection> guard(m_Lock);
  if (!CreateGlobalSetting()) {
    Trace(u"Create global setting in registry unsuccessfully");
    return false;
  }
  const std::u16string& title = GetExeFileTitle();
  // The global values come first and the program's own second, so a value in the program's key
  // wins and one missing there keeps the global value.
  ReadSettings(kLoggerKey);
  if (!title.empty()) ReadSettings(std::u16string(kLoggerKey) + u"\\" + title);

  // Must follow both reads, since either key may switch the file on or change FileMode. Without
  // bit 1 neither the folder nor the file is touched, and an empty title does no harm.
  if (m_Settings.OutputType & 2) {
    if (title.empty()) {
      Trace(u"Failed to get exe file title, cannot create log file\n");
      return false;
    }
    if (!platform::files::Exists(kLogFolder) && !platform::files::CreateDirectory(kLogFolder)) {
      Trace(u"Create the log foder %s unsuccessfully\n", kLogFolder);
      return false;
    }
    const std::u16string path = kLogFolder + title + u".log";
    if (!CreateLogFile(path)) {
      Trace(u"Create the log file %s unsuccessfully\n", path.c_str());
      return false;
    }
    WriteExeInfo();
  }

  static const struct {
    uint32_t id;
    const char16_t* name;
    int line;
    const char16_t* failure;
  } kOwnZones[] = {
      {1, u"DebLog", 663, u"Create zone setting for DebLog unsuccessfully\n"},
      {2, u"Win32", 671, u"Create zone setting for Win32 unsuccessfully\n"},
      {65, u"DefaultZone", 679, u"Create zone setting for DefaultZone unsuccessfully\n"},
  };
  // These go through the ordinary registration, so their ids 1, 2 and 65 are taken afterwards. One
  // failure fails the whole set-up.
  for (const auto& zone : kOwnZones) {
    if (!RegisterZone(zone.id, zone.name, kOwnSource, zone.line)) {
      Trace(zone.failure);
      return false;
    }
  }

  const platform::LocalTime t = platform::GetLocalTime();
  const int64_t timeOfDay = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
  // The difference between local time and the tick count within a day, kept in 0 to 86399999. At
  // 00:30 (1800000 ms) with a tick count of 90000000, the remainder is 3600000, the difference
  // -1800000, and the stored offset 84600000.
  int64_t offset = timeOfDay - static_cast<int64_t>(platform::TickCount() % kDayMs);
  if (offset < 0) offset += kDayMs;
  m_TimeOffset = static_cast<uint32_t>(offset);
  m_Initialized = true;
  return true;
}

void DebLogger::Close() {
  std::lock_guard<platform::CriticalSection> guard(m_Lock);
  // Makes a repeated Close, or one without file output, harmless.
  if (!m_LogFile) return;
  m_LogFile->Flush();
  m_LogFile.reset();
}

bool DebLogger::CreateGlobalSetting() {
  SetupMessage(platform::FormatString(u"DEB_QUENRO_PATH = %s", kQuenroPath));
  OpenedKey quenro;
  // This parent key is only opened, never created: where it does not exist, set-up fails and the
  // process has no logger.
  long result = reg::OpenKey(reg::kLocalMachine, kQuenroKey, &quenro.key);
  if (result != reg::kSuccess) {
    SetupMessage(platform::FormatString(u"Open registry key %s unsuccessfully, Last Error = 0x%08X", kQuenroPath,
                                        static_cast<unsigned>(result)));
    return false;
  }
  OpenedKey logger;
  bool created = false;
  result = reg::CreateKey(quenro.key, u"DebLogger", &logger.key, &created);
  if (result != reg::kSuccess) {
    SetupMessage(platform::FormatString(u"Create registry key %s unsuccessfully, Last Error = 0x%08X", kLoggerKey,
                                        static_cast<unsigned>(result)));
    return false;
  }
  // Defaults are written only into a key made just now, so values changed in an existing key
  // survive later starts.
  if (!created) return true;

  const DebLoggerSettings defaults;
  // The 16-bit settings are widened to uint32_t because each is stored as a DWORD, with sizeof
  // value as its length.
  const std::pair<const char16_t*, uint32_t> values[] = {
      {u"OutputType", defaults.OutputType},
      {u"Severity", defaults.Severity},
      {u"FileMode", defaults.FileMode},
      {u"TimeFormat", defaults.TimeFormat},
  };
  bool succeeded = true;
  // One failed value does not stop the loop; the remaining values and the Zone subkey are still
  // attempted, and the failure is returned at the end.
  for (const auto& [name, value] : values) {
    const long set = reg::SetValue(logger.key, name, reg::kDword, &value, sizeof value);
    if (set == reg::kSuccess) {
      SetupMessage(platform::FormatString(u"Succeed to set value of %s in registry key %s\r\n", name, kLoggerKey));
    } else {
      SetupMessage(platform::FormatString(u"Set value of %s in registry key %s unsuccessfully, Last Error = 0x%08X",
                                          name, kLoggerKey, static_cast<unsigned>(set)));
      succeeded = false;
    }
  }
  OpenedKey zone;
  result = reg::CreateKey(logger.key, u"Zone", &zone.key);
  if (result != reg::kSuccess) {
    SetupMessage(platform::FormatString(u"Failed to create subkey %s of %s, Last Error = 0x%08X\r\n", u"Zone",
                                        kLoggerKey, static_cast<unsigned>(result)));
    return false;
  }
  SetupMessage(platform::FormatString(u"Succeed to create subkey %s of %s\r\n", u"Zone", kLoggerKey));
  return succeeded;
}

void DebLogger::ReadSettings(std::u16string_view keyPath) {
  const std::pair<const char16_t*, uint16_t*> fields[] = {
      {u"OutputType", &m_Settings.OutputType},
      {u"Severity", &m_Settings.Severity},
      {u"FileMode", &m_Settings.FileMode},
      {u"TimeFormat", &m_Settings.TimeFormat},
  };
  // A missing value leaves its field alone, which is what lets Initialize layer two keys over the
  // defaults. Only the low 16 bits are kept, so 0x10002 reads as 2.
  for (const auto& [name, field] : fields)
    if (const auto value = reg::ReadDword(reg::kLocalMachine, keyPath, name)) *field = static_cast<uint16_t>(*value);
}

bool DebLogger::CreateZoneSetting(const char16_t* name) {
  OpenedKey zones;
  // RegisterZone relies on this key existing; CreateGlobalSetting makes it together with the
  // logger's key.
  long result = reg::OpenKey(reg::kLocalMachine, kZoneKey, &zones.key);
  if (result != reg::kSuccess) {
    Trace(u"Failed to open registry key %s, Last Error = 0x%08X\r\n", kZoneKey, static_cast<unsigned>(result));
    return false;
  }
  OpenedKey zone;
  bool created = false;
  result = reg::CreateKey(zones.key, name, &zone.key, &created);
  if (result != reg::kSuccess) {
    Trace(u"Failed to create subkey %s of %s, Last Error = 0x%08X\r\n", name, kZoneKey,
          static_cast<unsigned>(result));
    return false;
  }
  if (!created) return true;
  // A new zone gets only OutputEnable. Severity is left out, so ReadZoneSetting falls back to the
  // logger's own setting until someone adds the value.
  const uint32_t enable = 1;
  result = reg::SetValue(zone.key, u"OutputEnable", reg::kDword, &enable, sizeof enable);
  if (result != reg::kSuccess) {
    Trace(u"Failed to set value of %s in registry key %s\\%s, Last Error = 0x%08X\r\n", u"OutputEnable", kZoneKey,
          name, static_cast<unsigned>(result));
    return false;
  }
  return true;
}

bool DebLogger::ReadZoneSetting(const char16_t* name, uint32_t* outputEnable, uint16_t* severity) {
  const std::u16string path = std::u16string(kZoneKey) + u"\\" + name;
  *severity = m_Settings.Severity;
  // OutputEnable is required and its absence fails the registration, while a missing Severity
  // merely keeps the default assigned above.
  const auto enable = reg::ReadDword(reg::kLocalMachine, path, u"OutputEnable");
  if (!enable) {
    *outputEnable = 1;
    Trace(u"Read value from registry key %s\\%s with zone name %s unsuccessfully", kZoneKey, name, name);
    return false;
  }
  *outputEnable = *enable;
  if (const auto value = reg::ReadDword(reg::kLocalMachine, path, u"Severity")) *severity = static_cast<uint16_t>(*value);
  return true;
}

int DebLogger::RegisterZone(uint32_t id, const char16_t* name, const char16_t* sourceFile, int line) {
  const auto fail = [&](const std::u16string& text) {
    platform::DebugOutput(platform::FormatString(u"[%s#%d][%d][%s]", sourceFile, line, id, name) + text);
    return 0;
  };
  if (!name || !sourceFile) return fail(u"Zonename or Filename is NULL\n");
  // Checked before m_Zones is indexed: 127 is the last id that fits.
  if (id >= MAX_ZONE_ID) return fail(u"DebLog ZONEID exceed MAX_ZONE_ID\n");
  std::lock_guard<platform::CriticalSection> guard(m_Lock);
  DebLoggerZone& zone = m_Zones[id];
  // A non-empty name marks the slot as taken. Registering an id again returns 0 and keeps the
  // first zone, even if the names are equal.
  if (zone.Name[0])
    return fail(platform::FormatString(u"DebLog SourcID %d already registered with name %s\n", id, zone.Name));
  if (!CreateZoneSetting(name)) return fail(u"Create zone setting unsuccessfully\n");
  uint32_t outputEnable = 1;
  uint16_t severity = 0;
  if (!ReadZoneSetting(name, &outputEnable, &severity)) return fail(u"Read zone setting unsuccessfully\n");
  // The slot is filled only after the registry steps have succeeded, so a failed attempt leaves
  // the id free to be tried again.
  zone.OutputEnable = outputEnable;
  zone.Severity = severity;
  // The registry key uses the full name, but the table keeps at most 31 units of it, and Label 8.
  CopyCut(zone.Name, name, 31);
  CopyCut(zone.Label, name, 8);
  return 1;
}

bool DebLogger::ZoneRegistered(uint32_t id) {
  std::lock_guard<platform::CriticalSection> guard(m_Lock);
  return id < MAX_ZONE_ID && m_Zones[id].Name[0];
}

int DebLogger::SetLogContext(uint32_t zone, uint32_t severity, uint32_t errorCode, const char16_t* sourceFile,
                             int line) {
  // Taken without a guard because it must outlast this call. Every path returns with the lock
  // held, the rejected context included, so each call needs its LogPrintV on the same thread or
  // other threads stay blocked.
  m_Lock.lock();
  m_Context = Context();
  // A zone or severity outside the tables leaves the context invalid: its record is dropped.
  if (zone >= MAX_ZONE_ID || severity >= kSeverityCount) return 1;
  m_Context.valid = true;
  m_Context.zone = zone;
  m_Context.severity = severity;
  m_Context.errorCode = errorCode;
  m_Context.line = line;
  if (sourceFile) {
    // Ends just past the last backslash: "..\DebLog\DebLogger" gives "DebLogger". The pointer
    // leads into the caller's string, which must stay alive until the record is printed.
    const char16_t* slash = sourceFile;
    for (const char16_t* p = sourceFile; *p; ++p)
      if (*p == u'\\') slash = p + 1;
    m_Context.file = slash;
  }
  return 1;
}

int DebLogger::LogPrintV(const char16_t* format, va_list args) {
  // The lock is already held from SetLogContext, so nothing is acquired here. An invalid context
  // skips the output but still reaches the reset and the unlock below; a null format without an
  // error code gives a record with an empty message.
  if (m_Context.valid) {
    std::u16string message;
    if (m_Context.errorCode != 0)
      message = platform::files::ErrorText(static_cast<long>(m_Context.errorCode));
    else if (format)
      message = platform::FormatStringV(format, args);
    Output(Cut(std::move(message), kMessageLimit));
  }
  // Reset before the unlock, while the context still belongs to this thread.
  m_Context = Context();
  m_Lock.unlock();
  return 1;
}

void DebLogger::Output(const std::u16string& message) {
  const DebLoggerZone& zone = m_Zones[m_Context.zone];
  const char16_t* letter = kSeverityLetters[m_Context.severity];
  const char16_t* title = GetExeFileTitle().c_str();
  const bool withThread = (zone.OutputEnable & 2) != 0;
  const uint32_t thread = platform::CurrentThreadId();
  std::u16string record;
  if (!m_Context.file && !withThread)
    record = platform::FormatString(u"[A][%s][%s][%s]%s\n", letter, title, zone.Label, message.c_str());
  else if (!m_Context.file)
    record = platform::FormatString(u"[A][%s][%s][%s][%u]%s\n", letter, title, zone.Label, thread, message.c_str());
  else if (!withThread)
    record = platform::FormatString(u"[A][%s][%s][%s]%s#%d;%s\n", letter, title, zone.Label, m_Context.file,
                                    m_Context.line, message.c_str());
  else
    record = platform::FormatString(u"[A][%s][%s][%s][%u]%s#%d;%s\n", letter, title, zone.Label, thread,
                                    m_Context.file, m_Context.line, message.c_str());
  if (m_Settings.OutputType & 1) platform::DebugOutput(record);
  // Cutting moves the record away, so the debug output has to come first; it gets the record at
  // full length.
  if (m_LogFile && (m_Settings.OutputType & 2)) WriteToFile(Cut(std::move(record), kMessageLimit));
}

bool DebLogger::CreateLogFile(const std::u16string& path) {
  namespace files = platform::files;
  m_LogFile.reset();
  // Mode 0 deletes the old file first, because the open below keeps existing content.
  if (m_Settings.FileMode == 0) files::DeleteFile(path);
  auto file = files::File::Open(path, files::kWrite, files::kOpenAlways, files::Privacy::kPrivate);
  if (!file) {
    Trace(u"Failed to create log file %s\n", path.c_str());
    return false;
  }
  m_LogFile = std::move(file);
  // The byte order mark goes only into an empty file, so appending to an earlier log does not put
  // a second one in the middle.
  if (m_LogFile->Size() == 0) WriteToFile(u"\xFEFF");
  m_LogFile->Seek(0, platform::files::SeekOrigin::End);
  return true;
}

void DebLogger::WriteToFile(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte first, whatever the host's byte order: "A" becomes 41 00 and the mark 0xFEFF
    // becomes FF FE, which marks the file as little-endian UTF-16.
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  uint32_t done = 0;
  // Each write goes to the current end of the file, wherever the position was left. The caller
  // must have made sure that m_LogFile is set.
  m_LogFile->Seek(0, platform::files::SeekOrigin::End);
  m_LogFile->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
}

void DebLogger::WriteExeInfo() {
  const platform::LocalTime t = platform::GetLocalTime();
  const char16_t* title = GetExeFileTitle().c_str();
  // The method is public and can be called while file output is off; it then reports that and
  // writes nothing.
  if (!m_LogFile) {
    platform::DebugOutput(platform::FormatString(u"[%02d:%02d:%02d][%s.exe][DebLog]File handle is invalid in WriteExeInfo\n",
                                                 t.hour, t.minute, t.second, title));
    return;
  }
  const std::u16string header =
      Cut(platform::FormatString(u"[%02d:%02d:%02d][%s.exe]\r\n", t.hour, t.minute, t.second, title), kHeaderLimit);
  WriteToFile(header);
  platform::DebugOutput(header);
}

void DebLogger::Trace(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string message = platform::FormatStringV(format, args);
  va_end(args);
  // Adds the offset from Initialize back to the tick count, in 64 bits so that the sum cannot
  // overflow. A count of 90000000 with offset 84600000 gives 1800000, shown as 00:30:00:000.
  // Before the offset is set it is 0, and the time shown is the tick count's own.
  const uint32_t timeOfDay = static_cast<uint32_t>((uint64_t{platform::TickCount()} + m_TimeOffset) % kDayMs);
  platform::DebugOutput(platform::FormatString(u"[%02d:%02d:%02d:%03d][%s.exe][%u]%s\n", timeOfDay / 3600000,
                                               timeOfDay / 60000 % 60, timeOfDay / 1000 % 60, timeOfDay % 1000,
                                               GetExeFileTitle().c_str(), platform::CurrentThreadId(),
                                               message.c_str()));
}

int SetLogContext(uint32_t zone, uint32_t severity, uint32_t errorCode, const char16_t* sourceFile, int line) {
  // Without a logger no lock is taken, and LogPrintV likewise releases none, so the pair stays
  // balanced as long as g_DebLogger does not change between the two calls.
  return g_DebLogger ? g_DebLogger->SetLogContext(zone, severity, errorCode, sourceFile, line) : 0;
}

int LogPrintV(const char16_t* format, va_list args) { return g_DebLogger ? g_DebLogger->LogPrintV(format, args) : 0; }

int LogPrint(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The argument list is passed on rather than formatted here, so LogPrintV can ignore it for a
  // record with an error code or an invalid context.
  const int result = LogPrintV(format, args);
  va_end(args);
  return result;
}

int RegisterZone(uint32_t id, const char16_t* name, const char16_t* sourceFile, int line) {
  if (!g_DebLogger) {
    // Sent straight to the debug output because Trace needs a logger; the caller's file and line
    // show which registration was lost.
    platform::DebugOutput(
        platform::FormatString(u"[%s#%d][%d][%s]Initialize DebLog Failed ! \r\n", sourceFile, line, id, name));
    return 0;
  }
  return g_DebLogger->RegisterZone(id, name, sourceFile, line);
}

bool ZoneRegistered(uint32_t id) { return g_DebLogger && g_DebLogger->ZoneRegistered(id); }
