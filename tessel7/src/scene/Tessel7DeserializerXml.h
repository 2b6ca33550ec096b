// Tessel7DeserializerXml.h - the text and parsed tree of one XML scene file.
// Shared by the reader and every node made from it. The file's UTF-16 text is kept as a terminated
// UTF-8 copy that rapidxml parses in place; attribute values are handed out in UTF-16, converted
// on first use and kept for the life of the tree, one copy per distinct text (every element's
// "Type" of a scene of many objects of a few classes shares a handful).
// It also keeps what the engine read of the tree (each attribute and element a lookup found, a bit
// for each by the place of its name in the text) and the lines of the text, so that what the engine
// did not read can be named with its line once the file's load is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

  // An attribute or element (by its name) that a lookup found.
  void MarkRead(const char* name);
  // An element whose content the engine reads later or skips knowingly: NoteUnread leaves it out.
  void SetAside(const rapidxml::xml_node<char>* element) { m_setAside.insert(element); }
  // Notes among the run's problems ("scene file lines skipped"), with the file and the line where it
  // is written, what the reader does not know of `element` and what lies under it, except under the
  // elements set aside: each element no lookup found (alone, not what it holds), and the attributes
  // no lookup found whose names are read on no element of their element's name (one note an
  // element, each with the name it may have meant).
  void NoteUnread(const rapidxml::xml_node<char>* element);

  rapidxml::xml_document<char> document;

 private:
  bool IsRead(const char* name) const;
  // By an element's name, the names of the attributes read on elements of that name in the file
  // (the names a misspelt attribute may have meant), each once; made at the first attribute not read.
  using KnownNames = std::unordered_map<std::string_view, std::vector<std::u16string>>;
  KnownNames KnownAttributeNames() const;
  void NoteUnread(const rapidxml::xml_node<char>* element, KnownNames& known);
  // The text's line (from 1) at a place of the parsed text.
  size_t LineAt(const char* place) const;

  // Parses the text once converted (or refused: `converted`), with the parser's complaint and its
  // place said by `failure`.
  bool ParseText(XmlTextResult converted, const char16_t* name,
                 const std::function<std::u16string(const char* what, ptrdiff_t offset)>& failure);

  XmlTextBuffer m_text;
  size_t m_size = 0;
  std::u16string m_name;             // the file's path, as the load named it
  std::vector<size_t> m_lineEnds;    // where each line feed was before the parser wrote into the text
  std::vector<bool> m_read;          // by the place in the text of an item's name
  std::unordered_set<const rapidxml::xml_node<char>*> m_setAside;
  // By the UTF-8 text, which lies in m_text.
  std::unordered_map<std::string_view, std::u16string> m_values;
};
