// IDeserializerNode.cpp - the scene-file node interface.
#include "tessel7/scene/IDeserializerNode.h"

#include "tessel7/foundation/NameHash.h"

// Builds attribute hashing and child visiting on the node's own lookup calls; setting aside and
// noting unread content do nothing here.
IDeserializerNode::~IDeserializerNode() = default;

bool IDeserializerNode::GetAttributeHash(uint32_t hash, uint32_t& textHash) {
  const char16_t* text = nullptr;
  if (!GetAttributeText(hash, text)) return false;
  textHash = NameHash(text);
  return true;
}

bool IDeserializerNode::ForEachChild(uint32_t hash, const std::function<bool(DeserializerNodePtr&)>& visit) {
  DeserializerNodeList children;
  GetChildren(hash, children);
  // False means that a visitor stopped the walk; with no matching children the result is true.
  for (DeserializerNodePtr& child : children)
    if (!visit(child)) return false;
  return true;
}

void IDeserializerNode::SetAside() {}

void IDeserializerNode::NoteUnread() {}
