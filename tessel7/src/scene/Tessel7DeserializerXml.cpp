// Tessel7DeserializerXml.cpp - converting and parsing an XML scene file.
#include "Tessel7DeserializerXml.h"

#include <string_view>

#include "platform/text.h"
#include "SceneFile.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/FileStream.h"
#include "tessel7/scene/XmlText.h"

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
  return ParseText(Utf16FileToUtf8(bytes, length, m_text, m_size), name, [&](const char* what, ptrdiff_t offset) {
    return XmlParseFailure(what, bytes, length, offset, name);
  });
}

bool Tessel7DeserializerXml::ParseFile(const char16_t* path, const char16_t* reader) {
  document.clear();
  m_values.clear();
  FileStream file;
  int length = 0;
  if (!scene_file::Open(path, reader, file, length)) return false;
  bool whole = true;
  const XmlTextResult converted =
      Utf16FileToUtf8(static_cast<size_t>(length), [&](uint8_t* into, size_t count) -> size_t {
        const int got = file.Read(into, static_cast<int>(count));
        whole = whole && got == static_cast<int>(count);
        return got > 0 ? static_cast<size_t>(got) : 0;
      }, m_text, m_size);
  if (!whole) {
    Debug::Trace(u"%s::Load - %s could not be read whole \n", reader, path);
    return false;
  }
  // The parser writes into the text, so its complaint's place is counted on the file read again.
  return ParseText(converted, path, [&](const char* what, ptrdiff_t offset) {
    scene_file::Bytes bytes;
    int size = 0;
    if (!scene_file::Read(path, reader, bytes, size)) return XmlParseFailure(what, nullptr, 0, -1, path);
    return XmlParseFailure(what, bytes.get(), static_cast<size_t>(size), offset, path);
  });
}

bool Tessel7DeserializerXml::ParseText(XmlTextResult converted, const char16_t* name,
                                       const std::function<std::u16string(const char* what, ptrdiff_t offset)>& failure) {
  if (converted != XmlTextResult::Ok) {
    Debug::Trace(u"Tessel7DeserializerXml::Load - %s: %s \n", name, XmlTextRefusal(converted));
    return false;
  }
  if (XmlNestsDeeperThan(m_text.get(), m_size, kMaxNesting)) {
    TraceParseError(failure("elements nested too deeply", -1));
    return false;
  }
  try {
    document.parse<rapidxml::parse_no_data_nodes>(m_text.get());
  } catch (const rapidxml::parse_error& error) {
    TraceParseError(failure(error.what(), error.where<char>() - m_text.get()));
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
