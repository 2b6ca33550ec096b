// LinkFinder.h - the links in a text node's text: phone numbers (PhoneNumberScanner), web
// addresses, e-mail addresses and addresses of the other URL protocols the phone has registered,
// chosen by a mask of LinkType bits.
// Web and e-mail addresses are found by built-in patterns, which the strings "HTTPParser" and
// "MailParser" under HKCU "Software\Quenro\Orvanta" replace when set (at most 512 characters);
// "MinPhoneNumberLength" (a DWORD, 6 when missing) is the shortest phone number. The protocols are
// the names of the subkeys of HKLM "Software\Microsoft\Shell\URLProtocols" without "http" in them.
// All of these are read once per process, at the first search.
// Each link marks its characters in the match data with its number (1, 2, ... in the order found,
// low 8 bits); a later link never takes a place an earlier one holds. Kinds are searched in the
// order phone numbers, web, e-mail, protocols; each regular-expression kind stops after 100
// matches, and their searches take their steps from the bounded work of the frame's highlighting
// (that of every text): once it is spent, the search is given up (and traced) and the kinds after it
// find nothing. Complete results for texts of more than 16 characters are kept for the process (200
// texts, the least recently used dropped first), keyed by the whole text and the mask; results cut
// short by the spent work are not. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tessel7/foundation/Export.h"

namespace tessel7 {

// The script constants of the link kinds.
namespace LinkType {
enum Value { NONE = 0, PHONENUMBER = 1, HYPERLINK = 2, EMAIL = 3, SUPPORT_PROTOCOL = 4 };
}  // namespace LinkType

// "Highlight Mask" bits.
enum LinkMask : int32_t { kWebMask = 1, kMailMask = 2, kPhoneMask = 4, kProtocolMask = 8 };

struct FoundLink {
  std::u16string text;
  int32_t type = LinkType::NONE;
  bool operator==(const FoundLink& o) const { return text == o.text && type == o.type; }
};
// By the index of the link's first character.
using FoundLinks = std::map<int32_t, FoundLink>;

class TESSEL7_API LinkFinder {
 public:
  static constexpr size_t kMaxMatches = 100;
  static constexpr size_t kCachedTexts = 200;
  static constexpr size_t kShortestCachedText = 17;

  // The links of the text and its match data (one byte per UTF-16 unit); false when the frame's
  // steps ran out before every kind asked for was searched (the links found before are given).
  static bool Find(std::u16string_view text, int32_t mask, FoundLinks& links, std::vector<uint8_t>& matchData);
  // The texts whose results are kept.
  static size_t CachedCount();
};

}  // namespace tessel7
