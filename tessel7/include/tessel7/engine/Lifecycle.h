// Lifecycle.h - the engine library's start and stop, and the exported queries beside them.
// Loading the library writes "tessel7 - process attach" to the system debug output; unloading it
// (or the end of the process) writes "tessel7 - process detach", stops the engine and then destroys
// whatever process-wide service was made on first use without a start. Nothing in the library
// starts the engine: the host calls tessel7Initialize once it has loaded the library and before its
// first movie, and tessel7Deinitialize when it is done. Both belong to the host's UI thread.
//
// The switches "BinaryT7" and "TextureCompress" (DWORDs under HKLM "Software\Quenro\Orvanta") are
// read once per process and count as on when missing; a key that can't be opened is read again
// next time. Their first reads trace what was found.
#pragma once

#include <cstdint>

#include "tessel7/foundation/BString.h"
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

// The "BinaryT7" switch.
TESSEL7_API bool tessel7IsBinaryT7();

// The file name of a texture made from a path without extension: the path, a '.' unless it ends in
// one, and the extension, which becomes "qtc" when both switches are on ("TextureCompress" is read
// only when "BinaryT7" is on). An empty path gives an empty string after an assertion report.
TESSEL7_API Bstrlib::BString tessel7MakeTexturePath(const char16_t* path, const char16_t* extension);
