// KitProblem.h - why the imaging kit refused a picture, in a few words that name its format and what
// is wrong ("a JPEG of 41000 x 41000 whose scans go over ..."), beside the result code its operation
// answers. The kit says why where it refuses (a bound, a header, its decoder's own complaint); the
// album takes it after an operation that failed and names the picture with it. One reason is kept
// per thread, the last one said, until it is taken.
#pragma once

#include <string>

#include "caps/KitResult.h"

namespace caps {

// Says why the operation under way fails, in place of what was said before.
void SayKitProblem(std::string why);
// The same from a C library's callback, which must not throw nor allocate what can: the reason is
// formatted (printf's way) into a buffer of the thread's own, cut at kFixedProblemBytes - 1 bytes.
constexpr size_t kFixedProblemBytes = 256;
void SayKitProblemFixed(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// Whether anything was said since the last take.
bool KitProblemSaid();
// What was said, forgotten as it is taken; empty when nothing was.
std::string TakeKitProblem();
// The name of a kit format as reasons say it ("JPEG", ...; "picture" for raw pixels).
const char* KitFormatName(int format);
// What a failure's code says when nothing more was said ("its data is broken", ...).
std::string KitResultText(KitResult result);

}  // namespace caps
