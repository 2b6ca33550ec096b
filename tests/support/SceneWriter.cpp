// SceneWriter.cpp - one scene tree as binary records and as UTF-16 XML.
#include "support/SceneWriter.h"

#include <cstring>

namespace t7test {
namespace {

// Turns one tree of elements into two encodings, nested binary records and indented XML. The
// Element methods only collect names, kinds and values; nothing is encoded until Binary or Xml
// walks the tree, and both leave it unchanged, so they can be called in either order and
// repeatedly. Both walks put an element's attributes before its children and keep the order in
// which they were added. Words are copied in the machine's own byte order, which gives
// little-endian files on a little-endian host.
void PutWord(std::string& out, int32_t word) {
  char bytes[4];
  std::memcpy(bytes, &word, 4);
  out.append(bytes, 4);
}

// A record is three words (type, name hash, payload size) and then the payload; the size leaves
// out those 12 header bytes. The hash starts at 5381 and takes hash * 33 + c for each UTF-16 unit,
// wrapping at 32 bits: "A" gives 5381 * 33 + 65 = 177638. The mask clears the top bit, so the
// stored word is never negative. An empty name is stored as 0.
void PutRecord(std::string& out, int32_t type, const std::u16string& name, const std::string& payload) {
  uint32_t hash = 0;
  if (!name.empty()) {
    hash = 5381;
    for (char16_t c : name) hash = hash * 33u + c;
    hash &= 0x7FFFFFFFu;
  }
  PutWord(out, type);
  PutWord(out, static_cast<int32_t>(hash));
  PutWord(out, static_cast<int32_t>(payload.size()));
  out += payload;
}

// One pass over the input, so the ampersands it writes are not escaped again. Apostrophes can
// stay, since Xml puts values in double quotes.
std::u16string Escaped(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Widens char by char, which is right only for ASCII; the callers here pass digits, punctuation
// and Base64 letters.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Each 3 bytes become 4 letters of 6 bits, and a short last group is padded: the single byte 0x4D
// gives "TQ==". Empty input gives an empty string.
std::u16string Base64(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    out += alphabet[group >> 18 & 63];
    out += alphabet[group >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return Ascii(out);
}

std::u16string WordList(const std::vector<int32_t>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i > 0 ? ", " : "") + std::to_string(words[i]);
  return Ascii(out);
}

}  // namespace

SceneWriter::Element& SceneWriter::Element::Int(std::u16string name, int32_t value) {
  m_attributes.push_back({std::move(name), Kind::Int, {value}, {}, {}});
  return *this;
}

SceneWriter::Element& SceneWriter::Element::Bool(std::u16string name, bool value) {
  m_attributes.push_back({std::move(name), Kind::Bool, {value ? 1 : 0}, {}, {}});
  return *this;
}

SceneWriter::Element& SceneWriter::Element::String(std::u16string name, std::u16string value) {
  m_attributes.push_back({std::move(name), Kind::String, {}, std::move(value), {}});
  return *this;
}

SceneWriter::Element& SceneWriter::Element::Words(std::u16string name, std::vector<int32_t> words) {
  m_attributes.push_back({std::move(name), Kind::Words, std::move(words), {}, {}});
  return *this;
}

SceneWriter::Element& SceneWriter::Element::Color(std::u16string name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  m_attributes.push_back({std::move(name), Kind::Color, {r, g, b, a}, {}, {}});
  return *this;
}

SceneWriter::Element& SceneWriter::Element::Blob(std::u16string name, std::vector<uint8_t> bytes) {
  m_attributes.push_back({std::move(name), Kind::Blob, {}, {}, std::move(bytes)});
  return *this;
}

// The returned reference points into m_children, so adding another child to the same parent may
// move the elements and leave it dangling. Finish one child before adding its sibling; adding
// below the child itself does not move it.
SceneWriter::Element& SceneWriter::Element::Add(std::u16string name) {
  m_children.push_back(Element(name));
  return m_children.back();
}

SceneWriter::Element& SceneWriter::Element::Property(std::u16string name) {
  return Add(u"Property").String(u"Name", std::move(name));
}

SceneWriter::Element& SceneWriter::Element::Object(std::u16string type, std::u16string instanceName) {
  Element& object = Add(u"Object").String(u"Type", std::move(type));
  // Adds to the object's own children, so the reference to the object stays valid and can be
  // returned.
  object.Property(u"Instance Name").String(u"Value", std::move(instanceName));
  return object;
}

SceneWriter::Element& SceneWriter::Element::ShownObject(std::u16string type, std::u16string instanceName) {
  Element& object = Object(std::move(type), std::move(instanceName));
  object.Property(u"Duration").Int(u"Value", 100000);
  return object;
}

SceneWriter::Element& SceneWriter::Element::Child(Element child) {
  m_children.push_back(std::move(child));
  return *this;
}

// As with Element::Add, the reference holds only until the next top-level element is added.
SceneWriter::Element& SceneWriter::Add(std::u16string name) {
  m_top.push_back(Element(name));
  return m_top.back();
}

namespace {

using Element = SceneWriter::Element;

}  // namespace

std::string SceneWriter::Binary() const {
  struct Emit {
    // Children are encoded first, since a record's header needs the finished size of its payload.
    // An element "A" with one Int attribute holds a 16-byte attribute record (12 of header, 4 of
    // value), so it takes 28 bytes itself.
    static std::string Payload(const Element& element) {
      std::string out;
      for (const auto& a : element.m_attributes) {
        std::string payload;
        switch (a.kind) {
          case Element::Kind::Int:
          case Element::Kind::Bool:
          case Element::Kind::Words:
            for (int32_t w : a.words) PutWord(payload, w);
            break;
          case Element::Kind::Color:
            // One byte per component, so a colour takes 4 bytes where four Words values take 16.
            for (int32_t w : a.words) payload += static_cast<char>(w);
            break;
          case Element::Kind::String:
            // The extra unit is the terminating zero, which c_str() guarantees: "Hi" takes 6 bytes
            // and an empty string 2.
            payload.append(reinterpret_cast<const char*>(a.text.c_str()), (a.text.size() + 1) * 2);
            break;
          case Element::Kind::Blob:
            payload.append(a.bytes.begin(), a.bytes.end());
            break;
        }
        // Type 2 marks an attribute and type 1 an element.
        PutRecord(out, 2, a.name, payload);
      }
      for (const auto& child : element.m_children) PutRecord(out, 1, child.m_name, Payload(child));
      return out;
    }
  };
  std::string out;
  for (const auto& element : m_top) PutRecord(out, 1, element.m_name, Emit::Payload(element));
  return out;
}

std::string SceneWriter::Xml() const {
  struct Emit {
    static void Write(const Element& element, std::u16string& out, int depth) {
      out += std::u16string(static_cast<size_t>(depth) * 2, u' ') + u"<" + element.m_name;
      for (const auto& a : element.m_attributes) {
        std::u16string value;
        switch (a.kind) {
          case Element::Kind::Int:
          case Element::Kind::Words:
          case Element::Kind::Color:
            // Numbers are written in decimal with a comma and a space between them: {0, 65536}
            // becomes "0, 65536".
            value = WordList(a.words);
            break;
          case Element::Kind::Bool:
            value = a.words[0] ? u"True" : u"False";
            break;
          case Element::Kind::String:
            value = Escaped(a.text);
            break;
          case Element::Kind::Blob:
            value = Base64(a.bytes);
            break;
        }
        // Only String values are escaped; element and attribute names go out as given, so they
        // must be valid XML names for the result to parse.
        out += u" " + a.name + u"=\"" + value + u"\"";
      }
      if (element.m_children.empty()) {
        out += u"/>\n";
        return;
      }
      out += u">\n";
      for (const auto& child : element.m_children) Write(child, out, depth + 1);
      out += std::u16string(static_cast<size_t>(depth) * 2, u' ') + u"</" + element.m_name + u">\n";
    }
  };
  std::u16string text = u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";
  for (const auto& element : m_top) Emit::Write(element, text, 0);
  // The size counts UTF-16 units, two bytes each; the byte-order mark at the start of the text is
  // included.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

void SceneWriter::WriteBoth(const TempDeviceRoot& root, const std::string& stem) const {
  root.Write(stem + ".tessel7", Binary());
  root.Write(stem + ".t7", Xml());
}

}  // namespace t7test
