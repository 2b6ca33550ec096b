// CostlyReads.h - a virtual clock that every read of a file moves on by a set time, as if each
// picture took that long to read and decode: the texture cache's decode budget is then spent after
// a known number of loads, however fast the machine is. Counts the reads as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "support/ScopedVirtualClock.h"

namespace t7test {

class CostlyReads {
 public:
  explicit CostlyReads(int64_t nanosecondsEach) {
    platform::files::SetReadRedirect([this, nanosecondsEach](std::u16string_view) -> std::optional<std::u16string> {
      ++m_reads;
      m_clock.AdvanceNanoseconds(nanosecondsEach);
      return std::nullopt;
    });
  }
  ~CostlyReads() { platform::files::SetReadRedirect(nullptr); }
  CostlyReads(const CostlyReads&) = delete;
  CostlyReads& operator=(const CostlyReads&) = delete;

  int Reads() const { return m_reads; }

 private:
  ScopedVirtualClock m_clock;
  int m_reads = 0;
};

}  // namespace t7test
