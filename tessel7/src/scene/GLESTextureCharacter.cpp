// GLESTextureCharacter.cpp - the texture character's path property.
#include "tessel7/GLESTextureCharacter.h"

#include "tessel7/NameHash.h"

namespace tessel7 {

GLESTextureCharacter::GLESTextureCharacter() {
  SetTypeName(u"GLESTextureCharacter");
  AddTypeTag(*this, u"GLESTextureCharacter");
  GetPropertyList().Add(u"Path", &Path);
}

GLESTextureCharacter::~GLESTextureCharacter() = default;

}  // namespace tessel7
