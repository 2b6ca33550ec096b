// PowerLog.h - the battery logger's log file: "\My Documents\PowerLog_<date><time>.txt" under the
// device root, ASCII: a start line, the column header, one line per sample, and a stop line
// without a line end. Each write goes to the debug output as well, with the bytes written.
#pragma once

#include <string>

namespace battery {

// Starts a new log (ignored while one is open): resets the line count, creates the file, writes
// the start line and the header, and sets the logging flag. A file that cannot be made is
// reported to the debug output and leaves the logger not logging.
void StartPowerLog();
// Ends the log (ignored when none is open): clears the logging flag, writes the stop line and
// closes the file.
void StopPowerLog();
// Appends one sample line (ASCII, with its CR LF) to the open log, counting it; the debug output
// tells the count and the bytes written.
void WriteSample(const std::string& line);

}  // namespace battery
