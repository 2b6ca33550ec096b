// text.cpp - UTF-16 conversions, locale-free case mapping and the wide formatter with the Windows
// wide-printf rules (see text.h).
#include "platform/text.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace platform {
namespace {

// Stands in for input that has no valid code point: malformed UTF-8 in Utf8ToUtf16 and unpaired
// surrogates in Utf16ToUtf8.
constexpr char16_t kReplacement = 0xFFFD;

// Picks the shortest form for the code point, with six payload bits in each trailing byte: 0x20AC
// becomes E2 82 AC. It doesn't test for surrogates, so the caller must replace them first, as
// Utf16ToUtf8 does.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Taking off 0x10000 leaves 20 bits, ten for each surrogate: 0x1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00. The caller must keep cp at or below 0x10FFFF, or the high half
    // spills out of its range.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character (mapped to the C1 control).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Decodes strictly but never fails: each malformed piece becomes one U+FFFD and decoding goes on
// after it. Embedded zero bytes are kept, as the length comes from the view.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: a sequence of up to three bytes makes one unit, four bytes make two, and
  // a replacement uses up at least one byte.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += c;
      ++i;
      continue;
    }
    int extra;
    // The lead byte gives the top bits of cp, and min is the smallest value that needs this
    // length. E2 82 AC starts with cp 2, then goes through 0x82 to 0x20AC.
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte, or a lead byte of 0xF8 and above, is replaced alone, and
      // decoding resumes at the next byte.
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // The bounds test comes first, so a sequence cut off by the end of the text isn't read past
      // it.
      if (j >= n || (s[j] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    // Besides broken sequences this refuses overlong forms (C0 80 decodes to 0, below its min of
    // 0x80), values above Unicode's limit and encoded surrogates.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += kReplacement;
      // A complete but forbidden sequence is skipped whole. A broken one is skipped only up to the
      // byte that broke it, so E2 82 41 gives U+FFFD and then 'A'.
      i = ok ? j : std::max(j, i + 1);
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Sized first, so that a long text is never copied to a larger block as it grows: one unit makes
  // one byte below 0x80, two below 0x800 and three otherwise (a pair, two units, makes four).
  size_t size = 0;
  for (const char16_t unit : text) size += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A high surrogate counts only with a low one right after it, and the pair uses two units,
    // hence the extra step of i. This test must precede the next one, which would replace both
    // halves.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Makes exactly one unit for each byte, which Run relies on for a narrow %c. Bytes outside
// 0x80..0x9F keep their value.
std::u16string AnsiToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) {
      out += kCp1252High[c - 0x80];
    } else {
      out += c;
    }
  }
  return out;
}

// The reverse of AnsiToUtf16, so every byte survives the round trip. A unit with no Windows-1252
// byte becomes '?', and a surrogate pair therefore becomes two.
std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      // The second test takes back the controls that AnsiToUtf16 lets through for empty entries:
      // U+0081 returns to byte 0x81. U+0080 doesn't match, because its entry holds the euro sign.
      if (kCp1252High[i] == c || (kCp1252High[i] == 0 && c == 0x80 + i)) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

// Maps one unit to one unit by ranges, so text never changes length and surrogates pass unchanged.
// The order of tests matters where a special case lies inside a later range.
char16_t ToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  // 0xD7 is the multiplication sign, which sits among the letters but has no case; ToUpper leaves
  // out the division sign 0xF7 likewise.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  // Must come before the pair rule below, which would turn U+0130 into U+0131, the dotless i.
  if (c == 0x0130) return u'i';
  if (c >= 0x0100 && c <= 0x0137) return c | 1;  // pairs: even upper, odd lower
  // Here the pairs are the other way round, odd upper and even lower: 0x0139 goes to 0x013A.
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c & 1) ? c + 1 : c;
  if (c >= 0x014A && c <= 0x0177) return c | 1;
  if (c == 0x0178) return 0x00FF;
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 32;
  if (c == 0x0386) return 0x03AC;
  if (c >= 0x0388 && c <= 0x038A) return c + 37;
  if (c == 0x038C) return 0x03CC;
  if (c == 0x038E || c == 0x038F) return c + 63;
  if (c >= 0x0410 && c <= 0x042F) return c + 32;
  if (c >= 0x0400 && c <= 0x040F) return c + 80;
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F)) return c | 1;
  if (c >= 0x04C1 && c <= 0x04CE) return (c & 1) ? c + 1 : c;
  if (c >= 0x0531 && c <= 0x0556) return c + 48;
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c | 1;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x00FF) return 0x0178;
  // The dotless i, U+0131, is left out, since clearing its low bit would give U+0130, the dotted
  // capital. It stays as it is.
  if (c >= 0x0100 && c <= 0x0137 && c != 0x0131) return c & ~char16_t(1);
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c & 1) ? c : c - 1;
  if (c >= 0x014A && c <= 0x0177) return c & ~char16_t(1);
  if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) return c - 32;
  // Final sigma shares its capital with the ordinary sigma, so ToLower of the result gives 0x03C3
  // and not 0x03C2 again.
  if (c == 0x03C2) return 0x03A3;
  if (c == 0x03AC) return 0x0386;
  if (c >= 0x03AD && c <= 0x03AF) return c - 37;
  if (c == 0x03CC) return 0x038C;
  if (c == 0x03CD || c == 0x03CE) return c - 63;
  if (c >= 0x0430 && c <= 0x044F) return c - 32;
  if (c >= 0x0450 && c <= 0x045F) return c - 80;
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F))
    return c & ~char16_t(1);
  if (c >= 0x04C1 && c <= 0x04CE) return (c & 1) ? c : c - 1;
  if (c >= 0x0561 && c <= 0x0586) return c - 48;
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c & ~char16_t(1);
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

std::u16string ToLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = ToLower(c);
  return out;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = ToUpper(c);
  return out;
}

// Orders by the numeric value of the lowercased units, not by any language's rules. Lowercasing
// puts '_' (0x5F) before the letters. If one text is the start of the other, the shorter comes
// first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = ToLower(a[i]), y = ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  // Different lengths can be ruled out at once because the case mapping never changes a length.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

size_t Length(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

namespace {

// Collects formatted output into a bounded buffer or a growing string.
class Output {
 public:
  // The buffer must hold `count` units; a null one is allowed only with a count of 0, which
  // FormatV sees to.
  Output(char16_t* buffer, size_t count) : m_buffer(buffer), m_count(count) {}
  explicit Output(std::u16string* grow) : m_grow(grow) {}

  // In a bounded buffer the last place is kept for the terminator. m_written also counts the units
  // that were dropped, so Finish can tell where the text ends.
  void Put(char16_t c) {
    if (m_grow) {
      m_grow->push_back(c);
    } else if (m_written + 1 < m_count) {
      m_buffer[m_written] = c;
    } else {
      m_overflow = true;
    }
    ++m_written;
  }
  void Put(std::u16string_view s) {
    for (char16_t c : s) Put(c);
  }
  void PutAscii(const char* s, size_t n) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into
    // 0xFFxx.
    for (size_t i = 0; i < n; ++i) Put(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
  }
  // Must be called once after the last Put, as it writes the terminator. With a count of 4, "abc"
  // returns 3, while "abcd" leaves "abc" in the buffer and returns -1. With a count of 0 nothing
  // is written, and only empty output returns 0.
  int Finish() {
    if (m_grow) return static_cast<int>(m_written);
    if (m_count == 0) return m_written == 0 ? 0 : -1;
    m_buffer[std::min(m_written, m_count - 1)] = 0;
    return m_overflow ? -1 : static_cast<int>(m_written);
  }

 private:
  char16_t* m_buffer = nullptr;
  size_t m_count = 0;
  std::u16string* m_grow = nullptr;
  size_t m_written = 0;
  bool m_overflow = false;
};

// Pads `text` to the field width (left-justified with '-').
void PutPadded(Output& out, std::u16string_view text, int width, bool left) {
  const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
  if (!left)
    for (int i = 0; i < pad; ++i) out.Put(u' ');
  out.Put(text);
  if (left)
    for (int i = 0; i < pad; ++i) out.Put(u' ');
}

// Walks the format once and takes arguments in step with it. Numbers go to snprintf through a
// narrow spec rebuilt from the parsed pieces; text, characters and pointers are padded here
// instead. A null format gives empty output.
int Run(Output& out, const char16_t* format, va_list args) {
  if (!format) return out.Finish();
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    // %[flags][width][.precision][length]conversion
    std::string spec = "%";
    ++p;
    bool left = false;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (*p == u'-') left = true;
      spec += static_cast<char>(*p++);
    }
    int width = 0;
    if (*p == u'*') {
      width = va_arg(args, int);
      // As in C, a negative width from '*' means left-justified: -6 adds "-6" to the spec and sets
      // `left` for PutPadded.
      if (width < 0) {
        left = true;
        spec += '-';
        width = -width;
      }
      spec += std::to_string(width);
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') {
        width = width * 10 + (*p - u'0');
        spec += static_cast<char>(*p++);
      }
    }
    // -1 means no precision was given. A negative one from '*' counts the same and stays out of
    // the spec, while a '.' without digits means 0.
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
      if (precision >= 0) spec += "." + std::to_string(precision);
    }
    // Length: h (narrow text / short), l (wide text / long), ll, I64, z.
    enum { None, Short, Long, LongLong, Size } length = None;
    if (*p == u'h') {
      length = Short, ++p;
    } else if (*p == u'l') {
      ++p;
      length = Long;
      // The length is only noted here, not added to the spec, because the integer branch chooses
      // its own prefix to suit the type it passes.
      if (*p == u'l') length = LongLong, ++p;
    } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      length = LongLong, p += 3;
    } else if (*p == u'z') {
      length = Size, ++p;
    }
    const char16_t conv = *p;
    // A format that ends inside a specification stops here, and the unfinished part isn't printed.
    if (!conv) break;
    char num[512];
    int n = 0;
    switch (conv) {
      case u'%':
        out.Put(u'%');
        break;
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const bool isSigned = conv == u'd' || conv == u'i';
        // Both lengths are widened to 64 bits, so one "ll" spec serves them; z still reads its
        // argument as ptrdiff_t or size_t.
        if (length == LongLong || length == Size) {
          spec += "ll";
          spec += static_cast<char>(conv);
          if (isSigned)
            n = std::snprintf(num, sizeof num, spec.c_str(),
                              length == Size ? static_cast<long long>(va_arg(args, ptrdiff_t)) : va_arg(args, long long));
          else
            n = std::snprintf(num, sizeof num, spec.c_str(),
                              length == Size ? static_cast<unsigned long long>(va_arg(args, size_t))
                                             : va_arg(args, unsigned long long));
        } else {
          // int and long are both 32 bits in the phone's model: %ld takes a long here, read as 32 bits.
          if (length == Short) spec += "h";
          spec += static_cast<char>(conv);
          long long v;
          // The argument is read at the host's own width for long, which keeps the later arguments
          // in step, and then cut to 32 bits: 0x1FFFFFFFF prints as 4294967295 with %lu.
          if (length == Long)
            v = isSigned ? static_cast<long long>(static_cast<int32_t>(va_arg(args, long)))
                         : static_cast<long long>(static_cast<uint32_t>(va_arg(args, unsigned long)));
          else
            v = isSigned ? va_arg(args, int) : va_arg(args, unsigned int);
          n = isSigned ? std::snprintf(num, sizeof num, spec.c_str(), static_cast<int>(v))
                       : std::snprintf(num, sizeof num, spec.c_str(), static_cast<unsigned int>(v));
        }
        // snprintf returns the full length even when it had to cut the text, so the count is held
        // to the 511 characters that num can contain.
        out.PutAscii(num, std::min<size_t>(n, sizeof num - 1));
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        // A length prefix is left out, as %f and %lf both take a double.
        spec += static_cast<char>(conv);
        n = std::snprintf(num, sizeof num, spec.c_str(), va_arg(args, double));
        out.PutAscii(num, std::min<size_t>(n, sizeof num - 1));
        break;
      }
      case u'p': {
        // Prints uppercase digits, zero-filled to the pointer's full size, with no 0x prefix. Only
        // the width and '-' affect it.
        n = std::snprintf(num, sizeof num, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
        PutPadded(out, Utf8ToUtf16(std::string_view(num, n)), width, left);
        break;
      }
      case u'c':
      case u'C': {
        const int v = va_arg(args, int);
        // Lowercase c is wide unless h is given, and uppercase C is narrow unless l is given; s
        // and S follow the same rule. A narrow character is read as Windows-1252, but a narrow
        // string as UTF-8.
        const bool narrow = (conv == u'C' && length != Long) || length == Short;
        const char16_t c = narrow ? AnsiToUtf16(std::string(1, static_cast<char>(v)))[0] : static_cast<char16_t>(v);
        PutPadded(out, std::u16string_view(&c, 1), width, left);
        break;
      }
      case u's':
      case u'S': {
        const bool narrow = (conv == u'S' && length != Long) || length == Short;
        std::u16string text;
        if (narrow) {
          const char* s = va_arg(args, const char*);
          if (!s) {
            text = u"(null)";
          } else {
            // With a precision, at most that many bytes are examined, so the narrow text needs no
            // terminator within them.
            const size_t len = precision >= 0 ? strnlen(s, precision) : std::strlen(s);
            text = Utf8ToUtf16(std::string_view(s, len));
          }
        } else {
          const char16_t* s = va_arg(args, const char16_t*);
          text = s ? std::u16string(s) : std::u16string(u"(null)");
        }
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        PutPadded(out, text, width, left);
        break;
      }
      // The argument is still taken, so that the conversions after it read the right ones.
      case u'n':
        (void)va_arg(args, int*);  // never written: a format can't write into memory
        break;
      // Flags, width, precision and length are dropped: "%5y" prints "%y". No argument is taken
      // for the conversion itself.
      default:
        // Unknown conversion: printed as it stands.
        out.Put(u'%');
        out.Put(conv);
        break;
    }
  }
  return out.Finish();
}

}  // namespace

int FormatV(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  // With no buffer the call can't be used to measure: it returns -1 for any output, not the length
  // needed.
  if (!buffer) count = 0;
  Output out(buffer, count);
  return Run(out, format, args);
}

int Format(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatV(buffer, count, format, args);
  va_end(args);
  return n;
}

std::u16string FormatStringV(const char16_t* format, va_list args) {
  std::u16string s;
  Output out(&s);
  // The result can be ignored, since a growing string never overflows.
  Run(out, format, args);
  return s;
}

std::u16string FormatString(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = FormatStringV(format, args);
  va_end(args);
  return s;
}

}  // namespace platform
