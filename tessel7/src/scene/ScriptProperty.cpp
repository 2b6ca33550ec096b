// ScriptProperty.cpp - loading a script as text or as a chunk's bytes, by the file's encoding.
#include "tessel7/scene/ScriptProperty.h"

#include <cstring>

#include "tessel7/scene/TypedProperty.h"

ScriptProperty::ScriptProperty(const ScriptProperty& other) : TextSettingProperty(other) {
  if (!other.blob.Empty() && blob.Resize(other.blob.Length()))
    std::memcpy(blob.Bytes(), other.blob.Bytes(), other.blob.Length());
}

ScriptProperty::~ScriptProperty() = default;

void ScriptProperty::Load(IDeserializerNode& node) {
  if (node.GetEncoding() == SceneEncoding::Xml) {
    if (!node.GetString(property_names::kValue, value)) return;
  } else if (!node.GetBlob(property_names::kValue, blob)) {
    return;
  }
  changed.Fire(value);
}
