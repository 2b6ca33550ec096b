// faults.h - a failure of the counted heap made on purpose, for the tests that check that engine
// work survives a real out-of-memory: the request chosen fails as it would when the process has no
// memory left (operator new throws std::bad_alloc, its nothrow forms answer null), whatever the
// ceiling. Only the calling thread's requests are counted, so the work of other threads (a decode
// thread, the GL driver's) neither takes nor hides the failure. A program that does not link the
// counted operator new (luart/ceiling.h) has no request to fail.
#pragma once

#include <cstddef>

#include "luart/export.h"

namespace luart {

// The `nth` request the calling thread makes of the counted heap from now on (1: the next) fails;
// 0 fails none. Replaces a failure set before that has not come yet.
LUART_API void FailCountedRequest(size_t nth);
// Whether the failure set on the calling thread is still to come (the work asked for fewer blocks).
LUART_API bool CountedFailurePending();

}  // namespace luart
