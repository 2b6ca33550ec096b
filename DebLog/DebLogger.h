// DebLogger.h - the album service's logger.
// One logger per process: records of registered zones go to the debug output, to a UTF-16 log file
// "\DebLogger\<program title>.log", or to both, as the registry settings under HKLM
// "SOFTWARE\Quenro\DebLogger" say (globally, per program, per zone; created with defaults when
// missing). A record is written as a pair, SetLogContext then LogPrint on the same thread: the
// context call takes the logger's lock and the print releases it once the record is written. Every
// failure of the logger goes to the debug output and reaches callers only as a 0 result.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/thread.h"

constexpr uint32_t MAX_ZONE_ID = 128;

struct DebLoggerSettings {
  uint16_t FileMode = 0;    // 0 deletes the old log file at start; any other value appends
  uint16_t Severity = 3;    // the default of each zone's severity
  uint16_t OutputType = 1;  // bit 0: the debug output; bit 1: the log file
  uint16_t TimeFormat = 0;
};

struct DebLoggerZone {
  uint32_t OutputEnable = 1;  // bit 1 adds the writing thread's id to the zone's records
  uint16_t Severity = 0;
  char16_t Name[32] = {};   // empty while the zone is not registered
  char16_t Label[9] = {};   // the name cut to eight, shown in records
};

class DebLogger {
 public:
  DebLogger();  // no file, the default settings, 128 unregistered zones
  ~DebLogger();
  DebLogger(const DebLogger&) = delete;
  DebLogger& operator=(const DebLogger&) = delete;

  // The process's logger, made and initialised on first use and closed at exit; null when its
  // initialisation failed.
  static DebLogger* Instance();
  // Where the process's logger's record comes from: malloc and free until its user sets its own
  // (before the first Instance). Null for either restores them.
  using RecordAllocate = void* (*)(size_t size);
  using RecordRelease = void (*)(void* block);
  static void SetRecordMemory(RecordAllocate allocate, RecordRelease release);
  // A logger record made in that memory (null when there is none), and its end.
  static DebLogger* NewRecord();
  static void DeleteRecord(DebLogger* record);

  // The program title: the file name of the running program up to its last ".", and a name longer
  // than eight characters as its first six and two hexadecimal digits of the sum of its units.
  static const std::u16string& GetExeFileTitle();
  static std::u16string ProgramTitle(std::u16string_view modulePath);

  // Creates the registry settings when missing, reads them, opens the log file when the file output
  // is on and registers the logger's own zones. False (with the reason on the debug output) when
  // the logger cannot work.
  bool Initialize();
  void Close();  // flushes and closes the log file

  int SetLogContext(uint32_t zone, uint32_t severity, uint32_t errorCode, const char16_t* sourceFile, int line);
  int LogPrintV(const char16_t* format, va_list args);
  int RegisterZone(uint32_t id, const char16_t* name, const char16_t* sourceFile, int line);
  bool ZoneRegistered(uint32_t id);
  void WriteExeInfo();

 private:
  struct Context {
    bool valid = false;
    uint32_t zone = 0;
    uint32_t severity = 0;
    uint32_t errorCode = 0;
    const char16_t* file = nullptr;
    int line = 0;
  };

  bool CreateGlobalSetting();
  bool CreateZoneSetting(const char16_t* name);
  bool ReadZoneSetting(const char16_t* name, uint32_t* outputEnable, uint16_t* severity);
  void ReadSettings(std::u16string_view keyPath);
  bool CreateLogFile(const std::u16string& path);
  void Output(const std::u16string& message);
  void WriteToFile(std::u16string_view text);
  void Trace(const char16_t* format, ...);

  std::unique_ptr<platform::files::File> m_LogFile;
  DebLoggerSettings m_Settings;
  platform::CriticalSection m_Lock;
  DebLoggerZone m_Zones[MAX_ZONE_ID];
  bool m_Initialized = false;
  uint32_t m_TimeOffset = 0;
  Context m_Context;
};

// The logger that the library's start-up got from DebLogger::Instance, or null: while it is null
// every call below does nothing and returns 0.
extern DebLogger* g_DebLogger;

int SetLogContext(uint32_t zone, uint32_t severity, uint32_t errorCode, const char16_t* sourceFile, int line);
// Formats the record's message (at most 1024 characters); a context with an error code takes the
// system's text for that code instead and ignores the format.
int LogPrint(const char16_t* format, ...);
int LogPrintV(const char16_t* format, va_list args);
int RegisterZone(uint32_t id, const char16_t* name, const char16_t* sourceFile, int line);
// Whether the process's logger has the zone registered (false without a logger).
bool ZoneRegistered(uint32_t id);
