// BinaryDeserializerNode.cpp - attribute getters and child lookups over one element's payload.
#include "tessel7/scene/BinaryDeserializerNode.h"

#include <cstring>
#include <utility>

#include "BinaryRecords.h"
#include "tessel7/foundation/Debug.h"

// Answers attribute and child queries by scanning the element's payload from its start on each
// call; no index is kept. The payload lies inside the shared scene buffer, and the reference each
// node holds keeps that buffer alive after the deserializer has let go of it. Getters for
// fixed-size values go through ReadFixedSize and leave the caller's value untouched on failure,
// while strings and blobs take their length from the record. Child nodes receive the same buffer
// and folder.
BinaryDeserializerNode::BinaryDeserializerNode(uint32_t nameHash, const uint8_t* payload, int32_t size,
                                               boost::intrusive_ptr<BinarySceneBuffer> buffer,
                                               const Bstrlib::BString& folder)
    : m_nameHash(nameHash), m_payload(payload), m_size(size), m_buffer(std::move(buffer)) {
  this->folder = folder;
}

BinaryDeserializerNode::~BinaryDeserializerNode() = default;

// Points `data` into the payload without copying. If a name occurs twice, the first record wins.
// The address may be odd, so callers copy words out with memcpy instead of casting.
bool BinaryDeserializerNode::FindAttribute(uint32_t hash, const uint8_t*& data, int32_t& size) {
  scene_records::Record record;
  if (!scene_records::Find(m_payload, m_size, scene_records::kAttribute, hash, record))
    return false;
  data = record.payload;
  size = record.size;
  return true;
}

bool BinaryDeserializerNode::ReadFixedSize(uint32_t hash, void* out, int32_t count) {
  const uint8_t* data;
  int32_t size;
  // The size must match exactly: asking for the 12 bytes of a Vector3 fails on an 8-byte
  // attribute, and nothing is written.
  if (!FindAttribute(hash, data, size) || size != count) return false;
  std::memcpy(out, data, static_cast<size_t>(count));
  return true;
}

bool BinaryDeserializerNode::GetBlob(uint32_t hash, Blob& blob) {
  const uint8_t* data;
  int32_t size;
  // An empty attribute counts as missing here, and the blob keeps its earlier contents.
  if (!FindAttribute(hash, data, size) || size == 0) return false;
  if (!blob.Resize(static_cast<uint32_t>(size))) {
    Debug::AssertFailure(u"false", u"include\\Binary", __LINE__);
    return false;
  }
  std::memcpy(blob.Bytes(), data, static_cast<size_t>(size));
  return true;
}

bool BinaryDeserializerNode::GetVector3(uint32_t hash, Vector3& value) {
  int32_t words[3];
  if (!ReadFixedSize(hash, words, sizeof words)) return false;
  value = Vector3(words[0], words[1], words[2]);
  return true;
}

bool BinaryDeserializerNode::GetVector2(uint32_t hash, Vector2& value) {
  int32_t words[2];
  if (!ReadFixedSize(hash, words, sizeof words)) return false;
  // The stored words are raw fixed-point values, hence FromRaw; GetRect takes its words as plain
  // integers.
  value = Vector2{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1])};
  return true;
}

bool BinaryDeserializerNode::GetRectF(uint32_t hash, RectF& value) {
  int32_t words[4];
  if (!ReadFixedSize(hash, words, sizeof words)) return false;
  value = RectF{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1]), ostrim::fixed::FromRaw(words[2]),
                ostrim::fixed::FromRaw(words[3])};
  return true;
}

bool BinaryDeserializerNode::GetRect(uint32_t hash, tessel7::Rect& value) {
  int32_t words[4];
  if (!ReadFixedSize(hash, words, sizeof words)) return false;
  value = tessel7::Rect{words[0], words[1], words[2], words[3]};
  return true;
}

bool BinaryDeserializerNode::GetSize(uint32_t hash, Size& value) {
  int32_t words[2];
  if (!ReadFixedSize(hash, words, sizeof words)) return false;
  value = Size{ostrim::fixed::FromRaw(words[0]), ostrim::fixed::FromRaw(words[1])};
  return true;
}

bool BinaryDeserializerNode::GetColor(uint32_t hash, Color& value) {
  uint8_t bytes[4];
  if (!ReadFixedSize(hash, bytes, sizeof bytes)) return false;
  value = Color{bytes[0], bytes[1], bytes[2], bytes[3]};
  return true;
}

bool BinaryDeserializerNode::GetString(uint32_t hash, Bstrlib::BString& value) {
  const uint8_t* data;
  int32_t size;
  if (!FindAttribute(hash, data, size)) return false;
  std::u16string text;
  // An odd last byte is ignored: a size of 7 gives units at offsets 0, 2 and 4. Text also ends at
  // the first zero unit, and an empty payload gives an empty string and success.
  for (int32_t i = 0; i + 1 < size; i += 2) {
    char16_t unit;
    std::memcpy(&unit, data + i, 2);
    if (unit == 0) break;
    text.push_back(unit);
  }
  value = Bstrlib::BString(text.data(), static_cast<int>(text.size()));
  return true;
}

bool BinaryDeserializerNode::GetInt(uint32_t hash, int32_t& value) { return ReadFixedSize(hash, &value, 4); }

bool BinaryDeserializerNode::GetBool(uint32_t hash, bool& value) {
  int32_t word;
  if (!ReadFixedSize(hash, &word, 4)) return false;
  // Only 1 is true; a word of 2 or -1 reads as false, yet the call still succeeds.
  value = word == 1;
  return true;
}

bool BinaryDeserializerNode::GetAttributeText(uint32_t hash, const char16_t*& text) {
  const uint8_t* data;
  int32_t size;
  if (!FindAttribute(hash, data, size)) return false;
  const int32_t units = size / 2;
  // An earlier record with an odd payload size shifts those after it, so alignment has to be
  // checked for each attribute.
  const bool aligned = reinterpret_cast<uintptr_t>(data) % alignof(char16_t) == 0;
  if (aligned) {
    const auto* begin = reinterpret_cast<const char16_t*>(data);
    for (int32_t i = 0; i < units; ++i) {
      if (begin[i] == 0) {
        // This pointer leads straight into the scene buffer, so it is valid only while something
        // holds a reference to that buffer.
        text = begin;
        return true;
      }
    }
  }
  // Not terminated inside the payload, or not where a UTF-16 unit may lie: a terminated copy.
  if (!m_textCopies) m_textCopies = std::make_unique<std::map<const uint8_t*, std::u16string>>();
  // Keyed by payload address, so asking again returns the same copy, and a node that ForEachChild
  // moves to another child can't mix up their texts. Map entries don't move, so pointers given out
  // earlier survive later insertions; they last as long as this node.
  auto [copy, made] = m_textCopies->try_emplace(data);
  if (made) {
    for (int32_t i = 0; i < units; ++i) {
      char16_t unit;
      std::memcpy(&unit, data + 2 * i, 2);
      if (unit == 0) break;
      copy->second.push_back(unit);
    }
  }
  text = copy->second.c_str();
  return true;
}

bool BinaryDeserializerNode::GetChild(uint32_t hash, DeserializerNodePtr& child) {
  return scene_records::GetChild(m_payload, m_size, hash, m_buffer, folder, child);
}

bool BinaryDeserializerNode::GetChildren(uint32_t hash, DeserializerNodeList& children) {
  scene_records::AppendChildren(m_payload, m_size, false, hash, m_buffer, folder,
                                children);
  return true;
}

bool BinaryDeserializerNode::GetAllChildren(DeserializerNodeList& children) {
  scene_records::AppendChildren(m_payload, m_size, true, 0, m_buffer, folder, children);
  return true;
}

bool BinaryDeserializerNode::ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit) {
  // One node goes to the visitor again and again while it holds the only reference: no count is
  // taken or dropped per child. A visitor that keeps the node, or puts another in its place, gets
  // a new one next time.
  DeserializerNodePtr handed;
  BinaryDeserializerNode* current = nullptr;
  bool whole = true;
  scene_records::ForEach(m_payload, m_size, [&](const scene_records::Record& record) {
    if (record.type != scene_records::kElement || record.hash != hash) return true;
    // The address is compared first: if the visitor put another node in `handed`, `current` may
    // already be freed and must not be dereferenced. A count above 1 means the visitor kept the
    // node, whose payload must then not change under it.
    if (current != nullptr && handed.get() == current && current->ReferenceCount() == 1) {
      // The name hash needs no update, since each record that gets here has the same one.
      current->m_payload = record.payload;
      current->m_size = record.size;
    } else {
      current = new BinaryDeserializerNode(record.hash, record.payload, record.size, m_buffer, folder);
      handed = current;
    }
    whole = visit(handed);
    // A false from the visitor ends the walk and becomes the result; with no matching child the
    // result is true.
    return whole;
  });
  return whole;
}
