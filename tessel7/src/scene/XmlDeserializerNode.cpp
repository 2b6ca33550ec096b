// XmlDeserializerNode.cpp - attribute getters and child lookups over a parsed XML element.
#include "XmlDeserializerNode.h"

#include <boost/container/small_vector.hpp>

#include <string_view>
#include <utility>

#include "platform/text.h"
#include "SceneObjectName.h"
#include "SceneValueText.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/scene/XmlText.h"

// Answers attribute and child lookups for one parsed element by walking its rapidxml lists and
// comparing name hashes. The value getters go through FindAttribute, and those made of numbers
// through ScanAll, before they convert the text. Child lookups wrap each element found in a new
// node with the same data and folder. A node holds only a raw pointer into the tree, and its
// reference to m_data is what keeps that tree alive.
XmlDeserializerNode::XmlDeserializerNode(boost::intrusive_ptr<Tessel7DeserializerXml> data,
                                         rapidxml::xml_node<char>* node, const Bstrlib::BString& folder)
    : m_data(std::move(data)), m_node(node) {
  this->folder = folder;
}

XmlDeserializerNode::~XmlDeserializerNode() = default;

uint32_t XmlDeserializerNode::GetNameHash() const { return NameHashUtf8(m_node->name(), m_node->name_size()); }

// Walks the attributes in document order, so the first one wins when two names hash alike. Only
// the attribute returned is marked read; those passed over on the way are not.
rapidxml::xml_attribute<char>* XmlDeserializerNode::FindAttribute(uint32_t hash) const {
  for (auto* attribute = m_node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
    if (NameHashUtf8(attribute->name(), attribute->name_size()) == hash) {
      m_data->MarkRead(attribute->name());
      return attribute;
    }
  return nullptr;
}

// Succeeds only when ScanWords reports the full count: 2 numbers where a Vector3 needs 3 give
// false. The getters of several numbers scan into a local array and assign their output only after
// success, so a short text can't leave it half changed.
bool XmlDeserializerNode::ScanAll(uint32_t hash, int32_t* words, int count) const {
  const auto* attribute = FindAttribute(hash);
  return attribute != nullptr &&
         scene_text::ScanWords(attribute->value(), attribute->value_size(), words, count) == count;
}

bool XmlDeserializerNode::GetBlob(uint32_t hash, Blob& blob) {
  const auto* attribute = FindAttribute(hash);
  if (attribute == nullptr) return false;
  const std::u16string& text = m_data->Value(attribute);
  const int estimate = scene_text::Base64ByteEstimate(text.data(), text.size());
  if (estimate <= 0) return false;
  // The decoder writes straight into the blob, so room for the estimate must exist first; the real
  // length is known only after decoding.
  if (!blob.Resize(static_cast<uint32_t>(estimate))) {
    Debug::AssertFailure(u"false", u"include\\Binary", __LINE__);
    return false;
  }
  const int decoded = scene_text::DecodeBase64(text.data(), text.size(), blob.Bytes(), estimate);
  if (decoded == 0) {
    // The blob has already been resized here, so a text that decodes to nothing leaves it empty.
    blob.Clear();
    return false;
  }
  // Cuts the blob from the estimate to what was decoded: an estimate of 3 with 1 byte decoded ends
  // as a blob of 1 byte.
  blob.Resize(static_cast<uint32_t>(decoded));
  return true;
}

bool XmlDeserializerNode::GetVector3(uint32_t hash, Vector3& value) {
  int32_t words[3];
  if (!ScanAll(hash, words, 3)) return false;
  value = Vector3(words[0], words[1], words[2]);
  return true;
}

bool XmlDeserializerNode::GetVector2(uint32_t hash, Vector2& value) {
  int32_t words[2];
  if (!ScanAll(hash, words, 2)) return false;
  // The scanned integers are taken as the raw form of the fixed-point type, not as whole numbers
  // to convert.
  value = Vector2{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1])};
  return true;
}

bool XmlDeserializerNode::GetRectF(uint32_t hash, RectF& value) {
  int32_t words[4];
  if (!ScanAll(hash, words, 4)) return false;
  value = RectF{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1]), ostrim::fixed::FromRaw(words[2]),
                ostrim::fixed::FromRaw(words[3])};
  return true;
}

bool XmlDeserializerNode::GetRect(uint32_t hash, tessel7::Rect& value) {
  int32_t words[4];
  if (!ScanAll(hash, words, 4)) return false;
  // Takes the four integers as they are, where GetRectF passes its four through FromRaw.
  value = tessel7::Rect{words[0], words[1], words[2], words[3]};
  return true;
}

bool XmlDeserializerNode::GetSize(uint32_t hash, Size& value) {
  int32_t words[2];
  if (!ScanAll(hash, words, 2)) return false;
  value = Size{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1])};
  return true;
}

bool XmlDeserializerNode::GetColor(uint32_t hash, Color& value) {
  int32_t words[4];
  if (!ScanAll(hash, words, 4)) return false;
  // The casts wrap and do not clamp: 300 becomes 44 and -1 becomes 255.
  value = Color{static_cast<uint8_t>(words[0]), static_cast<uint8_t>(words[1]), static_cast<uint8_t>(words[2]),
                static_cast<uint8_t>(words[3])};
  return true;
}

bool XmlDeserializerNode::GetString(uint32_t hash, Bstrlib::BString& value) {
  const auto* attribute = FindAttribute(hash);
  if (attribute == nullptr) return false;
  // A copy of its own: the tree need not keep one. ASCII text (nearly all) is widened straight
  // into the string; the units are made only once the text is known to be ASCII, so that other
  // text never takes room for both.
  const std::string_view utf8(attribute->value(), attribute->value_size());
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const std::u16string text = platform::Utf8ToUtf16(utf8);
    // The length comes from the converted text, since it differs from the byte count: a two-byte
    // UTF-8 character makes one UTF-16 unit.
    value = Bstrlib::BString(text.data(), static_cast<int>(text.size()));
    return true;
  }
  // ASCII gives one unit per byte, so the byte count is the exact size. Up to 128 units fit in the
  // vector itself without an allocation, and default_init skips zeroing units that the copy
  // overwrites at once.
  boost::container::small_vector<char16_t, 128> units(utf8.size(), boost::container::default_init);
  std::copy(utf8.begin(), utf8.end(), units.begin());
  value = Bstrlib::BString(units.data(), static_cast<int>(units.size()));
  return true;
}

bool XmlDeserializerNode::GetInt(uint32_t hash, int32_t& value) { return ScanAll(hash, &value, 1); }

bool XmlDeserializerNode::GetBool(uint32_t hash, bool& value) {
  const auto* attribute = FindAttribute(hash);
  if (attribute == nullptr) return false;
  const std::string_view text(attribute->value(), attribute->value_size());
  // The comparison is case-sensitive, so "true" stores false and is noted. The result still is
  // true, because it reports that the attribute exists; a default the caller put in value is
  // overwritten.
  value = text == "True";
  if (!value && text != "False") NoteMisreadBoolean(*attribute);
  return true;
}

// `"Bold" Value="true" in GLESText "Title"`: the property (the "Property" element this one is or
// lies in), the attribute as written, and the object that holds the property.
void XmlDeserializerNode::NoteMisreadBoolean(const rapidxml::xml_attribute<char>& attribute) const {
  static constexpr std::string_view kProperty = "Property";
  rapidxml::xml_node<char>* property = m_node;
  // Starts at this element itself and climbs towards the document. When no Property encloses it,
  // property ends null and the note holds just the attribute, without a property name or an
  // object.
  while (property && std::string_view(property->name(), property->name_size()) != kProperty)
    property = property->parent();
  std::u16string name;
  if (auto* propertyName = property ? property->first_attribute("Name") : nullptr)
    name = u"\"" + m_data->Value(propertyName) + u"\" ";
  name += platform::Utf8ToUtf16(std::string_view(attribute.name(), attribute.name_size())) + u"=\"" +
          m_data->Value(&attribute) + u"\"";
  rapidxml::xml_node<char>* object = property ? property->parent() : nullptr;
  // The parent may be the document, which is no object, so only an element is named as the holder.
  if (object && object->type() == rapidxml::node_element) {
    const auto* type = object->first_attribute("Type");
    // An object without a Type attribute is described by its element name instead.
    const std::u16string typeName =
        type ? m_data->Value(type) : platform::Utf8ToUtf16(std::string_view(object->name(), object->name_size()));
    // A temporary node over the object gives SceneObjectName the usual getters; whatever it looks
    // up through them is marked read as well.
    XmlDeserializerNode holder(m_data, object, folder);
    name += u" in " + SceneObjectName(holder, typeName);
  }
  ProblemTally::Note(ProblemTally::kBooleanMisread, name);
}

bool XmlDeserializerNode::GetAttributeText(uint32_t hash, const char16_t*& text) {
  const auto* attribute = FindAttribute(hash);
  if (attribute == nullptr) return false;
  // Hands out a pointer, not a copy; GetString is the getter that gives the caller a string of its
  // own.
  text = m_data->Value(attribute).c_str();
  return true;
}

bool XmlDeserializerNode::GetAttributeHash(uint32_t hash, uint32_t& textHash) {
  const auto* attribute = FindAttribute(hash);
  if (attribute == nullptr) return false;
  // Hashes the value the same way as names, so callers can compare it with a name hash without
  // building a string. An empty value gives 0.
  textHash = NameHashUtf8(attribute->value(), attribute->value_size());
  return true;
}

// Returns the first matching child in document order and leaves child as it was when there is
// none. The parent is a parameter so that the document can be searched like an element.
bool XmlDeserializerNode::FindChild(const boost::intrusive_ptr<Tessel7DeserializerXml>& data,
                                    rapidxml::xml_node<char>* parent, uint32_t hash, const Bstrlib::BString& folder,
                                    DeserializerNodePtr& child) {
  for (auto* node = parent->first_node(); node != nullptr; node = node->next_sibling()) {
    // Text nodes have an empty name, which hashes to 0; the type check keeps them from matching a
    // hash of 0.
    if (node->type() == rapidxml::node_element && NameHashUtf8(node->name(), node->name_size()) == hash) {
      data->MarkRead(node->name());
      child = new XmlDeserializerNode(data, node, folder);
      return true;
    }
  }
  return false;
}

void XmlDeserializerNode::AppendChildren(const boost::intrusive_ptr<Tessel7DeserializerXml>& data,
                                         rapidxml::xml_node<char>* parent, bool everyName, uint32_t hash,
                                         const Bstrlib::BString& folder, DeserializerNodeList& children) {
  // Counts every child element, matching or not, which bounds the growth without hashing each name
  // twice. With 2 nodes already in the list and 5 child elements, room for 7 is reserved even if
  // one matches. Entries already there are kept.
  size_t elements = 0;
  for (auto* node = parent->first_node(); node != nullptr; node = node->next_sibling())
    elements += node->type() == rapidxml::node_element;
  children.reserve(children.size() + elements);
  for (auto* node = parent->first_node(); node != nullptr; node = node->next_sibling()) {
    if (node->type() != rapidxml::node_element) continue;
    // With everyName set the hash is ignored, which is why the callers that want all children pass
    // 0.
    if (everyName || NameHashUtf8(node->name(), node->name_size()) == hash) {
      data->MarkRead(node->name());
      children.push_back(new XmlDeserializerNode(data, node, folder));
    }
  }
}

bool XmlDeserializerNode::GetChild(uint32_t hash, DeserializerNodePtr& child) {
  return FindChild(m_data, m_node, hash, folder, child);
}

bool XmlDeserializerNode::GetChildren(uint32_t hash, DeserializerNodeList& children) {
  AppendChildren(m_data, m_node, false, hash, folder, children);
  // True even when nothing matched; callers must look at the list to tell.
  return true;
}

bool XmlDeserializerNode::GetAllChildren(DeserializerNodeList& children) {
  AppendChildren(m_data, m_node, true, 0, folder, children);
  return true;
}

bool XmlDeserializerNode::ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit) {
  boost::intrusive_ptr<XmlDeserializerNode> current;
  for (auto* node = m_node->first_node(); node != nullptr; node = node->next_sibling()) {
    if (node->type() != rapidxml::node_element || NameHashUtf8(node->name(), node->name_size()) != hash) continue;
    m_data->MarkRead(node->name());
    // A count of 1 means that only current refers to the node, so it can be pointed at the next
    // element. If the visitor kept a pointer, the count is higher and a new node is made, since
    // moving the old one would change what the visitor holds. A visitor must therefore keep a
    // counted pointer, not a bare one.
    if (current && current->ReferenceCount() == 1)
      current->m_node = node;
    else
      current = new XmlDeserializerNode(m_data, node, folder);
    // A separate pointer, so a visitor that resets or reassigns it leaves current alone. It goes
    // at the end of each pass, which brings the count back to 1.
    DeserializerNodePtr handed = current;
    // The visitor's false ends the walk and becomes the result; having no matching child gives
    // true.
    if (!visit(handed)) return false;
  }
  return true;
}
