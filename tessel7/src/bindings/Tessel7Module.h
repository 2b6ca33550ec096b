// Tessel7Module.h - the engine's script module, to which each binding table adds its rows.
#pragma once

#include "tessel7/bindings/SwigModuleTable.h"

SwigModuleTable& Tessel7Module();

// The script type of a window handle ("HWND"): a box holding the handle's word, without members.
struct WindowBox {};
