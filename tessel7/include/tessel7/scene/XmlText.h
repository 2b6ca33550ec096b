// XmlText.h - the UTF-16 XML files of the engine (scenes, languages) as text rapidxml can parse.
// rapidxml classifies a character by its low byte, so it can't parse UTF-16 safely: the files are
// converted to UTF-8 and parsed as 8-bit text, and the names found in them are hashed on their
// UTF-16 form, as the engine's name hashes are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tessel7/foundation/Export.h"

enum class XmlTextResult {
  Ok,
  Empty,       // no text after the signature (or no bytes at all)
  NoSignature, // the first two bytes are no UTF-16 byte-order signature
  BigEndian,   // the signature says big-endian, which the engine does not read
};

// The UTF-8 text of a file. A large one is a block of its own mapped from the system
// (platform/memory.h), laid out for huge pages, so that converting it touches fresh memory 2 MB at
// a time rather than a page at a time, and kept once the text goes for the next large text that
// fits in it; a small one is heap memory.
struct TESSEL7_API XmlTextFree {
  size_t size = 0;  // the block's
  void operator()(char* text) const;
};
using XmlTextBuffer = std::unique_ptr<char[], XmlTextFree>;

// Converts the bytes of a little-endian UTF-16 file, signature first, to UTF-8 followed by one 0
// byte (`size` counts the text without it). The text ends at its first 0 unit; a lone trailing
// byte is ignored; unpaired surrogates become U+FFFD. `text` and `size` are replaced only on
// success.
TESSEL7_API XmlTextResult Utf16FileToUtf8(const uint8_t* bytes, size_t length, XmlTextBuffer& text,
                                          size_t& size);
// The same for a file of `length` bytes read a piece at a time, so that only one piece of its
// bytes is held: `read` fills up to `count` bytes at `into` and answers how many it read; the text
// ends where it answers fewer than asked.
TESSEL7_API XmlTextResult Utf16FileToUtf8(size_t length,
                                          const std::function<size_t(uint8_t* into, size_t count)>& read,
                                          XmlTextBuffer& text, size_t& size);

// Why bytes with that result are refused, for a trace line; null for Ok.
TESSEL7_API const char16_t* XmlTextRefusal(XmlTextResult result);

// The parser's complaint with its place and the file's name, for a trace line: "what at line L,
// column C in NAME". `bytes` are the file's, as given to Utf16FileToUtf8, and `offset` is where
// the parser stopped in the text made from them (the parser writes into that text, so the place is
// counted again on a fresh copy); columns count characters. No place for an offset outside the
// text.
TESSEL7_API std::u16string XmlParseFailure(const char* what, const uint8_t* bytes, size_t length, ptrdiff_t offset,
                                           const char16_t* name);

// The NameHash of a UTF-8 name, taken over its UTF-16 form.
TESSEL7_API uint32_t NameHashUtf8(const char* name, size_t size);

// Whether elements in the UTF-8 text nest deeper than `limit` levels. Every element tag that is
// not closed at once ("/>") counts as a level until its closing tag; comments, sections,
// declarations and instructions are skipped. The parser recurses once per level, so deeper files
// are refused before parsing.
TESSEL7_API bool XmlNestsDeeperThan(const char* text, size_t size, int limit);
