// Eventually.h - waiting, in real time, for another process or thread to have done its part.
#pragma once

#include <chrono>
#include <functional>

namespace t7test {

// Whether the condition comes true within the time, looked at every few milliseconds.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds within = std::chrono::milliseconds(10000));

}  // namespace t7test
