// EngineSwitches.h - the engine's two registry switches and the texture file name built from them.
// The switches "BinaryT7" and "TextureCompress" (DWORDs under HKLM "Software\Quenro\Orvanta") are
// read once per process and count as on when missing; a key that can't be opened is read again
// next time. Their first reads trace what was found. Exported beside the engine's start and stop
// (engine/Lifecycle.h includes this header), and read by scripts' "MakeTexturePath".
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

// The "BinaryT7" switch.
TESSEL7_API bool tessel7IsBinaryT7();

// The file name of a texture made from a path without extension: the path, a '.' unless it ends in
// one, and the extension, which becomes "qtc" when both switches are on ("TextureCompress" is read
// only when "BinaryT7" is on). An empty path gives an empty string after an assertion report.
TESSEL7_API Bstrlib::BString tessel7MakeTexturePath(const char16_t* path, const char16_t* extension);
