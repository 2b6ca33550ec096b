// SceneValueText.h - reading attribute values of XML scene files: lists of numbers and Base64.
// Numbers follow the formatted scan of "%d, %d, ...": white space before a number is skipped, a
// sign may lead, the comma must follow a number at once, and the words wrap to 32 bits. Base64
// follows RFC 4648's alphabet with '=' as padding; other characters are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scene_text {

// Reads up to `count` comma-separated numbers into `words`; the number read. `words` is written
// only as far as numbers were read.
int ScanWords(const char* text, size_t size, int32_t* words, int count);

// The byte count a Base64 text of `length` characters claims: (length / 4) * 3, less one for each
// of the last two characters that is '='.
int Base64ByteEstimate(const char16_t* text, size_t length);

// Decodes groups of four significant characters ('A'-'Z', 'a'-'z', '0'-'9', '+', '/', '='; others
// are skipped) into `out`, stopping at the end of the text or when `capacity` bytes are written;
// the number written.
int DecodeBase64(const char16_t* text, size_t length, uint8_t* out, int capacity);

}  // namespace scene_text
