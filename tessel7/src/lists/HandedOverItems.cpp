// HandedOverItems.cpp - the ledger of the items scripts hand over through item variables.
#include "tessel7/lists/HandedOverItems.h"

#include <algorithm>
#include <utility>

namespace tessel7 {

namespace {

struct HandedOver {
  IListItem** variable;
  IListItem* item;
  ostrim::LifeRef life;
};

// UI thread only, as the firings are.
std::vector<HandedOver> g_handedOver;

}  // namespace

void NoteHandedOver(IListItem** variable, IListItem* item, ostrim::LifeRef life) {
  g_handedOver.push_back({variable, item, std::move(life)});
}

std::vector<IListItem*> TakeHandedOver(IListItem** variable) {
  std::vector<IListItem*> items;
  for (const HandedOver& note : g_handedOver)
    if (note.variable == variable && note.life && *note.life &&
        std::find(items.begin(), items.end(), note.item) == items.end())
      items.push_back(note.item);
  g_handedOver.erase(std::remove_if(g_handedOver.begin(), g_handedOver.end(),
                                    [variable](const HandedOver& note) { return note.variable == variable; }),
                     g_handedOver.end());
  return items;
}

}  // namespace tessel7
