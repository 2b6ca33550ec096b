// LocaleID.cpp - the table of known locales and its lookups.
#include "tessel7/text/LocaleID.h"

#include "tessel7/foundation/Debug.h"

namespace tessel7 {

namespace {

// In this order: the first entry is the fallback, and lookups take the first match.
constexpr LocaleID kLocaleIDs[LocaleID::GetLocaleIDCount()] = {
    {nullptr, u"en-us", 1033},        {nullptr, u"ar-sa", 1025}, {nullptr, u"zh-tw", 1028}, {nullptr, u"ca-es", 1027},
    {nullptr, u"cs-cz", 1029},        {nullptr, u"da-dk", 1030}, {nullptr, u"de-de", 1031}, {nullptr, u"el-gr", 1032},
    {nullptr, u"es-es_tradnl", 1034}, {nullptr, u"fi-fl", 1035}, {nullptr, u"fr-fr", 1036}, {nullptr, u"hu-hu", 1038},
    {nullptr, u"it-it", 1040},        {nullptr, u"ja-jp", 1041}, {nullptr, u"ko-kr", 1042}, {nullptr, u"nl-nl", 1043},
    {nullptr, u"nb-no", 1044},        {nullptr, u"pl-pl", 1045}, {nullptr, u"pt-br", 1046}, {nullptr, u"ro-ro", 1048},
    {nullptr, u"ru-ru", 1049},        {nullptr, u"sk-sk", 1051}, {nullptr, u"sv-se", 1053}, {nullptr, u"tr-tr", 1055},
    {nullptr, u"zh-cn", 2052},        {nullptr, u"en-gb", 2057}, {nullptr, u"pt-pt", 2070}, {nullptr, u"es-es", 3082},
};

// The primary language of an LCID: its low ten bits.
constexpr int PrimaryLanguage(int lcid) { return lcid & 0x3FF; }

}  // namespace

const LocaleID& LocaleID::GetLocaleIDByIndex(int index) {
  if (index < 0 || index >= GetLocaleIDCount()) {
    Debug::AssertFailure(u"index >= 0 && index < GetLocaleIDCount()", u".\\src\\render\\LocaleID.cpp", __LINE__);
    return kLocaleIDs[0];
  }
  return kLocaleIDs[index];
}

const LocaleID& LocaleID::GetLocaleIDByLCID(int localeLcid) {
  for (const LocaleID& entry : kLocaleIDs)
    if (entry.lcid == localeLcid) return entry;
  for (const LocaleID& entry : kLocaleIDs)
    if (PrimaryLanguage(entry.lcid) == PrimaryLanguage(localeLcid)) return entry;
  return kLocaleIDs[0];
}

}  // namespace tessel7
