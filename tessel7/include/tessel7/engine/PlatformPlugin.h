// PlatformPlugin.h - the factory of the platform a movie names in its "Platform" property. A movie
// asks the plug-ins it knows, in order, until one makes the platform; the one built in makes
// "GLESPlatform".
#pragma once

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace tessel7 {

class Platform;

class TESSEL7_API PlatformPlugin {
 public:
  virtual ~PlatformPlugin();
  // A new GLESPlatform (no plug-ins registered yet) for the name "GLESPlatform", owned by the caller;
  // false, leaving *out alone, for any other name, and after an assertion trace when it can't be
  // allocated.
  virtual bool Create(const Bstrlib::BString& type, Platform** out);
};

}  // namespace tessel7
