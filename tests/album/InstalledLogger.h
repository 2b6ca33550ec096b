// InstalledLogger.h - the album's logger for a test: a fresh registry holding the vendor's key, the
// debug output captured, and a logger with its defaults set up over them, installed as the
// process's logger with the album's zone 73 "Photo" registered. Records of that zone then read
// "[A][R][<title>][Photo]<text>\n" in the captured output.
#pragma once

#include <string>

#include "DebLogger.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"

namespace albumtest {

// Creates HKLM "SOFTWARE\Quenro", which the logger expects to find.
void SeedVendorKey();

// The title the logger gives this test program ("album_tests").
std::u16string TestProgramTitle();

class InstalledLogger {
 public:
  InstalledLogger();
  ~InstalledLogger();
  InstalledLogger(const InstalledLogger&) = delete;
  InstalledLogger& operator=(const InstalledLogger&) = delete;

  const t7test::CapturedDebugOutput& Output() const { return m_output; }
  void Clear() { m_output.Clear(); }
  // Whether the output holds a record of the album's zone with this text.
  bool HasRecord(const std::string& text) const;

 private:
  t7test::SeededRegistry m_registry;
  t7test::CapturedDebugOutput m_output;
  DebLogger m_logger;
};

}  // namespace albumtest
