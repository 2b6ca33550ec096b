// DevicePrograms.h - the programs of this build that tests start, as programs of the device.
// Only the device's programs start (see process.h); a test that starts one of these registers them,
// each as "\windows\<name>.exe" standing in for the program <name> built beside the test program.
#pragma once

namespace t7test {

void RegisterDevicePrograms();

}  // namespace t7test
