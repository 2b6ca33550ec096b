// Resources.cpp - the battery logger's string table, soft-key bar and panel templates. Both
// templates carry the same controls; the first lays the readings out in one column under their
// labels, the second in two narrower columns, some labels on two lines.
#include "Resources.h"

#include <vector>

#include "Intervals.h"

namespace battery {
namespace {

namespace window = platform::window;

// A reading of the panel: its control and its label in each template (a label of the second may
// take two lines).
struct Reading {
  int32_t id;
  const char16_t* label;
  std::vector<const char16_t*> narrowLabel;
};

const std::vector<Reading>& Readings() {
  static const std::vector<Reading> readings = {
      {control::kLifePercent, u"MS percentage", {u"MS Percentage"}},
      {control::kWeightPercent, u"PA percentage", {u"PA percentage"}},
      {control::kKadc, u"KADC", {u"KADC"}},
      {control::kRarc, u"Estimated Current(mA)", {u"RARC"}},
      {control::kVoltage, u"V_MBAT (V)", {u"V_MBAT (V)"}},
      {control::kResistor, u"Main battery ID (Kohm)", {u"Main battery", u"ID (Kohm)"}},
      {control::kPdM, u"pd_M", {u"pd_M"}},
      {control::kTemperature, u"Temp (C)", {u"Temp (C)"}},
      {control::kCurrent, u"Current (mA)", {u"Current (+mA)"}},
      {control::kAcr, u"ACR (mAh)", {u"ACR (mAh)"}},
      {control::kFull, u"FULL (mAh)", {u"FULL (mAh)"}},
      {control::kFirstDischargePercent, u"1st dis_percentage", {u"1st dis_", u"percentage"}},
      {control::kFirstDischargeAcr, u"1st dis_ACR (mAh)", {u"1st dis_", u"ACR (mAh)"}},
      {control::kCycle, u"Cycle", {u"Cycle"}},
      {control::kCharger, u"Charger input ", {u"Charger", u"input "}},
  };
  return readings;
}

constexpr int32_t kPanelWidth = 480;
constexpr int32_t kPanelHeight = 640;
constexpr int32_t kLineHeight = 30;
constexpr int32_t kTop = 48;  // under the status line

// The status line both templates share: clock, CPU load, interval, and the log's line count.
std::vector<window::ControlTemplate> StatusLine() {
  return {
      {control::kClock, u"0", 8, 8, 120, kLineHeight, true},
      {control::kCpuLoad, u"100", 136, 8, 56, kLineHeight, true},
      {control::kInterval, u"1 s", 200, 8, 72, kLineHeight, true},
      {control::kLogLabel, u"Log:", 280, 8, 64, kLineHeight, false},
      {control::kLines, u"0", 352, 8, 120, kLineHeight, true},
  };
}

window::DialogTemplate OneColumn(const std::u16string& title) {
  window::DialogTemplate panel{title, kPanelWidth, kPanelHeight, StatusLine()};
  int32_t y = kTop;
  for (const Reading& reading : Readings()) {
    panel.controls.push_back({window::kStaticLabel, reading.label, 8, y, 300, kLineHeight, true});
    panel.controls.push_back({reading.id, u"0", 316, y, 156, kLineHeight, true});
    y += kLineHeight + 6;
  }
  return panel;
}

window::DialogTemplate TwoColumns(const std::u16string& title) {
  window::DialogTemplate panel{title, kPanelWidth, kPanelHeight, StatusLine()};
  const size_t perColumn = (Readings().size() + 1) / 2;
  constexpr int32_t kColumnWidth = kPanelWidth / 2;
  constexpr int32_t kRowHeight = 2 * kLineHeight + 8;
  for (size_t i = 0; i < Readings().size(); ++i) {
    const Reading& reading = Readings()[i];
    const int32_t x = int32_t(i / perColumn) * kColumnWidth + 4;
    const int32_t y = kTop + int32_t(i % perColumn) * kRowHeight;
    for (size_t line = 0; line < reading.narrowLabel.size(); ++line)
      panel.controls.push_back(
          {window::kStaticLabel, reading.narrowLabel[line], x, y + int32_t(line) * kLineHeight, 140, kLineHeight, true});
    panel.controls.push_back({reading.id, u"0", x + 144, y, kColumnWidth - 152, kLineHeight, true});
  }
  return panel;
}

}  // namespace

std::optional<std::u16string> LoadString(uint32_t id) {
  switch (id) {
    case kStringQuit: return u"Quit";
    case kStringTitle: return u"Ampwise 0.60";
    case kStringLog: return u"Log";
  }
  return std::nullopt;
}

platform::shell::MenuBarTemplate MainMenuBar() {
  platform::shell::MenuBarTemplate bar;
  bar.left = {*LoadString(kStringQuit), kCommandQuit, {}};
  bar.right.text = *LoadString(kStringLog);
  for (const Interval& interval : Intervals()) bar.right.menu.push_back({interval.command, interval.menuText});
  bar.right.menu.push_back({});  // separator
  bar.right.menu.push_back({kCommandStart, u"Start"});
  bar.right.menu.push_back({kCommandStop, u"Stop"});
  return bar;
}

std::optional<platform::window::DialogTemplate> PanelTemplate(uint32_t id) {
  const std::u16string title = *LoadString(kStringTitle);
  if (id == kPanelPocketPc) return OneColumn(title);
  if (id == kPanelTwoColumns) return TwoColumns(title);
  return std::nullopt;
}

}  // namespace battery
