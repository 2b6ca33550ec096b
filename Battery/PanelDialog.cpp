// PanelDialog.cpp - the panel's procedure and its refresh.
#include "PanelDialog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Intervals.h"
#include "LoggerState.h"
#include "PowerLog.h"
#include "Resources.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/devices.h"
#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace battery {
namespace {

namespace window = platform::window;
namespace devices = platform::devices;
namespace shell = platform::shell;

// Works the panel: PanelDialogProc sets it up and, on each refresh timer, calls RefreshPanel,
// which reads the clock, the CPU counters, the battery driver and the power status, writes them to
// the controls and, while logging, hands a line to WriteSample. OnCommand turns a command into a
// new interval, a quit, or a start or stop of the log. They share State(): control handles come
// from the set-up, the previous tick and idle counts from the last refresh.
void Show(window::Handle panel, int32_t id, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string text = platform::FormatStringV(format, args);
  va_end(args);
  window::SetDlgItemText(panel, id, text);
}

// Any status other than the two charger values reads as Discharge. The text goes both to the panel
// and to the end of a sample line.
const char16_t* ChargerText(uint32_t status) {
  switch (status) {
    case devices::kChargerAc: return u"AC";
    case devices::kChargerUsb: return u"USB";
    default: return u"Discharge";
  }
}

// The CPU load since the previous refresh, in percent; nothing when no time has passed (the tick
// and idle counts wrap, so their differences are taken unsigned).
bool CpuLoad(uint32_t tick, uint32_t idle, int* load) {
  const LoggerState& state = State();
  // From a previous tick of 0xFFFFFFF0 to a tick of 0x10 this gives 32, despite the wrap. With
  // 1000 elapsed and 750 idle the load is 100 - 75000 / 1000 = 25. The product is taken in 64 bits
  // because an idle difference above about 42.9 million, times 100, no longer fits in 32.
  const uint32_t elapsed = tick - state.previousTick;
  if (elapsed == 0) return false;
  *load = 100 - static_cast<int>(uint64_t(idle - state.previousIdle) * 100 / elapsed);
  return true;
}

// The battery driver's record; false (reported to the debug output) when it can't be had.
bool ReadBatteryRecord(devices::BatteryInformation* record) {
  devices::Handle driver = devices::Open(u"BAT1:");
  if (!driver) {
    platform::DebugOutput(u"** Error opening BAT1:\r\n");
    return false;
  }
  const bool read = devices::Control(driver, devices::kBatteryGetInformation, nullptr, 0, record, sizeof *record);
  if (!read) platform::DebugOutput(u"** Error opening IOCTL_BATTERY_GETINFORMATION\r\n");
  // Reached whether or not the query worked, so the driver handle is released on both paths and
  // none is held between refreshes.
  devices::Close(driver);
  return read;
}

std::string SampleLine(const platform::LocalTime& now, const devices::SYSTEM_POWER_STATUS_EX2& power,
                       const devices::BatteryInformation& record) {
  const std::string status = platform::Utf16ToUtf8(ChargerText(record.dwChargerStatus)).substr(0, 49);
  char line[512];
  // The fields follow the order of kHeader in PowerLog.cpp, so a column changed here must change
  // there too. Scaled values are divided: a BatteryVoltage of 3987 prints as 3.987, a
  // dwBattResistor of 125 as 12.5.
  std::snprintf(line, sizeof line,
                "%04d/%02d/%02d-%02d:%02d:%02d %d,%d,%d,%d,%.03f,%.01f,%d,%.01f,%d,%d,%d,%d,%d,%d,%s\r\n", now.year,
                now.month, now.day, now.hour, now.minute, now.second, int(power.BatteryLifePercent),
                int(record.dwBattWeightPercentage), int(record.dwKADC), int(record.dwRARC),
                power.BatteryVoltage / 1000.0, record.dwBattResistor / 10.0, int(record.dwPd_M),
                int32_t(power.BatteryTemperature) / 10.0, int(power.BatteryCurrent), int(record.dwACR), int(record.dwFL),
                int(record.dwFstDischgPcent), int(record.dwFstDischgACR), int(record.dwCycle), status.c_str());
  return line;
}

void OnCommand(window::Handle panel, uint32_t command) {
  LoggerState& state = State();
  if (const Interval* interval = IntervalOf(command)) {
    // Setting a timer under an id already in use replaces the running one, so a single refresh
    // timer remains.
    window::SetTimer(panel, kRefreshTimer, interval->milliseconds, nullptr);
    window::SetDlgItemText(panel, control::kInterval, interval->label);
  } else if (command == kCommandQuit) {
    window::KillTimer(panel, kRefreshTimer);
    // The loop ends by way of the panel's kDestroy message, which posts the quit.
    window::Destroy(panel);
  } else if (command == kCommandStart && !state.logging) {
    // Reached only while not logging, so a second Start leaves the running count and file alone.
    window::SetDlgItemText(panel, control::kLines, u"0");
    window::Show(state.logLabel, true);
    StartPowerLog();
  } else if (command == kCommandStop) {
    // Needs no test of its own for logging, since StopPowerLog returns at once when no file is
    // open.
    window::Show(state.logLabel, false);
    StopPowerLog();
  }
}

}  // namespace

bool InitPanelDialog(window::Handle panel) {
  shell::SHInitDialog(panel, shell::kInitFullScreen);
  const window::Handle bar = shell::CreateMenuBar(panel, MainMenuBar());
  if (!bar) return false;
  window::SetText(panel, LoadString(kStringTitle).value_or(u""));
  constexpr uint32_t kFlags = shell::kOverrideNoDefault | shell::kOverrideNotify;
  // The same two flags go in both halves: the low word says which bits to change, the high word
  // gives their values. With them the Back key arrives as kHotKey in PanelDialogProc.
  window::Send(bar, shell::SHCMBM_OVERRIDEKEY, shell::kKeyBack, static_cast<intptr_t>(kFlags | kFlags << 16));
  LoggerState& state = State();
  state.logLabel = window::GetDlgItem(panel, control::kLogLabel);
  state.cpuLoad = window::GetDlgItem(panel, control::kCpuLoad);
  return true;
}

intptr_t PanelDialogProc(window::Handle panel, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case window::msg::kInitDialog:
      InitPanelDialog(panel);
      // The first values appear after this interval, which stays in force until a menu command
      // picks another.
      window::SetTimer(panel, kRefreshTimer, kFirstIntervalMs, nullptr);
      return 1;
    case window::msg::kTimer:
      if (wParam == kRefreshTimer) RefreshPanel(panel);
      return 1;
    case window::msg::kCommand:
      // The command id is the low word of wParam; the high word can carry a notification code.
      OnCommand(panel, static_cast<uint32_t>(wParam & 0xFFFF));
      return 1;
    case window::msg::kHotKey:
      // A hot key's code is in the high word of lParam. PanelOnScreen sends Escape in the same
      // form.
      if (((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF) == shell::kKeyBack) window::Destroy(panel);
      return 1;
    case window::msg::kClose:
      window::Destroy(panel);
      return 1;
    case window::msg::kDestroy:
      window::PostQuit(0);
      return 1;
  }
  return 0;
}

void RefreshPanel(window::Handle panel) {
  LoggerState& state = State();
  const platform::LocalTime now = platform::GetLocalTime();
  Show(panel, control::kClock, u"%02d:%02d:%02d", now.hour, now.minute, now.second);

  // Both counts are read side by side so that their differences cover nearly the same span. They
  // stay in locals so the values stored at the end are the ones this load was computed from.
  const uint32_t tick = platform::TickCount();
  const uint32_t idle = platform::IdleTime();
  int load = 0;
  // On the first refresh the previous counts are 0, so the load is an average since the counters'
  // own zero.
  if (CpuLoad(tick, idle, &load)) window::SetText(state.cpuLoad, platform::FormatString(u"%02d", load));

  devices::BatteryInformation record{};
  const bool recordRead = ReadBatteryRecord(&record);

  // Zeroed so that the fields read further down, for the voltage and the sample line, have defined
  // values even when the call fails.
  devices::SYSTEM_POWER_STATUS_EX2 power{};
  if (devices::GetSystemPowerStatusEx2(&power, sizeof power, true)) {
    Show(panel, control::kTemperature, u"%.01f", int32_t(power.BatteryTemperature) / 10.0);
    Show(panel, control::kCurrent, u"%d", int(power.BatteryCurrent));
    Show(panel, control::kLifePercent, u"%d%%", int(power.BatteryLifePercent));
    Show(panel, control::kVoltage, u"%.03f", power.BatteryVoltage / 1000.0);
  }

  if (recordRead) {
    Show(panel, control::kWeightPercent, u"%d%%", int(record.dwBattWeightPercentage));
    Show(panel, control::kKadc, u"%d%%", int(record.dwKADC));
    Show(panel, control::kRarc, u"%d%%", int(record.dwRARC));
    Show(panel, control::kVoltage, u"%.03f", power.BatteryVoltage / 1000.0);
    Show(panel, control::kResistor, u"%.01f", record.dwBattResistor / 10.0);
    Show(panel, control::kPdM, u"%d", int(record.dwPd_M));
    Show(panel, control::kAcr, u"%d", int(record.dwACR));
    Show(panel, control::kFull, u"%d", int(record.dwFL));
    Show(panel, control::kFirstDischargePercent, u"%d%%", int(record.dwFstDischgPcent));
    Show(panel, control::kFirstDischargeAcr, u"%d", int(record.dwFstDischgACR));
    Show(panel, control::kCycle, u"%d", int(record.dwCycle));
    window::SetDlgItemText(panel, control::kCharger, ChargerText(record.dwChargerStatus));
    // A sample needs the driver's record; a refresh without one adds no line and leaves the count
    // as it was.
    if (state.logging) {
      WriteSample(SampleLine(now, power, record));
      // Shown after WriteSample, which raises the count.
      Show(panel, control::kLines, u"%ld", state.lines);
    }
  }

  state.previousTick = tick;
  state.previousIdle = idle;
}

}  // namespace battery
