// Tessel7DeserializerXml.cpp - converting and parsing an XML scene file.
#include "Tessel7DeserializerXml.h"

#include <string_view>

#include "platform/text.h"
#include "tessel7/Debug.h"
#include "tessel7/XmlText.h"

namespace {

// The parser recurses once per element level; real scenes nest a few dozen levels.
constexpr int kMaxNesting = 1024;

void TraceParseError(const std::u16string& failure) {
  Debug::Trace(u"Tessel7DeserializerXml::Load - rapidxml::parse_error caught what = %s \n", failure.c_str());
}

}  // namespace

bool Tessel7DeserializerXml::Parse(const uint8_t* bytes, size_t length, const char16_t* name) {
  document.clear();
  m_values.clear();
  const XmlTextResult converted = Utf16FileToUtf8(bytes, length, m_text, m_size);
  if (converted != XmlTextResult::Ok) {
    Debug::Trace(u"Tessel7DeserializerXml::Load - %s: %s \n", name, XmlTextRefusal(converted));
    return false;
  }
  if (XmlNestsDeeperThan(m_text.get(), m_size, kMaxNesting)) {
    TraceParseError(XmlParseFailure("elements nested too deeply", nullptr, 0, -1, name));
    return false;
  }
  try {
    document.parse<rapidxml::parse_no_data_nodes>(m_text.get());
  } catch (const rapidxml::parse_error& error) {
    TraceParseError(XmlParseFailure(error.what(), bytes, length, error.where<char>() - m_text.get(), name));
    document.clear();
    return false;
  }
  return true;
}

const std::u16string& Tessel7DeserializerXml::Value(const rapidxml::xml_attribute<char>* attribute) {
  const std::string_view text(attribute->value(), attribute->value_size());
  auto [entry, made] = m_values.try_emplace(text);
  if (made) entry->second = platform::Utf8ToUtf16(text);
  return entry->second;
}
