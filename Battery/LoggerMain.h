// LoggerMain.h - the battery logger's main: one instance per device, a main window with its
// soft-key bar, and the panel, whose dialog handling sees each message of the loop first. A second
// instance finds the first's window ("Voltery", titled as the program) and brings it to the front.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace battery {

// The program: OpenLogger, the message loop while the panel lives, CloseLogger. Always 0.
int LoggerMain(int showState);

// The steps before the loop: the title, the single-instance mutex "Voltery" (a second instance
// brings the first's window forward here and answers false), the main window (its class with icon
// 106 and a white background), and the panel of the platform's type, owned by the main window,
// shown. False when the program ends at once.
bool OpenLogger(int showState);
// One message of the loop: the panel's dialog handling first, else the window it is for.
void HandleLoggerMessage(const platform::window::Message& message);
// The end: the windows, the class and the mutex go; a log still open is closed without its stop
// line, as quitting leaves it.
void CloseLogger();

intptr_t MainWndProc(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Gives the main window its soft-key bar; 0, or -1 (refusing the window) when the bar or the
// string 104 can't be had.
intptr_t CreateMainMenuBar(platform::window::Handle window);

}  // namespace battery
