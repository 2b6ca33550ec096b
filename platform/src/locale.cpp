// locale.cpp - the system LCID from the registry.
#include "platform/locale.h"

#include "platform/registry.h"

namespace platform::locale {

uint32_t SystemLcid() {
  return registry::ReadDword(registry::kLocalMachine, u"nls", u"SystemLCID").value_or(kDefaultLcid);
}

}  // namespace platform::locale
