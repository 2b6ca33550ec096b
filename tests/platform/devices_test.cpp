// Tests of the device drivers: the LED driver records the screen-off requests it accepts and
// refuses anything else; a driver taken away cannot be opened. The battery driver and the power
// status read the host's battery (here a folder of power supplies made by the test) or, without
// one, the simulated battery of the registry.
#include "platform/devices.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/SeededRegistry.h"

namespace {

namespace devices = platform::devices;

// Four requests are sent and only the first is well formed, so exactly one record may remain at
// the end. The names passed to Open in these tests vary in case because drivers are found without
// regard to it.
TEST(Devices, TheLedDriverRecordsTheScreenOffRequestsItAccepts) {
  // The recorded requests belong to the driver and not to this test, so the list is emptied before
  // and after.
  devices::ClearScreenOffRequests();
  devices::Handle led = devices::Open(u"led1:");
  ASSERT_NE(led, nullptr);
  const devices::ScreenOffRequest request{11, 3};
  EXPECT_TRUE(devices::Control(led, devices::kScreenOffControl, &request, sizeof request));
  // One uint32_t is less than the two fields of a request, so the size check has to refuse it.
  const uint32_t shortRecord = 1;
  EXPECT_FALSE(devices::Control(led, devices::kScreenOffControl, &shortRecord, sizeof shortRecord));
  EXPECT_FALSE(devices::Control(led, 0x80020035, &request, sizeof request));
  // The size is right but there is no data, which must be refused and not read.
  EXPECT_FALSE(devices::Control(led, devices::kScreenOffControl, nullptr, sizeof request));
  EXPECT_TRUE(devices::Close(led));
  const auto recorded = devices::ScreenOffRequests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].notifyId, 11u);
  EXPECT_EQ(recorded[0].disabledRequest, 3u);
  devices::ClearScreenOffRequests();
  EXPECT_TRUE(devices::ScreenOffRequests().empty());
}

TEST(Devices, UnknownAndAbsentDriversDoNotOpen) {
  EXPECT_EQ(devices::Open(u"LED2:"), nullptr);
  EXPECT_EQ(devices::Open(u""), nullptr);
  devices::SetDriverPresent(u"LED1:", false);
  EXPECT_EQ(devices::Open(u"LED1:"), nullptr);
  // Making the driver present again is part of the test and also leaves it in place for the tests
  // that follow.
  devices::SetDriverPresent(u"Led1:", true);
  devices::Handle led = devices::Open(u"LED1:");
  EXPECT_NE(led, nullptr);
  EXPECT_TRUE(devices::Close(led));
  EXPECT_FALSE(devices::Close(nullptr));
  EXPECT_FALSE(devices::Control(nullptr, devices::kScreenOffControl, nullptr, 0));
}

// The battery as the driver's record and the power status tell it.
struct Battery {
  devices::BatteryInformation record{};
  devices::SYSTEM_POWER_STATUS_EX2 status{};
};

// Points the battery driver at a folder inside the test's own device root, so that the host's real
// battery has no influence. Until a test calls Supply, nothing has been written there and the
// simulated battery answers.
class BatteryDriver : public ::testing::Test {
 protected:
  BatteryDriver() { devices::SetPowerSupplyFolder(m_supplies); }
  // The body of the destructor runs before the members are destroyed, so the driver lets go of the
  // folder while the temporary root still exists.
  ~BatteryDriver() override { devices::SetPowerSupplyFolder(""); }

  // Writes one attribute as a small file, supplies/<name>/<attribute>. The line feed added at the
  // end means the reader has to cope with it, as it must with the kernel's own attribute files.
  void Supply(const std::string& name, const std::string& attribute, const std::string& value) const {
    m_registry.Root().Write("supplies/" + name + "/" + attribute, value + "\n");
  }

  // Takes both views of the battery, one after the other: the driver's record through a handle,
  // then the power status call. Each call to Read asks afresh, so a test can change the source and
  // read again.
  static Battery Read() {
    Battery battery;
    devices::Handle driver = devices::Open(u"BAT1:");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can not
    // stand in a function that returns a Battery.
    EXPECT_NE(driver, nullptr);
    size_t returned = 0;
    EXPECT_TRUE(devices::Control(driver, devices::kBatteryGetInformation, nullptr, 0, &battery.record,
                                 sizeof battery.record, &returned));
    EXPECT_EQ(returned, sizeof battery.record);
    devices::Close(driver);
    // On success the call returns the number of bytes filled in; a refusal returns 0.
    EXPECT_EQ(devices::GetSystemPowerStatusEx2(&battery.status, sizeof battery.status, true), sizeof battery.status);
    return battery;
  }

  t7test::SeededRegistry m_registry;
  // Built from m_registry, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const std::string m_supplies = m_registry.Root().HostFolder() + "/supplies";
};

// The first reading shows the values the test starts with, the second those written below. Nothing
// is reopened or reloaded in between by the test, so the driver has to look in the registry at
// each request.
TEST_F(BatteryDriver, WithoutAHostBatteryTheSimulatedOneIsReadFromTheRegistry) {
  Battery battery = Read();
  EXPECT_EQ(battery.status.BatteryLifePercent, 100);
  EXPECT_EQ(battery.status.BatteryVoltage, 4100u);
  EXPECT_EQ(battery.status.BatteryTemperature, 250u);
  EXPECT_EQ(battery.status.ACLineStatus, 1);
  EXPECT_EQ(battery.record.dwChargerStatus, devices::kChargerAc);

  const char16_t* key = u"Drivers\\Battery\\Simulated";
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"BatteryVoltage", 3912);
  // A registry DWORD is unsigned, so -180 is stored as 4294967116 and must come back as a signed
  // current.
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"BatteryCurrent", uint32_t(-180));
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"BatteryTemperature", 312);
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"BatteryLifePercent", 57);
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"ChargerStatus", 0);
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"dwBattResistor", 473);
  m_registry.SetDword(platform::registry::kLocalMachine, key, u"dwCycle", 12);
  battery = Read();
  EXPECT_EQ(battery.status.BatteryVoltage, 3912u);
  EXPECT_EQ(battery.status.BatteryCurrent, -180);
  EXPECT_EQ(battery.status.BatteryTemperature, 312u);
  EXPECT_EQ(battery.status.BatteryLifePercent, 57);
  EXPECT_EQ(battery.status.ACLineStatus, 0);
  EXPECT_EQ(battery.record.dwChargerStatus, 0u);
  EXPECT_EQ(battery.record.dwBattResistor, 473u);
  EXPECT_EQ(battery.record.dwCycle, 12u);
}

// The files hold millionths and the record thousandths: 3912000 microvolts become 3912 and 1200000
// microampere-hours become 1200. The temperature is in tenths of a degree in both and stays 312.
// The current file has no sign; "Discharging" makes 180000 read as -180. The mains supply is
// offline and the USB one online, so the charger is reported as USB.
TEST_F(BatteryDriver, AHostBatteryIsReadFromItsPowerSupplies) {
  const char* attributes[][3] = {
      {"AC", "type", "Mains"},           {"AC", "online", "0"},
      {"BAT0", "type", "Battery"},       {"BAT0", "status", "Discharging"},
      {"BAT0", "capacity", "57"},        {"BAT0", "voltage_now", "3912000"},
      {"BAT0", "current_now", "180000"}, {"BAT0", "temp", "312"},
      {"BAT0", "charge_now", "1200000"}, {"BAT0", "charge_full", "1500000"},
      {"BAT0", "cycle_count", "42"},     {"usb", "type", "USB"},
      {"usb", "online", "1"}};
  for (const auto& [supply, attribute, value] : attributes) Supply(supply, attribute, value);
  const Battery battery = Read();
  EXPECT_EQ(battery.status.BatteryLifePercent, 57);
  EXPECT_EQ(battery.status.BatteryVoltage, 3912u);
  EXPECT_EQ(battery.status.BatteryCurrent, -180);
  EXPECT_EQ(battery.status.BatteryTemperature, 312u);
  EXPECT_EQ(battery.record.dwRARC, 57u);
  EXPECT_EQ(battery.record.dwACR, 1200u);
  EXPECT_EQ(battery.record.dwFL, 1500u);
  EXPECT_EQ(battery.record.dwCycle, 42u);
  EXPECT_EQ(battery.record.dwChargerStatus, devices::kChargerUsb);
}

// A laptop's battery reports energy and power instead of charge and current: the current comes from
// the power at the voltage, the charges from the energies; a temperature below zero stays so.
TEST_F(BatteryDriver, AHostBatteryOfEnergyAndPowerGivesItsCurrentAndChargesAndColdStaysBelowZero) {
  // With power the current is 6000000 / 12000000 = 0.5 A, so 500 mA, negative while discharging.
  // The charges follow in the same way: 36 Wh / 12 V = 3 Ah and 48 Wh / 12 V = 4 Ah, reported as
  // 3000 and 4000.
  const char* attributes[][3] = {
      {"BAT1", "type", "Battery"},        {"BAT1", "status", "Discharging"},
      {"BAT1", "capacity", "80"},         {"BAT1", "voltage_now", "12000000"},
      {"BAT1", "power_now", "6000000"},   {"BAT1", "temp", "-52"},
      {"BAT1", "energy_now", "36000000"}, {"BAT1", "energy_full", "48000000"}};
  for (const auto& [supply, attribute, value] : attributes) Supply(supply, attribute, value);
  const Battery battery = Read();
  EXPECT_EQ(battery.status.BatteryVoltage, 12000u);
  EXPECT_EQ(battery.status.BatteryCurrent, -500) << "6 W at 12 V";
  // The field is unsigned, so a temperature below zero is held as its two's complement, and the
  // cast brings back -52.
  EXPECT_EQ(int32_t(battery.status.BatteryTemperature), -52);
  EXPECT_EQ(battery.record.dwACR, 3000u) << "36 Wh at 12 V";
  EXPECT_EQ(battery.record.dwFL, 4000u);
}

// Each request breaks one rule: an output one byte too small, an input where none is taken, no
// output buffer, and a control code that belongs to the LED driver.
TEST_F(BatteryDriver, RequestsOfTheWrongShapeAreRefused) {
  devices::Handle driver = devices::Open(u"bat1:");
  ASSERT_NE(driver, nullptr);
  devices::BatteryInformation record{};
  const uint32_t input = 0;
  EXPECT_FALSE(devices::Control(driver, devices::kBatteryGetInformation, nullptr, 0, &record, sizeof record - 1));
  EXPECT_FALSE(devices::Control(driver, devices::kBatteryGetInformation, &input, sizeof input, &record, sizeof record));
  EXPECT_FALSE(devices::Control(driver, devices::kBatteryGetInformation, nullptr, 0, nullptr, sizeof record));
  EXPECT_FALSE(devices::Control(driver, devices::kScreenOffControl, nullptr, 0, &record, sizeof record));
  devices::Close(driver);
  devices::SYSTEM_POWER_STATUS_EX2 status{};
  // The status call is as strict: a buffer four bytes short fills nothing and returns 0, and so
  // does a null one.
  EXPECT_EQ(devices::GetSystemPowerStatusEx2(&status, sizeof status - 4, true), 0u);
  EXPECT_EQ(devices::GetSystemPowerStatusEx2(nullptr, sizeof status, true), 0u);
}

}  // namespace
