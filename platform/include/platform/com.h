// com.h - the component model's per-thread initialisation, which threads that use components call
// as they begin and end. On Linux there is nothing to set up: initialising succeeds and is counted
// for the calling thread, so that what a thread initialised it can see to uninitialise. Tests can
// make initialisation fail, as the phone's does when it runs out of resources.
#pragma once

#include "platform/export.h"

namespace platform::com {

enum class ThreadModel { kApartment, kMultithreaded };

// Initialises the component model for the calling thread; false when it failed (nothing is
// counted then).
PLATFORM_API bool Initialize(ThreadModel model);
// Ends one successful initialisation of the calling thread; ignored when it has none.
PLATFORM_API void Uninitialize();
// The calling thread's initialisations not ended yet.
PLATFORM_API int InitializedCount();

// While set, every Initialize of any thread fails.
PLATFORM_API void SetInitializeFailsForTest(bool fails);

}  // namespace platform::com
