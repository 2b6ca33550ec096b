// OverlayFont.h - the stage's built-in overlay font, as constant data made at build time by
// tools/MakeOverlayFont.cpp (its layout is described there).
#pragma once

#include <cstddef>

extern const unsigned char g_OverlayFont[];
extern const size_t g_OverlayFontSize;
