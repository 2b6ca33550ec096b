// XmlText.cpp - UTF-16 file text to UTF-8 for the XML parser, and name hashes of UTF-8 names.
#include "tessel7/XmlText.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "tessel7/NameHash.h"

XmlTextResult Utf16FileToUtf8(const uint8_t* bytes, size_t length, std::vector<char>& text) {
  if (bytes == nullptr || length < 2) return XmlTextResult::Empty;
  const uint16_t signature = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  if (signature == 0xFFFE) return XmlTextResult::BigEndian;
  if (signature != 0xFEFF) return XmlTextResult::NoSignature;

  const size_t units = (length - 2) / 2;
  std::u16string wide(units, u'\0');
  if (units > 0) std::memcpy(wide.data(), bytes + 2, units * 2);
  const size_t end = wide.find(u'\0');
  if (end != std::u16string::npos) wide.resize(end);
  if (wide.empty()) return XmlTextResult::Empty;

  const std::string utf8 = platform::Utf16ToUtf8(wide);
  text.assign(utf8.begin(), utf8.end());
  text.push_back('\0');
  return XmlTextResult::Ok;
}

uint32_t NameHashUtf8(const char* name, size_t size) {
  bool ascii = true;
  for (size_t i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(name[i]) < 0x80;
  if (!ascii) return NameHash(platform::Utf8ToUtf16(std::string_view(name, size)));
  if (size == 0) return 0;
  uint32_t h = 5381;
  for (size_t i = 0; i < size; ++i) h = h * 33u + static_cast<unsigned char>(name[i]);
  return h & 0x7FFFFFFFu;
}

bool XmlNestsDeeperThan(const char* text, size_t size, int limit) {
  int depth = 0;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '<') {
      const char next = i + 1 < size ? text[i + 1] : '\0';
      if (next == '/') {
        if (depth > 0) --depth;
      } else if (next != '!' && next != '?') {
        if (++depth > limit) return true;
      }
    } else if (text[i] == '/' && i + 1 < size && text[i + 1] == '>') {
      if (depth > 0) --depth;
    }
  }
  return false;
}
