// LUASequentialGenerator.cpp - items of library components for the hooks of a script-driven list.
#include "tessel7/LUASequentialGenerator.h"

#include "tessel7/CharacterReference.h"
#include "tessel7/ComponentClipCharacter.h"
#include "tessel7/ComponentListItem.h"
#include "tessel7/Debug.h"
#include "tessel7/IItemHost.h"

namespace tessel7 {

SwigTypeInfo* LUASequentialGenerator<int>::s_pvSwigType = nullptr;

IListItem* LUASequentialGenerator<int>::CreateComponentFromLibrary(Movie* movie, const Bstrlib::BString& library,
                                                                   int id) {
  IItemHost* host = GetHost();
  if (!host) {
    Debug::Trace(u"LUASequentialGenerator::CreateComponentFromLibrary: not initialized, no item is made\n");
    return nullptr;
  }
  CharacterReference<ComponentClipCharacter> character;
  character.Initialize(movie, library, id);
  return ComponentListItem::Create(character.Get(), host->GetHostObject());
}

}  // namespace tessel7
