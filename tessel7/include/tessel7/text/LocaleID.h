// LocaleID.h - the locales the engine knows: a fixed table of 28 locale codes with their Windows
// locale identifiers (LCIDs). The host turns the system's LCID into the locale code it loads a
// movie with; the codes name the locale folders and the middle part of the language file names.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

class TESSEL7_API LocaleID {
 public:
  // `first` is not kept: the first field is null in every entry and no operation reads it.
  constexpr LocaleID(const char16_t* /*first*/, const char16_t* localeCode, int localeLcid)
      : reserved(nullptr), code(localeCode), lcid(localeLcid) {}
  LocaleID(const LocaleID&) = default;
  LocaleID& operator=(const LocaleID&) = default;
  ~LocaleID() = default;

  static constexpr int GetLocaleIDCount() { return 28; }
  // The entry at `index` in table order; an index outside [0, 28) is an assertion report and gives
  // the "en-us" entry.
  static const LocaleID& GetLocaleIDByIndex(int index);
  // The first entry with this LCID; else the first whose primary language (the low ten bits) is
  // the LCID's, so a regional variant finds its language ("fr-be", 2060, gives "fr-fr"); else the
  // "en-us" entry (1033).
  static const LocaleID& GetLocaleIDByLCID(int localeLcid);

  char16_t* reserved;
  const char16_t* code;
  int32_t lcid;
};

}  // namespace tessel7
