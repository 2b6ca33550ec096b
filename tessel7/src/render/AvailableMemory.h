// AvailableMemory.h - the physical memory still available, as the 32-bit figure the texture-loading
// traces print ("avail %u bytes"); larger amounts read as the largest 32-bit value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/process.h"

namespace tessel7 {

inline uint32_t AvailableMemory32() {
  return static_cast<uint32_t>(std::min<uint64_t>(platform::process::GetMemoryStatus().availablePhysical,
                                                  std::numeric_limits<uint32_t>::max()));
}

}  // namespace tessel7
