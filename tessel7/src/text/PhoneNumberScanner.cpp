// PhoneNumberScanner.cpp - the walk over a text that collects phone numbers, their extensions and
// the trunk prefixes of international numbers.
#include "tessel7/text/PhoneNumberScanner.h"

#include <algorithm>

#include "platform/text.h"

namespace tessel7 {

namespace {

// Walks a text once and turns its digit groups into phone number records, attaching a short number
// that follows a code word to the record before it as that record's extension. Scan stops at a
// digit or plus sign, Collect gathers the number there and tells where the walk resumes, and Scan
// then drops it, records it or passes it to ExtensionOf. MentionsCode judges by the words in front
// of a number, and DropTrunkPrefix shortens long international numbers before they are recorded.
constexpr size_t kContextLength = 150;
constexpr int32_t kExtensionReach = 130;
// Both bounds are compared with digitCount, in which a leading plus sign counts as one: "+12" has
// a count of 3 and passes.
constexpr int32_t kFewestDigits = 3, kMostDigits = 16;

// Words that say the number written next is a code.
constexpr std::u16string_view kCodeWords[] = {u"code",   u"pass",   u"pin",  u"c\u00F3digo", u"\u78BC",
                                              u"\u7801", u"codice", u"\u043A\u043E\u0434",    u"k\u00F3d",
                                              u"koodi",  u"\u30B3\u30FC\u30C9",               u"\uCF54\uB4DC",
                                              u"\u03BA\u03C9\u03B4\u03B9\u03BA\u03CC",        u"kod"};

// Country calling codes (ITU-T E.164), in the order they are tried.
constexpr std::u16string_view kCountryCodes[] = {
    u"1",   u"7",   u"20",  u"27",  u"30",  u"31",  u"32",  u"33",  u"34",  u"36",  u"39",  u"40",  u"41",  u"43",
    u"44",  u"45",  u"46",  u"47",  u"48",  u"49",  u"51",  u"52",  u"53",  u"54",  u"55",  u"56",  u"57",  u"58",
    u"60",  u"61",  u"62",  u"63",  u"64",  u"65",  u"66",  u"81",  u"82",  u"84",  u"86",  u"90",  u"91",  u"92",
    u"93",  u"94",  u"95",  u"98",  u"212", u"213", u"216", u"218", u"220", u"221", u"222", u"223", u"224", u"225",
    u"226", u"227", u"228", u"229", u"230", u"231", u"232", u"233", u"234", u"235", u"236", u"237", u"238", u"239",
    u"240", u"241", u"242", u"243", u"244", u"245", u"246", u"247", u"248", u"249", u"250", u"251", u"252", u"253",
    u"254", u"255", u"256", u"257", u"258", u"260", u"261", u"262", u"263", u"264", u"265", u"266", u"267", u"268",
    u"269", u"290", u"291", u"297", u"298", u"299", u"350", u"351", u"352", u"353", u"354", u"355", u"356", u"357",
    u"358", u"359", u"370", u"371", u"372", u"373", u"374", u"375", u"376", u"377", u"378", u"380", u"381", u"385",
    u"386", u"387", u"388", u"389", u"420", u"421", u"423", u"500", u"501", u"502", u"503", u"504", u"505", u"506",
    u"507", u"508", u"509", u"590", u"591", u"592", u"593", u"594", u"595", u"596", u"597", u"598", u"599", u"670",
    u"672", u"673", u"674", u"675", u"676", u"677", u"678", u"679", u"680", u"681", u"682", u"683", u"684", u"685",
    u"686", u"687", u"688", u"689", u"690", u"691", u"692", u"800", u"808", u"850", u"852", u"853", u"855", u"856",
    u"870", u"871", u"872", u"873", u"874", u"878", u"880", u"881", u"882", u"886", u"960", u"961", u"962", u"963",
    u"964", u"965", u"966", u"967", u"968", u"970", u"971", u"972", u"973", u"974", u"975", u"976", u"977", u"979",
    u"991", u"992", u"993", u"994", u"995", u"996", u"998"};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSign(char16_t c) { return c == u'#' || c == u'*'; }

// One number as the walk collects it; `end` is one past its last character.
struct Candidate {
  PhoneNumber number;
  size_t end = 0;
};

// t[start] must be a digit or a plus sign, so at least one character is consumed and Scan moves
// forward. Separators taken at the tail count in end and orgLen but not in formatted: "5551234-x"
// gives an orgLen of 8 and the formatted text "5551234".
Candidate Collect(std::u16string_view t, size_t start, size_t minLength) {
  Candidate c;
  PhoneNumber& number = c.number;
  number.startPos = static_cast<int32_t>(start);
  number.plus = t[start] == u'+';
  size_t i = start;
  if (number.plus) number.formatted = u"+", ++i;
  char16_t previous = t[start];
  bool previousSeparator = false;
  for (; i < t.size(); ++i) {
    const char16_t ch = t[i];
    if (IsDigit(ch)) {
      number.digits += ch;
      number.formatted += ch;
      previous = ch;
      previousSeparator = false;
      continue;
    }
    // The first character after a digit group adds one dash, whatever that character is, so "555)
    // 1234" with a minLength of 7 becomes "555-1234". A dash left at the end is removed after the
    // loop.
    if (IsDigit(previous)) number.formatted += u'-';
    // Two separators in a row end the number: "555--1234" stops at the second dash. The pairs ")-"
    // and "-(" are let through, because their second character does not count as a separator. A
    // space is taken only while the formatted text, new dash included, is shorter than minLength:
    // with 7, "555 1234" is one number, but "5551234 99" ends at the space.
    bool separator = false, taken = true;
    if (ch == u'\n' || ch == u'-')
      separator = previous != u')';
    else if (ch == u'(')
      separator = previous != u'-' && previous != u'.';
    else if (ch == u')')
      separator = true;
    else if (ch == u' ')
      taken = number.formatted.size() < minLength && previous != u' ';
    else
      taken = false;
    if (!taken || (separator && previousSeparator)) break;
    previousSeparator = separator;
    previous = ch;
  }
  c.end = i;
  number.orgLen = static_cast<int32_t>(i - start);
  number.digitCount = static_cast<int32_t>(number.digits.size()) + (number.plus ? 1 : 0);
  if (!number.formatted.empty() && number.formatted.back() == u'-') number.formatted.pop_back();
  return c;
}

bool MentionsCode(std::u16string_view t, size_t from, size_t start) {
  // The words in kCodeWords are lower case, so the context is lowered first. A word also matches
  // inside a longer one.
  const std::u16string context = platform::ToLower(t.substr(from, start - from));
  return std::any_of(std::begin(kCodeWords), std::end(kCodeWords),
                     [&](std::u16string_view word) { return context.find(word) != std::u16string::npos; });
}

// "+44-020-..." becomes "+44-20-...": the trunk prefix after a country calling code goes.
void DropTrunkPrefix(PhoneNumber& number) {
  for (std::u16string_view code : kCountryCodes) {
    if (number.digits.compare(0, code.size(), code) != 0) continue;
    // Position 0 holds the plus sign, so for "44" the dash is looked for at 3 and the zero at 4.
    // "+44020" has no dash there and stays as it is. startPos and orgLen are not touched, as they
    // describe the source text.
    const size_t at = 1 + code.size();
    if (number.formatted.size() > at + 1 && number.formatted[at] == u'-' && number.formatted[at + 1] == u'0') {
      number.formatted.erase(at + 1, 1);
      number.digits.erase(code.size(), 1);
      --number.digitCount;
    }
    return;
  }
}

std::u16string ExtensionOf(std::u16string_view t, const Candidate& c) {
  const size_t start = static_cast<size_t>(c.number.startPos);
  // Collect does not take signs, so they are read from the text around the number; one in front
  // wins over one behind.
  if (start > 0 && IsSign(t[start - 1])) return std::u16string(1, t[start - 1]) + c.number.digits;
  if (c.end < t.size() && IsSign(t[c.end])) return c.number.digits + t[c.end];
  return c.number.digits;
}

}  // namespace

std::vector<PhoneNumber> PhoneNumberScanner::Scan(std::u16string_view t, int minLength) {
  std::vector<PhoneNumber> records;
  const size_t d = static_cast<size_t>(std::max(minLength, 0));
  // With a minLength of 7 the range is 7 to 9, with 11 it is 9 to 11. A count above the range is
  // recorded whatever words precede it, one below it survives only as an extension, and one inside
  // it may become either.
  const int32_t fewest = std::min(minLength, 9), most = std::max(minLength, 9);
  size_t previousEnd = 0;
  size_t pos = 0;
  while (pos < t.size() && records.size() < kMaxNumbers) {
    if (!IsDigit(t[pos]) && t[pos] != u'+') {
      ++pos;
      continue;
    }
    Candidate c = Collect(t, pos, d);
    pos = c.end;
    PhoneNumber& number = c.number;
    if (number.digitCount < kFewestDigits || number.digitCount > kMostDigits) continue;
    const size_t start = static_cast<size_t>(number.startPos);
    // The context reaches back 150 characters at most, and not past the previous number, so one
    // code word does not serve two numbers. The inner min keeps the unsigned subtraction from
    // wrapping near the start of the text.
    const size_t from = std::max(start - std::min(start, kContextLength), previousEnd);
    previousEnd = c.end;
    // In "Call 5550100123 pass code 4321#" the first number has 10 digits and is recorded. The
    // second starts 21 characters after it with "pass" in between, so "4321#" becomes its
    // extension.
    const bool candidate = !records.empty() && records.back().extension.empty() &&
                           number.startPos - records.back().startPos <= kExtensionReach &&
                           MentionsCode(t, std::min(from, start), start);
    if (number.digitCount > most) {
      if (number.plus) DropTrunkPrefix(number);
    } else if (candidate) {
      records.back().extension = ExtensionOf(t, c);
      continue;
    } else if (number.digitCount < fewest) {
      continue;
    }
    records.push_back(std::move(number));
  }
  return records;
}

}  // namespace tessel7
