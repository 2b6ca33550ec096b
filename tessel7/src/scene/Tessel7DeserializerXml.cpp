// Tessel7DeserializerXml.cpp - converting and parsing an XML scene file.
#include "Tessel7DeserializerXml.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/text.h"
#include "SceneFile.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/FileStream.h"
#include "tessel7/foundation/NearestName.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/XmlText.h"

namespace {

// The parser recurses once per element level; real scenes nest a few dozen levels.
constexpr int kMaxNesting = 1024;

// Shared by the nesting refusal and the parser's exceptions, so both kinds of failure trace in the
// same form.
void TraceParseError(const std::u16string& failure) {
  Debug::Trace(u"Tessel7DeserializerXml::Load - rapidxml::parse_error caught what = %s \n", failure.c_str());
}

}  // namespace

bool Tessel7DeserializerXml::Parse(const uint8_t* bytes, size_t length, const char16_t* name) {
  // The tree's names and values and the keys of m_values point into m_text, so both are emptied
  // before the conversion replaces that text.
  document.clear();
  m_values.clear();
  // The conversion runs before ParseText is entered. The caller's bytes stay unchanged by the
  // parser, so a failure's place can be worked out from them directly.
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
  // The converter sees a short read only as fewer bytes, so this flag records it; once false it
  // stays false, and the load is refused even if the converted part would parse.
  bool whole = true;
  const XmlTextResult converted =
      Utf16FileToUtf8(static_cast<size_t>(length), [&](uint8_t* into, size_t count) -> size_t {
        const int got = file.Read(into, static_cast<int>(count));
        whole = whole && got == static_cast<int>(count);
        // A failed read may report a negative count, which must not become a huge size_t.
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
    // If the second read fails, the parser's complaint is still reported, with no bytes and -1 for
    // a place that can't be worked out.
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
  m_name = name ? name : u"";
  m_lineEnds.clear();
  // Each search starts just after the last line feed and covers only what remains of m_size; at
  // the end of the text the count is 0 and the loop ends.
  for (const char* at = m_text.get(); (at = static_cast<const char*>(std::memchr(at, '\n', m_size - (at - m_text.get()))));
       ++at)
    m_lineEnds.push_back(static_cast<size_t>(at - m_text.get()));
  // One flag for each byte of the text, all cleared, so marks from an earlier parse can't apply to
  // names at the same offsets.
  m_read.assign(m_size, false);
  m_setAside.clear();
  // Must come before the parse: running out of stack in the parser's recursion can't be caught as
  // a parse_error. The -1 says that there is no place to report.
  if (XmlNestsDeeperThan(m_text.get(), m_size, kMaxNesting)) {
    TraceParseError(failure("elements nested too deeply", -1));
    return false;
  }
  try {
    // Without data nodes, an element's text is found only as the element's own value, not as a
    // child node.
    document.parse<rapidxml::parse_no_data_nodes>(m_text.get());
  } catch (const rapidxml::parse_error& error) {
    TraceParseError(failure(error.what(), error.where<char>() - m_text.get()));
    // Nodes attached before the exception would otherwise remain, and a failed load must leave an
    // empty tree.
    document.clear();
    return false;
  }
  return true;
}

const std::u16string& Tessel7DeserializerXml::Value(const rapidxml::xml_attribute<char>* attribute) {
  const std::string_view text(attribute->value(), attribute->value_size());
  // The key is a view into m_text, so a repeated text costs a lookup but no second conversion.
  // References into an unordered_map survive later insertions, so results handed out earlier stay
  // valid until the next parse clears the map.
  auto [entry, made] = m_values.try_emplace(text);
  if (made) entry->second = platform::Utf8ToUtf16(text);
  return entry->second;
}

void Tessel7DeserializerXml::MarkRead(const char* name) {
  const char* text = m_text.get();
  // The offset of the name is its index in m_read. A name that lies outside the text, such as the
  // parser's shared empty name, is ignored.
  if (text && name >= text && name < text + m_read.size()) m_read[name - text] = true;
}

bool Tessel7DeserializerXml::IsRead(const char* name) const {
  const char* text = m_text.get();
  // The counterpart of MarkRead: a name outside the text can't be marked, so it counts as read and
  // is never reported.
  return !text || name < text || name >= text + m_read.size() || m_read[name - text];
}

size_t Tessel7DeserializerXml::LineAt(const char* place) const {
  const auto offset = static_cast<size_t>(place - m_text.get());
  return static_cast<size_t>(std::lower_bound(m_lineEnds.begin(), m_lineEnds.end(), offset) - m_lineEnds.begin()) + 1;
}

void Tessel7DeserializerXml::NoteUnread(const rapidxml::xml_node<char>* element) {
  // One map serves the whole walk below, so the names are gathered at most once per call.
  KnownNames known;
  NoteUnread(element, known);
}

void Tessel7DeserializerXml::NoteUnread(const rapidxml::xml_node<char>* element, KnownNames& known) {
  const auto named = [](const rapidxml::xml_base<char>* item) {
    return platform::Utf8ToUtf16(std::string_view(item->name(), item->name_size()));
  };
  // The name pointer lies in the parsed text, which is what lets LineAt turn it into a line; the
  // result looks like "path:12: ".
  const auto place = [&](const rapidxml::xml_base<char>* item) {
    return m_name + u":" + platform::Utf8ToUtf16(std::to_string(LineAt(item->name()))) + u": ";
  };
  // The attributes the reader does not know, one note for the element: `"name" (did you mean
  // "Name"?) of <Property>`. An attribute not read here whose name is read on another element of
  // this one's name is known: it went unread for another reason (the "Value" of a property without
  // its "Name"), which the note of that reason names.
  std::u16string attributes;
  const rapidxml::xml_attribute<char>* first = nullptr;  // its line is the note's
  for (const auto* attribute = element->first_attribute(); attribute; attribute = attribute->next_attribute()) {
    if (IsRead(attribute->name())) continue;
    // Empty means not gathered yet. Gathering walks the whole document, so it waits until an
    // unread attribute turns up.
    if (known.empty()) known = KnownAttributeNames();
    const auto names = known.find(std::string_view(element->name(), element->name_size()));
    const std::u16string name = named(attribute);
    if (names != known.end() && std::find(names->second.begin(), names->second.end(), name) != names->second.end())
      continue;
    // Set only for an attribute that is really reported, so it also tells below whether there is a
    // note to write.
    if (!first) first = attribute;
    NearestName nearest(name);
    // Candidates come only from elements of the same name; when none was read there, nothing is
    // offered.
    if (names != known.end())
      for (const std::u16string& candidate : names->second) nearest.Offer(candidate);
    attributes += (attributes.empty() ? u"\"" : u", \"") + name + u"\"" +
                  (nearest.Best().empty() ? u"" : u" (did you mean \"" + nearest.Best() + u"\"?)");
  }
  if (first)
    ProblemTally::Note(ProblemTally::kSceneLineSkipped, place(first) + attributes + u" of <" + named(element) + u">");
  for (const auto* child = element->first_node(); child; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    if (!IsRead(child->name()))
      ProblemTally::Note(ProblemTally::kSceneLineSkipped, place(child) + u"<" + named(child) + u">");
    else if (m_setAside.count(child) == 0)
      NoteUnread(child, known);
  }
}

Tessel7DeserializerXml::KnownNames Tessel7DeserializerXml::KnownAttributeNames() const {
  KnownNames known;
  // A std::function, since the lambda calls itself for child elements and so needs a name it can
  // capture.
  const std::function<void(const rapidxml::xml_node<char>*)> gather = [&](const rapidxml::xml_node<char>* node) {
    for (const auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
      if (!IsRead(attribute->name())) continue;
      std::vector<std::u16string>& names = known[std::string_view(node->name(), node->name_size())];
      std::u16string name = platform::Utf8ToUtf16(std::string_view(attribute->name(), attribute->name_size()));
      // The linear search keeps each name once, in the order first met.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    for (const auto* child = node->first_node(); child; child = child->next_sibling())
      if (child->type() == rapidxml::node_element) gather(child);
  };
  // Starts at the document, not at the element being noted, so names read anywhere in the file
  // count as known.
  gather(&document);
  // An element with nothing read still counts as looked at.
  known.try_emplace(std::string_view());
  return known;
}
