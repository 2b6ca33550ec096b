// LUASequentialGenerator.cpp - items of library components for the hooks of a script-driven list.
#include "tessel7/lists/LUASequentialGenerator.h"

#include "tessel7/foundation/Debug.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/scene/CharacterReference.h"
#include "tessel7/scene/ComponentClipCharacter.h"

namespace tessel7 {

// Makes items for a script-driven sequential list on demand: a library component is referenced,
// then wrapped as a list item together with the host's node, which is why a host must be set
// first.
SwigTypeInfo* LUASequentialGenerator<int>::s_pvSwigType = nullptr;

IListItem* LUASequentialGenerator<int>::CreateComponentFromLibrary(Movie* movie, const Bstrlib::BString& library,
                                                                   int id) {
  IItemHost* host = GetHost();
  // Callers must expect null: before the generator is bound to a host, the call traces and makes
  // nothing.
  if (!host) {
    Debug::Trace(u"LUASequentialGenerator::CreateComponentFromLibrary: not initialized, no item is made\n");
    return nullptr;
  }
  CharacterReference<ComponentClipCharacter> character;
  character.Initialize(movie, library, id);
  return ComponentListItem::Create(character.Get(), host->GetHostObject());
}

}  // namespace tessel7
