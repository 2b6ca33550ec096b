// IDeserializerNode.h - one element of a scene file, whichever encoding it was read from.
// Every loader reads scene files only through this interface. Elements and attributes are found
// by the NameHash of their names, never by text. A getter answers true when the item was found and
// well formed, and leaves its output untouched when it answers false. Nodes are counted objects
// held through DeserializerNodePtr; they share the data of their file, so they stay valid after
// the reader that made them is gone. A node belongs to the thread that loads the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Color.h"
#include "tessel7/foundation/CountedObject.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Rect.h"
#include "tessel7/foundation/RectF.h"
#include "tessel7/foundation/Size.h"
#include "tessel7/foundation/Vector2.h"
#include "tessel7/foundation/Vector3.h"
#include "tessel7/scene/Blob.h"

class IDeserializerNode;
using DeserializerNodePtr = boost::intrusive_ptr<IDeserializerNode>;
using DeserializerNodeList = std::vector<DeserializerNodePtr>;

// The encoding a node was read from.
enum class SceneEncoding : int32_t { Xml = 1, Binary = 16 };

class TESSEL7_API IDeserializerNode : public CountedObject {
 public:
  ~IDeserializerNode() override;

  virtual SceneEncoding GetEncoding() const = 0;
  // The hash of this element's own name.
  virtual uint32_t GetNameHash() const = 0;

  // The attribute's bytes, copied into the blob's block (reallocated to fit).
  virtual bool GetBlob(uint32_t hash, Blob& blob) = 0;
  // Fixed-point components come as their raw 16.16 words (1.0 is 65536).
  virtual bool GetVector3(uint32_t hash, Vector3& value) = 0;
  virtual bool GetVector2(uint32_t hash, Vector2& value) = 0;
  virtual bool GetRectF(uint32_t hash, RectF& value) = 0;
  virtual bool GetRect(uint32_t hash, tessel7::Rect& value) = 0;
  virtual bool GetSize(uint32_t hash, Size& value) = 0;
  virtual bool GetColor(uint32_t hash, Color& value) = 0;
  virtual bool GetString(uint32_t hash, Bstrlib::BString& value) = 0;
  virtual bool GetInt(uint32_t hash, int32_t& value) = 0;
  virtual bool GetBool(uint32_t hash, bool& value) = 0;
  // A pointer to the attribute's terminated text inside the node's storage, valid while the node
  // lives; no copy is made.
  virtual bool GetAttributeText(uint32_t hash, const char16_t*& text) = 0;
  // The NameHash of the attribute's text, such as the "Name" that says which property an element
  // holds. The text is not kept: a reader whose text is not UTF-16 hashes it where it is.
  virtual bool GetAttributeHash(uint32_t hash, uint32_t& textHash);

  // The first child element with that name.
  virtual bool GetChild(uint32_t hash, DeserializerNodePtr& child) = 0;
  // Every child element with that name, appended in document order; true even when none matches.
  virtual bool GetChildren(uint32_t hash, DeserializerNodeList& children) = 0;
  // Every child element, appended in document order; true.
  virtual bool GetAllChildren(DeserializerNodeList& children) = 0;
  // Hands each child element with that name, in document order, to `visit` until it answers
  // false; false then, else true. The node handed over is valid for the call: a reader may point
  // the same node at the next child, unless the visitor kept a reference to it.
  virtual bool ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit);

  // What the engine did not read is named once a file's load is done (IDeserializer::NoteUnread),
  // except what lies in an element set aside: one whose content the engine reads later (a
  // component's content, when the component is first made) or skips knowingly and says so itself
  // (an object of a type it does not make, a property its object does not have). A reader without
  // lines (the binary one) names nothing.
  virtual void SetAside();
  // Names what this element holds that the engine did not read (its attributes, and the elements
  // under it, set aside or not), as IDeserializer::NoteUnread does for the whole file.
  virtual void NoteUnread();

  // The folder of the file the node was read from, with its trailing separator; relative paths
  // in the file are resolved against it.
  Bstrlib::BString folder;
};
