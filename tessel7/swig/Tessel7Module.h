// Tessel7Module.h - the engine's script module, to which each binding table adds its rows.
#pragma once

#include "tessel7/swig/SwigModuleTable.h"

SwigModuleTable& Tessel7Module();
