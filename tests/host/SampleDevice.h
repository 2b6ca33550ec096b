// SampleDevice.h - the shipped samples copied into a test's device root. Only the "Samples" folder
// is copied, so what a hand run of the player leaves in samples/device (its registry, the album's
// media list and picture cache, the windows table) never reaches a test.
#pragma once

#include <filesystem>
#include <string>

namespace hosttest {

inline void CopySamples(const std::string& deviceRoot) {
  std::filesystem::copy(std::filesystem::path(T7_SAMPLES_ROOT) / "Samples",
                        std::filesystem::path(deviceRoot) / "Samples", std::filesystem::copy_options::recursive);
}

}  // namespace hosttest
