// BinaryDeserializerNode.h - one element of a binary scene file.
// A view of the element's payload inside the file's shared buffer. Every lookup scans the
// payload's records from the start; nothing is indexed. An attribute's payload is read as the
// getter asks: a number, vector, rectangle, size or colour must be exactly as long as its value
// (otherwise the getter fails), text ends at its first 0 unit or at the payload's end, and a lone
// trailing byte of text is ignored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BinarySceneBuffer.h"
#include "tessel7/scene/IDeserializerNode.h"

class TESSEL7_API BinaryDeserializerNode : public IDeserializerNode {
 public:
  // A node over `size` bytes at `payload`, which lie inside `buffer`.
  BinaryDeserializerNode(uint32_t nameHash, const uint8_t* payload, int32_t size,
                         boost::intrusive_ptr<BinarySceneBuffer> buffer, const Bstrlib::BString& folder);
  ~BinaryDeserializerNode() override;

  SceneEncoding GetEncoding() const override { return SceneEncoding::Binary; }
  uint32_t GetNameHash() const override { return m_nameHash; }

  bool GetBlob(uint32_t hash, Blob& blob) override;
  bool GetVector3(uint32_t hash, Vector3& value) override;
  bool GetVector2(uint32_t hash, Vector2& value) override;
  bool GetRectF(uint32_t hash, RectF& value) override;
  bool GetRect(uint32_t hash, tessel7::Rect& value) override;
  bool GetSize(uint32_t hash, Size& value) override;
  bool GetColor(uint32_t hash, Color& value) override;
  bool GetString(uint32_t hash, Bstrlib::BString& value) override;
  bool GetInt(uint32_t hash, int32_t& value) override;
  bool GetBool(uint32_t hash, bool& value) override;
  // Points into the file's buffer when the text lies there aligned and terminated; otherwise
  // into a terminated copy the node keeps.
  bool GetAttributeText(uint32_t hash, const char16_t*& text) override;

  bool GetChild(uint32_t hash, DeserializerNodePtr& child) override;
  bool GetChildren(uint32_t hash, DeserializerNodeList& children) override;
  bool GetAllChildren(DeserializerNodeList& children) override;
  // Points one node at each matching child in turn, unless the visitor kept a reference to it.
  bool ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit) override;

 private:
  // The payload of the first attribute with that hash.
  bool FindAttribute(uint32_t hash, const uint8_t*& data, int32_t& size);
  // Copies exactly `count` bytes of the attribute's payload into `out`.
  bool ReadFixedSize(uint32_t hash, void* out, int32_t count);

  uint32_t m_nameHash;
  const uint8_t* m_payload;  // inside m_buffer's bytes
  int32_t m_size;
  boost::intrusive_ptr<BinarySceneBuffer> m_buffer;
  // Terminated copies of texts that can't be handed out where they lie, by payload; made on the
  // first such text, which few files have.
  std::unique_ptr<std::map<const uint8_t*, std::u16string>> m_textCopies;
};
