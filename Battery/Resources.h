// Resources.h - the battery logger's resources, compiled in: its strings, the soft-key bar and the
// two panel templates with the ids of their controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialog.h"
#include "platform/shell.h"

namespace battery {

// String ids.
constexpr uint32_t kStringQuit = 102;
constexpr uint32_t kStringTitle = 103;
constexpr uint32_t kStringLog = 104;
// The resource ids of the bar and the templates.
constexpr uint32_t kMenuBar = 101;
constexpr uint32_t kPanelPocketPc = 105;
constexpr uint32_t kPanelTwoColumns = 107;
constexpr uint32_t kIconLogger = 106;  // the main window class's icon

// Commands.
constexpr uint32_t kCommandQuit = 1;
constexpr uint32_t kCommandStart = 40012;
constexpr uint32_t kCommandStop = 40007;

// Panel controls.
namespace control {
constexpr int32_t kClock = 1008;
constexpr int32_t kCpuLoad = 1019;
constexpr int32_t kInterval = 1018;
constexpr int32_t kLogLabel = 1017;
constexpr int32_t kLines = 1015;
constexpr int32_t kLifePercent = 1007;
constexpr int32_t kWeightPercent = 1020;
constexpr int32_t kKadc = 1011;
constexpr int32_t kRarc = 1001;
constexpr int32_t kVoltage = 1013;
constexpr int32_t kResistor = 1003;
constexpr int32_t kPdM = 1012;
constexpr int32_t kTemperature = 1006;
constexpr int32_t kCurrent = 1009;
constexpr int32_t kAcr = 1010;
constexpr int32_t kFull = 1002;
constexpr int32_t kFirstDischargePercent = 1014;
constexpr int32_t kFirstDischargeAcr = 1004;
constexpr int32_t kCycle = 1005;
constexpr int32_t kCharger = 1016;
}  // namespace control

// A string of the table; nothing for an id it lacks.
std::optional<std::u16string> LoadString(uint32_t id);
// The soft-key bar: "Quit" on the left, the "Log" menu on the right.
platform::shell::MenuBarTemplate MainMenuBar();
// A panel template (kPanelPocketPc or kPanelTwoColumns); nothing for another id.
std::optional<platform::window::DialogTemplate> PanelTemplate(uint32_t id);

}  // namespace battery
