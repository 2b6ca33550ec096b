// PanelDialog.h - the battery logger's full-screen panel: its set-up, its dialog procedure (the
// refresh timer, the soft-key commands, the Back key) and its refresh.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace battery {

constexpr uintptr_t kRefreshTimer = 2001;
constexpr uint32_t kFirstIntervalMs = 1000;

// Makes the panel full-screen with its soft-key bar and title, gives it the Back key, and keeps
// the handles of controls 1017 and 1019. False when the bar can't be made.
bool InitPanelDialog(platform::window::Handle panel);
intptr_t PanelDialogProc(platform::window::Handle panel, uint32_t message, uintptr_t wParam, intptr_t lParam);
// One refresh: the clock, the CPU load, the battery driver's record and the power status on the
// panel and, while logging, a sample line in the log.
void RefreshPanel(platform::window::Handle panel);

}  // namespace battery
