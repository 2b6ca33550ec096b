// XmlText.cpp - UTF-16 file text to UTF-8 for the XML parser, and name hashes of UTF-8 names.
#include "tessel7/scene/XmlText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/memory.h"
#include "platform/text.h"
#include "tessel7/foundation/NameHash.h"

namespace {

// Bytes of the file read at a time when it is converted as it is read (even: whole units).
constexpr size_t kPiece = 64 * 1024;

XmlTextResult SignatureResult(const uint8_t* bytes) {
  const uint16_t signature = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  if (signature == 0xFFFE) return XmlTextResult::BigEndian;
  if (signature != 0xFEFF) return XmlTextResult::NoSignature;
  return XmlTextResult::Ok;
}

char16_t UnitAt(const uint8_t* bytes, size_t i) {
  char16_t u;
  std::memcpy(&u, bytes + 2 * i, 2);
  return u;
}

// The block of the last large text that went, kept for the next one that fits in it: a scene loaded
// again is converted into memory the process has touched, where a fresh block's pages must each be
// cleared by the system first (at tens of megabytes, most of the cost of converting). While it
// waits, the system may take its pages back when it runs short. A block larger than kMostKept is not
// kept.
class KeptText {
 public:
  static constexpr size_t kMostKept = size_t{128} << 20;

  // A block of at least `size` bytes: the kept one, or a new one; its size in `size`.
  char* Take(size_t& size) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_block && m_size >= size) {
        size = m_size;
        return std::exchange(m_block, nullptr);
      }
    }
    return static_cast<char*>(platform::memory::AllocateBlock(size));
  }

  void Give(char* block, size_t size) {
    if (size > kMostKept) {
      platform::memory::FreeBlock(block, size);
      return;
    }
    platform::memory::OfferBlock(block, size);
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_block) platform::memory::FreeBlock(m_block, m_size);
    m_block = block;
    m_size = size;
  }

 private:
  std::mutex m_lock;
  char* m_block = nullptr;
  size_t m_size = 0;
};

KeptText& Kept() {
  static KeptText* kept = new KeptText();  // never destroyed: a text may go at exit
  return *kept;
}

// Room for the UTF-8 text of `units` UTF-16 units and its 0; null when it can't be had.
XmlTextBuffer TextFor(size_t units) {
  size_t size = units * 3 + 1;
  if (size < platform::memory::kHugePage) return XmlTextBuffer(new char[size], XmlTextFree{size});
  char* block = Kept().Take(size);
  return XmlTextBuffer(block, XmlTextFree{size});
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Converts `units` little-endian UTF-16 units at `bytes` to UTF-8 at `p`, which it moves past what
// it wrote; false once a 0 unit ends the text. At most three bytes per unit (a surrogate pair, two
// units, makes four); a high surrogate that is the last unit stands alone.
bool ConvertUnits(const uint8_t* bytes, size_t units, char*& p) {
  auto unit = [bytes](size_t i) { return UnitAt(bytes, i); };
  for (size_t i = 0; i < units; ++i) {
    // Runs of ASCII sixteen, then four units at a time: no unit of 0x80 or more, and none that is 0.
#if defined(__SSE2__)
    for (; i + 16 <= units; i += 16, p += 16) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i + 16));
      const __m128i zero = _mm_setzero_si128();
      const __m128i wide = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(static_cast<short>(0xFF80)));
      const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, zero)) != 0xFFFF || _mm_movemask_epi8(nul) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(low, high));
    }
#endif
    for (uint64_t w; i + 4 <= units; i += 4, p += 4) {
      std::memcpy(&w, bytes + 2 * i, 8);
      if ((w & 0xFF80FF80FF80FF80ull) != 0 || ((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) != 0) break;
      p[0] = static_cast<char>(w);
      p[1] = static_cast<char>(w >> 16);
      p[2] = static_cast<char>(w >> 32);
      p[3] = static_cast<char>(w >> 48);
    }
    if (i >= units) break;
    uint32_t cp = unit(i);
    if (cp == 0) return false;
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 1) - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | cp >> 6);
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | cp >> 12);
      *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | cp >> 18);
      *p++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

}  // namespace

void XmlTextFree::operator()(char* text) const {
  if (size < platform::memory::kHugePage)
    delete[] text;
  else
    Kept().Give(text, size);
}

XmlTextResult Utf16FileToUtf8(const uint8_t* bytes, size_t length, XmlTextBuffer& text, size_t& size) {
  if (bytes == nullptr || length < 2) return XmlTextResult::Empty;
  if (const XmlTextResult signature = SignatureResult(bytes); signature != XmlTextResult::Ok) return signature;
  const size_t units = (length - 2) / 2;
  if (units == 0 || UnitAt(bytes + 2, 0) == 0) return XmlTextResult::Empty;

  XmlTextBuffer out = TextFor(units);
  if (!out) throw std::bad_alloc();
  char* p = out.get();
  ConvertUnits(bytes + 2, units, p);
  *p = '\0';
  size = static_cast<size_t>(p - out.get());
  text = std::move(out);
  return XmlTextResult::Ok;
}

XmlTextResult Utf16FileToUtf8(size_t length, const std::function<size_t(uint8_t* into, size_t count)>& read,
                              XmlTextBuffer& text, size_t& size) {
  uint8_t signature[2];
  if (length < 2 || read(signature, 2) != 2) return XmlTextResult::Empty;
  if (const XmlTextResult result = SignatureResult(signature); result != XmlTextResult::Ok) return result;
  const size_t units = (length - 2) / 2;
  if (units == 0) return XmlTextResult::Empty;

  XmlTextBuffer out = TextFor(units);
  if (!out) throw std::bad_alloc();
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece + 2]);
  char* p = out.get();
  size_t left = units * 2;  // bytes of whole units not read yet
  size_t held = 0;          // a high surrogate kept from the last piece for the unit after it
  for (bool first = true;; first = false) {
    const size_t asked = std::min(kPiece, left);
    const size_t got = read(piece.get() + held, asked);
    const bool end = got < asked || got == left;
    left -= got;
    size_t count = (held + got) / 2;
    if (first && (count == 0 || UnitAt(piece.get(), 0) == 0)) return XmlTextResult::Empty;
    held = !end && count > 0 && IsHighSurrogate(UnitAt(piece.get(), count - 1)) ? 2 : 0;
    count -= held / 2;
    if (!ConvertUnits(piece.get(), count, p) || end) break;
    if (held != 0) std::memcpy(piece.get(), piece.get() + 2 * count, held);
  }
  *p = '\0';
  size = static_cast<size_t>(p - out.get());
  text = std::move(out);
  return XmlTextResult::Ok;
}

const char16_t* XmlTextRefusal(XmlTextResult result) {
  switch (result) {
    case XmlTextResult::Ok:
      return nullptr;
    case XmlTextResult::Empty:
      return u"no text: the file is empty or holds only its byte-order mark";
    case XmlTextResult::NoSignature:
      return u"no byte-order mark: the file must be UTF-16 little-endian text beginning with the bytes FF FE";
    case XmlTextResult::BigEndian:
      return u"big-endian UTF-16 text (it begins with FE FF) is not read: save it as UTF-16 little-endian";
  }
  return nullptr;
}

std::u16string XmlParseFailure(const char* what, const uint8_t* bytes, size_t length, ptrdiff_t offset,
                               const char16_t* name) {
  std::u16string failure = platform::Utf8ToUtf16(what);
  XmlTextBuffer text;
  size_t size = 0;
  if (offset >= 0 && Utf16FileToUtf8(bytes, length, text, size) == XmlTextResult::Ok &&
      static_cast<size_t>(offset) <= size) {
    int line = 1;
    int column = 1;
    for (const char* c = text.get(); c < text.get() + offset; ++c) {
      if (*c == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
        ++column;  // continuation bytes belong to the character before them
      }
    }
    failure += platform::FormatString(u" at line %d, column %d", line, column);
  }
  if (name != nullptr) failure += u" in " + std::u16string(name);
  return failure;
}

uint32_t NameHashUtf8(const char* name, size_t size) {
  if (size == 0) return 0;
  // ASCII names (nearly all) hash byte by byte; the first other byte sends the name through UTF-16.
  uint32_t h = 5381;
  unsigned char high = 0;
  for (size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    high |= c;
    h = h * 33u + c;
  }
  if (high >= 0x80) return NameHash(platform::Utf8ToUtf16(std::string_view(name, size)));
  return h & 0x7FFFFFFFu;
}

namespace {

// The characters that end a run inside an element's tag: a quote opening a value, or its end.
bool IsTagMark(char c) {
  static constexpr auto kMarks = [] {
    std::array<bool, 256> marks{};
    marks['"'] = marks['\''] = marks['>'] = true;
    return marks;
  }();
  return kMarks[static_cast<unsigned char>(c)];
}

// The position just past the first `token` at or after `i`; `size` when there is none.
size_t Past(const char* text, size_t size, size_t i, std::string_view token) {
  const size_t at = std::string_view(text, size).find(token, i);
  return at == std::string_view::npos ? size : at + token.size();
}

}  // namespace

bool XmlNestsDeeperThan(const char* text, size_t size, int limit) {
  int depth = 0;
  size_t i = 0;
  while (i < size) {
    const void* open = std::memchr(text + i, '<', size - i);
    if (open == nullptr) break;
    i = static_cast<size_t>(static_cast<const char*>(open) - text) + 1;
    const std::string_view rest(text + i, size - i);
    if (rest.substr(0, 1) == "/") {
      if (depth > 0) --depth;
    } else if (rest.substr(0, 1) == "?") {
      i = Past(text, size, i, "?>");
    } else if (rest.substr(0, 3) == "!--") {
      i = Past(text, size, i, "-->");
    } else if (rest.substr(0, 8) == "![CDATA[") {
      i = Past(text, size, i, "]]>");
    } else if (rest.substr(0, 1) == "!") {
      i = Past(text, size, i, ">");
    } else {
      // An element: its tag ends at the first '>' outside quotes; "/>" closes it at once.
      const size_t start = i;
      while (i < size) {
        while (i < size && !IsTagMark(text[i])) ++i;
        if (i == size || text[i] == '>') break;
        const void* close = std::memchr(text + i + 1, text[i], size - i - 1);  // the quote's end
        i = close != nullptr ? static_cast<size_t>(static_cast<const char*>(close) - text) + 1 : size;
      }
      const char last = i > start ? text[i - 1] : 0;
      if (last != '/' && ++depth > limit) return true;
    }
  }
  return false;
}
