// GLESTextureCharacter.cpp - the texture character's path property.
#include "tessel7/scene/GLESTextureCharacter.h"

#include "tessel7/foundation/NameHash.h"

namespace tessel7 {

GLESTextureCharacter::GLESTextureCharacter() {
  SetTypeName(u"GLESTextureCharacter");
  AddTypeTag(*this, u"GLESTextureCharacter");
  GetPropertyList().Add(u"Path", &Path);
}

GLESTextureCharacter::~GLESTextureCharacter() = default;

}  // namespace tessel7
