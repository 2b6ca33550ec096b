// HandedOverItems.h - items a script hands over through an item variable, noted until the firing
// code takes them.
// An item variable is handed to the handlers of a list's query hooks (out_param<IListItem*>); a
// script that writes into it an item its script object owned gives the item up. The firing code
// takes what was given once the firing is over.
#pragma once

#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/Lifetime.h"

namespace tessel7 {

class IListItem;

// Items a script hands over through an item variable, its script object having owned them, are
// noted with their lives until the firing code takes them once the firing is over: what was handed
// over and then replaced (written twice, or by a later handler) is then the firing code's to let go,
// as is what it was handed and does not use.
TESSEL7_API void NoteHandedOver(IListItem** variable, IListItem* item, ostrim::LifeRef life);
// The items noted for `variable` that still live, each once; the notes go.
TESSEL7_API std::vector<IListItem*> TakeHandedOver(IListItem** variable);

}  // namespace tessel7
