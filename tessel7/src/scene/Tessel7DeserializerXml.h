// Tessel7DeserializerXml.h - the text and parsed tree of one XML scene file.
// Shared by the reader and every node made from it. The file's UTF-16 text is kept as a terminated
// UTF-8 copy that rapidxml parses in place; attribute values are handed out in UTF-16, converted
// on first use and kept for the life of the tree, one copy per distinct text (every element's
// "Type" of a scene of many objects of a few classes shares a handful).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <rapidxml.hpp>

#include "tessel7/foundation/CountedObject.h"
#include "tessel7/scene/XmlText.h"

class Tessel7DeserializerXml : public CountedObject {
 public:
  // Converts and parses the bytes of a file (byte-order signature first), which traces name as
  // the file's. False, with one trace line saying why, for text that is missing, not little-endian
  // UTF-16 with its signature, nested too deeply, or not well formed (the parser's complaint and
  // its place); the tree is then empty.
  bool Parse(const uint8_t* bytes, size_t length, const char16_t* name);
  // The same for the file at `path`, converted as it is read, a piece at a time; also false, with
  // one trace line for `reader` ("<reader>::Load - ..."), for a file that can't be opened, is empty
  // or can't be read whole.
  bool ParseFile(const char16_t* path, const char16_t* reader);

  // The attribute's value in UTF-16, valid while this object lives.
  const std::u16string& Value(const rapidxml::xml_attribute<char>* attribute);

  rapidxml::xml_document<char> document;

 private:
  // Parses the text once converted (or refused: `converted`), with the parser's complaint and its
  // place said by `failure`.
  bool ParseText(XmlTextResult converted, const char16_t* name,
                 const std::function<std::u16string(const char* what, ptrdiff_t offset)>& failure);

  XmlTextBuffer m_text;
  size_t m_size = 0;
  // By the UTF-8 text, which lies in m_text.
  std::unordered_map<std::string_view, std::u16string> m_values;
};
