// main.cpp - Pivotly, the display rotation toggle: each run turns the display the other way and
// ends with the result of the change (0 on success; a failure's negative code, modulo 256).
#include "ToggleDisplayOrientation.h"

int main() { return static_cast<int>(pivotly::ToggleDisplayOrientation()); }
