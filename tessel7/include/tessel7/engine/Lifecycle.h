// Lifecycle.h - the engine library's start and stop, and the exported queries beside them.
// Loading the library writes "tessel7 - process attach" to the system debug output; unloading it
// (or the end of the process) writes "tessel7 - process detach", stops the engine and then destroys
// whatever process-wide service was made on first use without a start. Nothing in the library
// starts the engine: the host calls tessel7Initialize once it has loaded the library and before its
// first movie, and tessel7Deinitialize when it is done. Both belong to the host's UI thread.
// The exported switches beside them are the foundation's (EngineSwitches.h, included here).
#pragma once

#include <cstdint>

#include "tessel7/foundation/EngineSwitches.h"
#include "tessel7/foundation/Export.h"

// The kind of GL ES engine this library is, as tessel7GetOpenglesType reports it.
enum OPENGLES_TYPE : uint32_t { OPENGLES_TYPE_TESSEL7 = 3 };

// Starts the process-wide services: the image library (with the compressed-texture format "QTC"
// registered in it once per process), the script-state pool, the compressed-texture file cache and
// the scroll-library wrapper, keeping any of them made on first use; then writes
// "tessel7 - type = 3" to the system debug output. True, also when the engine is started already
// (then nothing is done).
TESSEL7_API bool tessel7Initialize();
// Stops the engine: destroys the scroll-library wrapper, undoes its start of the image library,
// and destroys the script-state pool (closing its states), the texture resource cache, the
// compressed-texture file cache and the GL ES state cache, whether made by the start or on first
// use. Nothing when the engine is not started. A later start makes the services anew.
TESSEL7_API void tessel7Deinitialize();
TESSEL7_API OPENGLES_TYPE tessel7GetOpenglesType();
