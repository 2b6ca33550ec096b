// CostlyReads.h - a virtual clock that every read of a file moves on by a set time, as if each
// picture took that long to read and decode, with the texture cache's decode budget in force (the
// test programs run without one, so that no other test's verdict depends on how fast pictures
// decode): the budget is then spent after a known number of loads, however fast the machine is.
// Counts the reads as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/render/ResourceCache.h"

namespace t7test {

class CostlyReads {
 public:
  explicit CostlyReads(int64_t nanosecondsEach) {
    tessel7::ResourceCache::SetDecodeBudget(tessel7::ResourceCache::kDecodeBudget);
    platform::files::SetReadRedirect([this, nanosecondsEach](std::u16string_view) -> std::optional<std::u16string> {
      ++m_reads;
      m_clock.AdvanceNanoseconds(nanosecondsEach);
      return std::nullopt;
    });
  }
  ~CostlyReads() {
    platform::files::SetReadRedirect(nullptr);
    tessel7::ResourceCache::SetDecodeBudget(0);
  }
  CostlyReads(const CostlyReads&) = delete;
  CostlyReads& operator=(const CostlyReads&) = delete;

  int Reads() const { return m_reads; }

 private:
  ScopedVirtualClock m_clock;
  int m_reads = 0;
};

}  // namespace t7test
