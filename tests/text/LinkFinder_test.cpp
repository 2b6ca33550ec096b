// Link finding tests: a table of texts and masks against the links found (start, text, type) and
// the phone numbers the scanner records (digits, formatted number, extension); the match data each
// link marks; the process-wide results, kept apart by mask; a frame whose search steps are spent,
// which finds and keeps nothing until the next; and, in child processes (the settings
// are read once per process), the registered URL protocols, a pattern that does not compile, one
// that backtracks without end, and one that costs nearly the matcher's limit at every place.
#include "tessel7/text/LinkFinder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry.h"
#include "support/CapturedTrace.h"
#include "support/SeededRegistry.h"
#include "tessel7/text/PhoneNumberScanner.h"
#include "tessel7/text/TextRegex.h"

namespace {

namespace reg = platform::registry;
using tessel7::FoundLink;
using tessel7::FoundLinks;
using tessel7::LinkFinder;
using tessel7::PhoneNumber;
using tessel7::PhoneNumberScanner;
using tessel7::TextRegex;

struct Link {
  int32_t start;
  std::u16string text;
  int32_t type;
};
struct Phone {
  std::u16string digits, formatted, extension;
};
struct LinkCase {
  const char* name;
  std::u16string text;
  int32_t mask;
  std::vector<Link> links;
  std::vector<Phone> phones;  // the scanner's records, with the default minimum of 6
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkFinderCases : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkFinderCases, FindsTheLinksAndPhoneNumbers) {
  const LinkCase& c = GetParam();
  FoundLinks links;
  std::vector<uint8_t> matchData;
  LinkFinder::Find(c.text, c.mask, links, matchData);
  FoundLinks expected;
  for (const Link& link : c.links) expected[link.start] = FoundLink{link.text, link.type};
  EXPECT_EQ(links, expected);
  ASSERT_EQ(matchData.size(), c.text.size());
  // Each link's first character carries its number.
  for (const auto& [start, link] : links) EXPECT_NE(matchData[start], 0) << "link at " << start;

  const std::vector<PhoneNumber> records = PhoneNumberScanner::Scan(c.text, 6);
  ASSERT_EQ(records.size(), c.phones.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].digits, c.phones[i].digits) << i;
    EXPECT_EQ(records[i].formatted, c.phones[i].formatted) << i;
    EXPECT_EQ(records[i].extension, c.phones[i].extension) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinkFinderCases,
    ::testing::Values(
        LinkCase{"NumberAndMail", u"Call 555-1234 or mail bob@example.com now", -1,
                 {{5, u"555-1234", 1}, {22, u"bob@example.com", 3}},
                 {{u"5551234", u"555-1234", u""}}},
        LinkCase{"TrunkPrefixAfterCountryCode", u"Call +44-020-7946-0958", -1,
                 {{5, u"+44-20-7946-0958", 1}},
                 {{u"442079460958", u"+44-20-7946-0958", u""}}},
        LinkCase{"PassCodeIsAnExtension", u"Dial 0123456789, pass code 4321#", -1,
                 {{5, u"0123456789", 1}},
                 {{u"0123456789", u"0123456789", u"4321#"}}},
        LinkCase{"TwoDigitsAreNoNumber", u"Room 12 is free", -1, {}, {}},
        LinkCase{"SpaceEndsALongEnoughNumber", u"Tel 123 4567 89", -1,
                 {{4, u"123-4567", 1}},
                 {{u"1234567", u"123-4567", u""}}},
        LinkCase{"BracketBeforeTheNumberJoinsTheLink", u"Tel (555) 123-4567", -1,
                 {{4, u"555-123-4567", 1}},
                 {{u"5551234567", u"555-123-4567", u""}}},
        LinkCase{"WebOnlyWithMaskOne", u"See www.example.com or call 555-1234 or bob@example.com", 1,
                 {{4, u"www.example.com", 2}},
                 {{u"5551234", u"555-1234", u""}}},
        LinkCase{"AddressWithAPath", u"Go to http://example.org/a/b.html today", tessel7::kWebMask,
                 {{6, u"http://example.org/a/b.html", 2}},
                 {}},
        LinkCase{"MailInsideAWebAddressIsNotTakenTwice", u"http://a.example.com/x@y.z", -1,
                 {{0, u"http://a.example.com/x@y.z", 2}},
                 {}},
        LinkCase{"OffsetsCountUnitsPastAPairAndABrokenSurrogate", u"\U0001F600 \xD800 mail bob@example.com", -1,
                 {{10, u"bob@example.com", 3}},
                 {}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(LinkFinder, ResultsAreKeptPerTextAndMask) {
  const std::u16string text = u"Write to someone@example.com about 555-9876 please";
  FoundLinks mailOnly, phoneOnly;
  std::vector<uint8_t> matchData;
  LinkFinder::Find(text, tessel7::kMailMask, mailOnly, matchData);
  const size_t kept = LinkFinder::CachedCount();
  LinkFinder::Find(text, tessel7::kPhoneMask, phoneOnly, matchData);
  EXPECT_EQ(LinkFinder::CachedCount(), kept + 1);
  ASSERT_EQ(mailOnly.size(), 1u);
  EXPECT_EQ(mailOnly.begin()->second.type, 3);
  ASSERT_EQ(phoneOnly.size(), 1u);
  EXPECT_EQ(phoneOnly.begin()->second.type, 1);
  // Found again from the kept results.
  FoundLinks again;
  LinkFinder::Find(text, tessel7::kMailMask, again, matchData);
  EXPECT_EQ(again, mailOnly);
  EXPECT_EQ(LinkFinder::CachedCount(), kept + 1);
  EXPECT_EQ(matchData[9], 1);
  EXPECT_EQ(matchData[8], 0);
}

// The searches take their steps from the frame's: once another text's search has spent them, the
// web and e-mail searches are given up (traced) and find nothing, and nothing is kept, so the text is
// searched anew, its link found and kept, in the next frame.
TEST(LinkFinder, AFrameWhoseStepsAreSpentFindsAndKeepsNothingUntilTheNextFrame) {
  TextRegex::Budget& steps = TextRegex::Budget::OfFrame();
  steps.Renew();
  std::u16string pattern;
  for (int i = 0; i < 18; ++i) pattern += u"(?:a|a)";
  const TextRegex costly(pattern + u"x");
  costly.Search(std::u16string(60, u'a') + u"x", 100, steps);
  ASSERT_TRUE(steps.Spent());
  t7test::CapturedTrace trace;
  const std::u16string text = u"Mail me at carol@example.com soon";
  const int32_t mask = tessel7::kWebMask | tessel7::kMailMask;
  const size_t kept = LinkFinder::CachedCount();
  FoundLinks links;
  std::vector<uint8_t> matchData;
  EXPECT_FALSE(LinkFinder::Find(text, mask, links, matchData));
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(LinkFinder::CachedCount(), kept);
  EXPECT_TRUE(trace.Contains("highlight given up, searching \"([0-9a-zA-Z._]+@")) << trace.Text();
  steps.Renew();
  EXPECT_TRUE(LinkFinder::Find(text, mask, links, matchData));
  EXPECT_EQ(links, (FoundLinks{{11, {u"carol@example.com", tessel7::LinkType::EMAIL}}}));
  EXPECT_EQ(LinkFinder::CachedCount(), kept + 1);
}

// Runs in a child with its own settings: the protocols registered (names with pattern characters
// escaped, "http" names left out) are found, and a "MailParser" that does not compile finds no
// e-mail address, is traced, and throws nothing.
int ProtocolsAndABrokenMailPattern() {
  t7test::SeededRegistry registry;
  for (const char16_t* name : {u"tel", u"c++", u"https", u"myhttp"})
    registry.SetString(reg::kLocalMachine, std::u16string(u"Software\\Microsoft\\Shell\\URLProtocols\\") + name,
                       u"", u"");
  registry.SetString(reg::kCurrentUser, u"Software\\Quenro\\Orvanta", u"MailParser", u"([a-z");
  t7test::CapturedTrace trace;
  FoundLinks links;
  std::vector<uint8_t> matchData;
  LinkFinder::Find(u"ring tel:5550 or c++:x or myhttp:y, bob@example.com", -1, links, matchData);
  FoundLinks expected{{5, {u"tel:5550", 4}}, {17, {u"c++:x", 4}}};
  int failures = links == expected ? 0 : 1;
  if (!trace.Contains("([a-z")) failures += 2;
  return failures;
}

TEST(LinkFinder, RegisteredProtocolsAndAnInvalidPattern) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ProtocolsAndABrokenMailPattern()), ::testing::ExitedWithCode(0), "");
}

// Runs in a child with its own settings: a web pattern that backtracks without end on a text it
// nearly matches gives up within its limits, is traced, and leaves the other kinds of link found.
int ARunawayWebPattern() {
  t7test::SeededRegistry registry;
  registry.SetString(reg::kCurrentUser, u"Software\\Quenro\\Orvanta", u"HTTPParser", u"(a+)+b");
  t7test::CapturedTrace trace;
  FoundLinks links;
  std::vector<uint8_t> matchData;
  LinkFinder::Find(std::u16string(40, u'a') + u" bob@example.com", -1, links, matchData);
  FoundLinks expected{{41, {u"bob@example.com", 3}}};
  int failures = links == expected ? 0 : 1;
  if (!trace.Contains("(a+)+b")) failures += 2;
  return failures;
}

TEST(LinkFinder, ARunawayPatternGivesUpWithinItsLimits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ARunawayWebPattern()), ::testing::ExitedWithCode(0), "");
}

// Runs in a child with its own settings: a web pattern that backtracks nearly to the matcher's limit
// at every place of the text spends the steps of the whole search (all its kinds) long before the
// link at the text's end: the search is given up and traced, and the kinds after it find nothing.
int AWebPatternCostlyAtEveryPlace() {
  t7test::SeededRegistry registry;
  std::u16string pattern;
  for (int i = 0; i < 18; ++i) pattern += u"(?:a|a)";
  registry.SetString(reg::kCurrentUser, u"Software\\Quenro\\Orvanta", u"HTTPParser", pattern + u"x");
  t7test::CapturedTrace trace;
  FoundLinks links;
  std::vector<uint8_t> matchData;
  LinkFinder::Find(std::u16string(60, u'a') + u"x bob@example.com", -1, links, matchData);
  int failures = links.empty() ? 0 : 1;
  if (!trace.Contains("highlight given up, searching \"(?:a|a)")) failures += 2;
  return failures;
}

TEST(LinkFinder, APatternCostlyAtEveryPlaceGivesUpTheWholeSearch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(AWebPatternCostlyAtEveryPlace()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
