// ScriptProperty.h - the script of a scene object ("Script").
// XML scene files hold it as text, binary ones as the bytes of a chunk, kept in `blob` (the runtime
// loads text only: a precompiled chunk fails to compile when the script runs). Loading fires the change event with the text (empty for a binary file); the owner runs
// the blob when it has bytes, else the text.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/Blob.h"
#include "tessel7/scene/TextSettingProperty.h"

class TESSEL7_API ScriptProperty : public TextSettingProperty {
 public:
  ScriptProperty() = default;
  // Copies the text and the chunk's bytes.
  ScriptProperty(const ScriptProperty& other);
  ~ScriptProperty() override;

  void Load(IDeserializerNode& node) override;

  Blob blob;
};
