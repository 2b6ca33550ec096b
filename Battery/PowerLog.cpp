// PowerLog.cpp - creating, writing and closing the battery log.
#include "PowerLog.h"

#include <cstdio>

#include "LoggerState.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace battery {
namespace {

namespace files = platform::files;

// Keeps one log file at a time, held in State(): StartPowerLog creates it and writes a start line
// and the column header, WriteSample appends to it, and StopPowerLog adds a stop line and closes
// it. Whether logFile is open guards all three, so a repeated Start, or a Stop or sample without a
// file, does nothing. Text goes through Append, which flushes after each write.
constexpr char kHeader[] =
    "DateTime, BatteryLifePercent, dwBattWeightPercentage, dwKADC, dwRARC, BatteryVoltage, dwBattResistor, "
    "dwPd_M, BatteryTemperature, BatteryCurrent, dwACR, dwFL, dwFstDischgPcent, dwFstDischgACR, dwCycle, Status\r\n";

// Writes and flushes; the bytes written.
uint32_t Append(files::File& file, const std::string& text) {
  uint32_t written = 0;
  file.Write(text.data(), static_cast<uint32_t>(text.size()), &written);
  file.Flush();
  return written;
}

// "<what> ... h:mm:ss" with the hour in two places, blank-padded.
std::string TimeLine(const char* what, const platform::LocalTime& now) {
  char line[64];
  std::snprintf(line, sizeof line, "%s Detecting ... %2d:%02d:%02d", what, now.hour, now.minute, now.second);
  return line;
}

}  // namespace

void StartPowerLog() {
  LoggerState& state = State();
  if (state.logFile) return;
  state.lines = 0;
  const platform::LocalTime now = platform::GetLocalTime();
  // The name is exact to the second; kCreateAlways replaces a file that already has it.
  const std::u16string path =
      platform::FormatString(u"\\My Documents\\PowerLog_%04d%02d%02d%02d%02d%02d.txt", now.year, now.month, now.day,
                             now.hour, now.minute, now.second);
  // The device always has the folder; a fresh device root may not yet.
  files::CreateDirectories(u"\\My Documents");
  state.logFile = files::File::Open(path, files::kWrite, files::kCreateAlways, files::Privacy::kPrivate);
  if (!state.logFile) {
    platform::DebugOutput(platform::FormatString(u"** Error creating %s\r\n", path.c_str()));
    return;
  }
  Append(*state.logFile, TimeLine("Start", now) + "\r\n");
  platform::DebugOutput(u"Vtery : $$ WriteLog Header\r\n");
  const uint32_t written = Append(*state.logFile, kHeader);
  platform::DebugOutput(platform::FormatString(u"Vtery : -- WriteLog Header%d\r\n", int(written)));
  // Set only after the header is written, and left false when the file can't be created, so
  // RefreshPanel sends samples only to a prepared log.
  state.logging = true;
}

void StopPowerLog() {
  LoggerState& state = State();
  if (!state.logFile) return;
  state.logging = false;
  // The blank after "Stop" makes it as wide as "Start", so the two times line up.
  Append(*state.logFile, TimeLine("Stop ", platform::GetLocalTime()));
  state.logFile.reset();
}

void WriteSample(const std::string& line) {
  LoggerState& state = State();
  if (!state.logFile) return;
  // Counts samples only, without the start line and header, and before the write, whatever that
  // reports.
  ++state.lines;
  platform::DebugOutput(platform::FormatString(u"Vtery : ++WriteLog %d\r\n", int(state.lines)));
  platform::DebugOutput(u"Vtery : $$ WriteLog\r\n");
  const uint32_t written = Append(*state.logFile, line);
  platform::DebugOutput(platform::FormatString(u"Vtery : -- WriteLog %d\r\n", int(written)));
}

}  // namespace battery
