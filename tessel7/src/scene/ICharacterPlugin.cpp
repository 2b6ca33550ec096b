// ICharacterPlugin.cpp - finding a character plug-in by file extension.
#include "tessel7/scene/ICharacterPlugin.h"

#include <string_view>

#include "platform/text.h"

namespace tessel7 {

// Matches a file extension against the plug-in's list and, on a match, leaves it to Make to build
// the character.
ICharacterPlugin::~ICharacterPlugin() = default;

bool ICharacterPlugin::CreateForExtension(const Bstrlib::BString& extension, boost::intrusive_ptr<BaseCharacter>& out) {
  // Both sides are lowered so that case does not matter.
  const std::u16string list = platform::ToLower(std::u16string_view(m_Extensions.CStr(), m_Extensions.length()));
  const std::u16string wanted = platform::ToLower(std::u16string_view(extension.CStr(), extension.length()));
  if (list.find(wanted) == std::u16string::npos) return false;
  return Make(out);
}

}  // namespace tessel7
