// random.h - the pseudo-random numbers of the phone's C library: a linear congruential sequence
// shared by the process, starting from seed 1, so that a test that seeds it sees the same numbers
// every run.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace platform {

constexpr int kRandomMax = 0x7FFF;

// Starts the sequence again from the seed.
PLATFORM_API void SeedRandom(uint32_t seed);
// The next number of the sequence, 0 to kRandomMax; safe from any thread.
PLATFORM_API int Random();

}  // namespace platform
