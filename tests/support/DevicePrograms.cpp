// DevicePrograms.cpp - registers the programs of this build that tests start.
#include "support/DevicePrograms.h"

#include <string>

#include "platform/process.h"
#include "platform/text.h"

namespace t7test {

void RegisterDevicePrograms() {
  for (const char* name : {"PlatformTestChild", "PlatformWindowChild", "AlbumTestChild", "Scoutling", "QuenroAlbum",
                           "Pivotly", "Battery"})
    platform::process::RegisterStandIn(u"\\windows\\" + platform::Utf8ToUtf16(name) + u".exe", name);
}

}  // namespace t7test
