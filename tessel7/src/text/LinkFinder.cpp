// LinkFinder.cpp - the process's link settings and patterns, the search of each kind of link, and
// the process-wide cache of results.
#include "tessel7/text/LinkFinder.h"

#include <algorithm>
#include <memory>

#include "platform/registry.h"
#include "tessel7/foundation/LruMap.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/foundation/RegistryReaders.h"
#include "tessel7/text/PhoneNumberScanner.h"
#include "tessel7/text/TextRegex.h"

namespace tessel7 {

namespace reg = platform::registry;

namespace {

// Finds phone numbers, web addresses, mail addresses and registered protocol links in a text and
// marks for each character which link covers it. Find first asks the results cache; on a miss it
// runs the searches the mask asks for, phone numbers first, and each passes its hits to AddLink,
// where the earlier search keeps a contested start. The patterns and the shortest phone number are
// read from the registry once, and the regex searches share the frame's step budget. A result cut
// short by that budget is returned but not cached, so a later call searches again.
constexpr const char16_t* kSettingsKey = u"Software\\Quenro\\Orvanta";
constexpr const char16_t* kProtocolsKey = u"Software\\Microsoft\\Shell\\URLProtocols";
constexpr size_t kMaxPatternLength = 512;

constexpr std::u16string_view kWebPattern =
    uR"re((?:<(\\\\[-.\d\w\\\S]+?)>)|(\\\\[-.\d\w\\]+)|((http|https):\/\/(?:[\d\w\\\S\-.?&%=+:;]+\.[a-zA-Z0-9_\-.?&%=+:;]+(?:[\\/](?:[a-zA-Z0-9_\/\-.?&%=+:;])*)*))|(www\.(?:[a-zA-Z0-9_\-.?&%=+:;]+\.[a-zA-Z0-9_\-]+(?:[\\/](?:[[\d\w\\\S\/\-.?&%=+;])*)*))|((http|https):\/\/(?:[[\d\w\\\S\-.?&%=+:;\/]*)))re";
constexpr std::u16string_view kMailPattern = u"([0-9a-zA-Z._]+@[0-9a-zA-Z._]+)";
// Opens with the parenthesis that closes the group of names begun in ProtocolPattern, so it is no
// complete pattern by itself.
constexpr std::u16string_view kProtocolTail = uR"re():(?:[\d\w\\\S\-.:;\/?&%=+]*))re";

// A protocol name as literal pattern text.
std::u16string Escaped(std::u16string_view name) {
  // Unescaped, the dot in a name such as "a.b" would match any character; here the name becomes
  // "a\.b".
  std::u16string out;
  for (char16_t c : name) {
    if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) out += u'\\';
    out += c;
  }
  return out;
}

// The registry value counts only with 1 to 512 units; a longer one is ignored whole, not cut, and
// the built-in pattern is used.
std::u16string PatternSetting(const char16_t* name, std::u16string_view builtIn) {
  const std::optional<std::u16string> value = reg::ReadString(reg::kCurrentUser, kSettingsKey, name);
  if (value && !value->empty() && value->size() <= kMaxPatternLength) return *value;
  return std::u16string(builtIn);
}

// The names "tel" and "a.b" give "(tel|a\.b):" and then the tail's character class. The result is
// empty when the key can't be opened or no name is left, and Settings then makes no protocol
// regex.
std::u16string ProtocolPattern() {
  reg::Key key = nullptr;
  if (reg::OpenKey(reg::kLocalMachine, kProtocolsKey, &key) != reg::kSuccess) return {};
  std::u16string names;
  std::u16string name;
  for (uint32_t i = 0; reg::EnumKey(key, i, &name) == reg::kSuccess; ++i) {
    // The test looks anywhere in the name, so "https" is skipped along with "http"; the web
    // pattern covers both.
    if (name.find(u"http") != std::u16string::npos) continue;
    if (!names.empty()) names += u'|';
    names += Escaped(name);
  }
  reg::CloseKey(key);
  return names.empty() ? std::u16string() : u"(" + names + std::u16string(kProtocolTail);
}

// Read once per process.
struct Settings {
  int32_t minPhoneNumberLength = 6;
  TextRegex web{PatternSetting(u"HTTPParser", kWebPattern)};
  TextRegex mail{PatternSetting(u"MailParser", kMailPattern)};
  std::unique_ptr<TextRegex> protocols;

  Settings() {
    uint32_t value = 0;
    // The value is capped before the cast so that it can't turn negative: 0xFFFFFFFF becomes
    // 2147483647, not -1.
    if (ReadRegistryDword(reg::kCurrentUser, kSettingsKey, u"MinPhoneNumberLength", &value) == kRegistryRead)
      minPhoneNumberLength = static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFF));
    const std::u16string pattern = ProtocolPattern();
    if (!pattern.empty()) protocols = std::make_unique<TextRegex>(pattern);
  }
};

// Built on the first call; a registry change after that has no effect until the process starts
// again.
const Settings& TheSettings() {
  static const Settings settings;
  return settings;
}

// Takes the characters of a new link when its first one is free.
void AddLink(size_t start, size_t length, std::u16string text, int32_t type, FoundLinks& links,
             std::vector<uint8_t>& matchData) {
  const auto at = static_cast<int32_t>(start);
  // Only the first character decides: a link that starts on a free one is taken whole, and its
  // marks replace older ones further along. `start` must lie inside the text, as it indexes
  // matchData directly.
  if (links.count(at) != 0 || matchData[start] != 0) return;
  links[at] = FoundLink{std::move(text), type};
  // Numbers follow the order of finding, not the position: a first link at 4 with length 3 writes
  // 1 to entries 4 to 6.
  const auto number = static_cast<uint8_t>(links.size());
  std::fill_n(matchData.begin() + static_cast<std::ptrdiff_t>(start), std::min(length, matchData.size() - start),
              number);
}

void FindPhoneNumbers(std::u16string_view t, int32_t minLength, FoundLinks& links, std::vector<uint8_t>& matchData) {
  for (const PhoneNumber& number : PhoneNumberScanner::Scan(t, minLength)) {
    size_t start = static_cast<size_t>(number.startPos);
    size_t length = static_cast<size_t>(number.orgLen);
    // Draws a "(" or "+" just before the number into the link: start 6 and length 8 become 5 and
    // 9.
    if (start > 0 && (t[start - 1] == u'(' || t[start - 1] == u'+')) --start, ++length;
    // Clipped to the text first, because the loop below reads the link's last character to drop
    // trailing spaces.
    length = std::min(length, t.size() - start);
    while (length > 0 && t[start + length - 1] == u' ') --length;
    if (length > 0) AddLink(start, length, number.formatted, LinkType::PHONENUMBER, links, matchData);
  }
}

// False when the search was cut short by the spent budget.
bool FindMatches(std::u16string_view t, const TextRegex& regex, int32_t type, FoundLinks& links,
                 std::vector<uint8_t>& matchData, TextRegex::Budget& budget) {
  for (const TextRegex::Match& m : regex.Search(t, LinkFinder::kMaxMatches, budget)) {
    // A pattern from the registry may match nothing at all; such a match would make a link that
    // covers no character.
    if (m.length == 0 || m.start >= t.size()) continue;
    AddLink(m.start, m.length, std::u16string(t.substr(m.start, m.length)), type, links, matchData);
  }
  // Also false when an earlier search had already spent the budget; links added so far stay.
  return !budget.Spent();
}

// The mask belongs to the key because the same text can give other links under another mask.
struct CacheKey {
  std::u16string text;
  int32_t mask;
  bool operator==(const CacheKey& o) const { return mask == o.mask && text == o.text; }
};
struct CacheKeyHash {
  size_t operator()(const CacheKey& key) const { return NameHash(key.text) ^ static_cast<uint32_t>(key.mask); }
};
struct CacheEntry {
  FoundLinks links;
  std::vector<uint8_t> matchData;
};
using ResultsCache = LruMap<CacheKey, CacheEntry, CacheKeyHash>;

ResultsCache& Cache() {
  static ResultsCache cache(LinkFinder::kCachedTexts);
  return cache;
}

}  // namespace

// False means a search ran out of steps; the outputs then hold what was found until that point.
bool LinkFinder::Find(std::u16string_view t, int32_t mask, FoundLinks& links, std::vector<uint8_t>& matchData) {
  links.clear();
  CacheKey key{std::u16string(t), mask};
  if (const CacheEntry* hit = Cache().Find(key)) {
    links = hit->links;
    matchData = hit->matchData;
    return true;
  }
  const size_t n = t.size();
  matchData.assign(n, 0);
  if (n == 0) return true;
  const Settings& settings = TheSettings();
  // Runs before the regex searches, so none of them can start a link on a character a phone number
  // has taken.
  if (n >= static_cast<size_t>(std::max(settings.minPhoneNumberLength, 0)) && (mask & kPhoneMask))
    FindPhoneNumbers(t, settings.minPhoneNumberLength, links, matchData);
  // The searches of the three kinds take their steps from the frame's.
  TextRegex::Budget& budget = TextRegex::Budget::OfFrame();
  bool complete = true;
  const auto search = [&](const TextRegex& regex, int32_t type) {
    // FindMatches stands left of the && so that it runs even after an earlier search was cut
    // short.
    complete = FindMatches(t, regex, type, links, matchData, budget) && complete;
  };
  if ((mask & kWebMask) && n > 3) search(settings.web, LinkType::HYPERLINK);
  // The shortest match of the built-in mail pattern has three units, as in "a@b".
  if ((mask & kMailMask) && n > 2) search(settings.mail, LinkType::EMAIL);
  if ((mask & kProtocolMask) && n > 4 && settings.protocols) search(*settings.protocols, LinkType::SUPPORT_PROTOCOL);
  // A hit returns true, so a partial result stored here would pass for a complete one. The key is
  // moved away and must not be read afterwards.
  if (complete && n >= kShortestCachedText) Cache().Store(std::move(key), CacheEntry{links, matchData});
  return complete;
}

size_t LinkFinder::CachedCount() { return Cache().Size(); }

}  // namespace tessel7
