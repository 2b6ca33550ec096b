// locale.cpp - the system and user LCIDs from the registry.
#include "platform/locale.h"

#include "platform/registry.h"

namespace platform::locale {

uint32_t SystemLcid() {
  return registry::ReadDword(registry::kLocalMachine, u"nls", u"SystemLCID").value_or(kDefaultLcid);
}

uint32_t UserLcid() {
  auto user = registry::ReadDword(registry::kLocalMachine, u"nls", u"DefaultLCID");
  return user ? *user : SystemLcid();
}

}  // namespace platform::locale
