// CharacterPlugin.h - the character plug-in of one class: it makes a T, by its default constructor,
// for the type name T::GetType() (compared exactly) or for one of its file extensions.
#pragma once

#include <new>

#include "tessel7/foundation/Debug.h"
#include "tessel7/scene/BaseCharacter.h"
#include "tessel7/scene/ICharacterPlugin.h"

namespace tessel7 {

template <class T>
class CharacterPlugin : public ICharacterPlugin {
 public:
  explicit CharacterPlugin(const char16_t* extensions) : ICharacterPlugin(extensions) {}

  bool Create(const Bstrlib::BString& type, boost::intrusive_ptr<BaseCharacter>& out) override {
    if (type != T::GetType()) return false;
    return Make(out);
  }

 protected:
  bool Make(boost::intrusive_ptr<BaseCharacter>& out) override {
    T* character = new (std::nothrow) T();
    if (character == nullptr) {
      Debug::AssertFailure(u"false", u"include\\CharacterPlugin", __LINE__);
      return false;
    }
    out = character;
    return true;
  }
};

}  // namespace tessel7
