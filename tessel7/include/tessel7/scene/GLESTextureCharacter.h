// GLESTextureCharacter.h - a texture file declared in a library: its "Path" is resolved against the
// folder of the scene file that declares it, so a sprite that names the character draws that file.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/BaseCharacter.h"
#include "tessel7/scene/FilepathProperty.h"

namespace tessel7 {

class TESSEL7_API GLESTextureCharacter : public BaseCharacter {
 public:
  GLESTextureCharacter();
  ~GLESTextureCharacter() override;

  static const char16_t* GetType() { return u"GLESTextureCharacter"; }

  FilepathProperty Path;
};

}  // namespace tessel7
