// Tests of the locale table: its order and codes, lookups by LCID with their fall-backs, and
// indexes outside the table.
#include <gtest/gtest.h>

#include <string>

#include "support/CapturedTrace.h"
#include "tessel7/text/LocaleID.h"

namespace {

using tessel7::LocaleID;

TEST(LocaleID, TableKeepsItsOrderAndCodes) {
  ASSERT_EQ(LocaleID::GetLocaleIDCount(), 28);
  struct Entry {
    int index;
    const char16_t* code;
    int lcid;
  };
  for (const Entry& e : {Entry{0, u"en-us", 1033}, Entry{2, u"zh-tw", 1028}, Entry{3, u"ca-es", 1027},
                         Entry{8, u"es-es_tradnl", 1034}, Entry{9, u"fi-fl", 1035}, Entry{24, u"zh-cn", 2052},
                         Entry{27, u"es-es", 3082}}) {
    const LocaleID& id = LocaleID::GetLocaleIDByIndex(e.index);
    EXPECT_EQ(std::u16string(id.code), e.code);
    EXPECT_EQ(id.lcid, e.lcid);
    EXPECT_EQ(id.reserved, nullptr);
  }
  for (int i = 0; i < LocaleID::GetLocaleIDCount(); ++i)
    EXPECT_EQ(&LocaleID::GetLocaleIDByLCID(LocaleID::GetLocaleIDByIndex(i).lcid), &LocaleID::GetLocaleIDByIndex(i));

  const LocaleID made(u"ignored", u"xx-yy", 7);
  EXPECT_EQ(made.reserved, nullptr);
  LocaleID copy = LocaleID::GetLocaleIDByIndex(1);
  copy = made;
  EXPECT_EQ(std::u16string(copy.code), u"xx-yy");
  EXPECT_EQ(copy.lcid, 7);
}

TEST(LocaleID, LookupByLcidFallsBackToTheLanguageThenToEnglish) {
  struct Case {
    int lcid;
    const char16_t* code;
  };
  for (const Case& c : {
           Case{1036, u"fr-fr"}, Case{3082, u"es-es"}, Case{1034, u"es-es_tradnl"},
           Case{2060, u"fr-fr"},         // French (Belgium): the table's French
           Case{2058, u"es-es_tradnl"},  // Spanish (Mexico): the first Spanish entry
           Case{3076, u"zh-tw"},         // Chinese (Hong Kong): the first Chinese entry
           Case{1037, u"en-us"},         // Hebrew: not in the table
           Case{0, u"en-us"}, Case{-1, u"en-us"},
       }) {
    EXPECT_EQ(std::u16string(LocaleID::GetLocaleIDByLCID(c.lcid).code), c.code) << c.lcid;
  }
}

TEST(LocaleID, AnIndexOutsideTheTableIsReportedAndGivesEnglish) {
  for (int index : {-1, 28, 1 << 30}) {
    t7test::CapturedTrace trace;
    EXPECT_EQ(&LocaleID::GetLocaleIDByIndex(index), &LocaleID::GetLocaleIDByIndex(0));
    EXPECT_TRUE(trace.Contains("ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - index >= 0 && index < GetLocaleIDCount()"))
        << trace.Text();
  }
}

}  // namespace
