// SceneValueText.cpp - number lists and Base64 in XML attribute values.
#include "SceneValueText.h"

namespace scene_text {
namespace {

// Turns attribute text into 32-bit integers or bytes without allocating. ScanWords walks the list
// with one shared position, which ScanWord advances past each number. Base64ByteEstimate works
// from the length and the last two characters alone, while DecodeBase64 looks at each character
// through Sextet, so the two can differ when the text holds skipped characters.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One number at `i` (leading white space and a sign allowed); false when there are no digits.
bool ScanWord(const char* text, size_t size, size_t& i, int32_t& word) {
  while (i < size && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t first = i;
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" reads as 1,
  // and a minus sign is applied as 0 - value.
  uint32_t value = 0;
  while (i < size && text[i] >= '0' && text[i] <= '9') value = value * 10u + static_cast<uint32_t>(text[i++] - '0');
  if (i == first) return false;
  word = static_cast<int32_t>(negative ? 0u - value : value);
  return true;
}

int Sextet(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  // Padding counts as a zero sextet so that it fills its place in a group; -1 is left for
  // characters to skip.
  if (c == u'=') return 0;
  return -1;
}

}  // namespace

int ScanWords(const char* text, size_t size, int32_t* words, int count) {
  size_t i = 0;
  for (int n = 0; n < count; ++n) {
    if (n > 0) {
      // White space is skipped only before a number, so "1,2 ,3" with a count of 3 stops here and
      // returns 2.
      if (i >= size || text[i] != ',') return n;
      ++i;
    }
    if (!ScanWord(text, size, i, words[n])) return n;
  }
  return count;
}

int Base64ByteEstimate(const char16_t* text, size_t length) {
  if (text == nullptr) return 0;
  int64_t bytes = static_cast<int64_t>(length / 4) * 3;
  if (length >= 1 && text[length - 1] == u'=') {
    --bytes;
    if (length >= 2 && text[length - 2] == u'=') --bytes;
  }
  // A lone "=" has no full group yet loses one for padding, giving -1, which becomes 0.
  if (bytes < 0) return 0;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

int DecodeBase64(const char16_t* text, size_t length, uint8_t* out, int capacity) {
  if (text == nullptr || length == 0) return 0;
  int written = 0;
  char16_t group[4];
  int filled = 0;
  for (size_t i = 0; i < length && written < capacity; ++i) {
    if (Sextet(text[i]) < 0) continue;
    // A group left incomplete at the end of the text writes nothing: six significant characters
    // yield three bytes.
    group[filled++] = text[i];
    if (filled < 4) continue;
    filled = 0;
    const uint32_t bits = static_cast<uint32_t>(Sextet(group[0])) << 18 |
                          static_cast<uint32_t>(Sextet(group[1])) << 12 |
                          static_cast<uint32_t>(Sextet(group[2])) << 6 | static_cast<uint32_t>(Sextet(group[3]));
    // The padding decides how many of the 24 bits are data: "TWE=" gives two bytes and "TQ==" one,
    // 77, from sextets 19 and 16.
    const int yield = group[3] != u'=' ? 3 : group[2] != u'=' ? 2 : 1;
    for (int k = 0; k < yield && written < capacity; ++k) out[written++] = static_cast<uint8_t>(bits >> (16 - 8 * k));
  }
  return written;
}

}  // namespace scene_text
