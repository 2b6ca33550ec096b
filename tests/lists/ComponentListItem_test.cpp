// ComponentListItem_test.cpp - the selected state of list items and the events that announce it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel7/lists/ComponentListItem.h"

namespace {

using tessel7::ComponentListItem;
using tessel7::IListItem;

// Records each selection event as "+" or "-" with the item and the state the handler read.
struct SelectionLog {
  std::vector<std::string> entries;
  // Runs in step with the entries: the item at an index is the one that fired the entry at the
  // same index.
  std::vector<IListItem*> items;

  void Watch(IListItem& item) {
    item.OnSelected.ConnectMember(this, &SelectionLog::Selected);
    item.OnDeselected.ConnectMember(this, &SelectionLog::Deselected);
  }
  void Selected(IListItem* item) { Note("+", item); }
  void Deselected(IListItem* item) { Note("-", item); }
  void Note(const char* sign, IListItem* item) {
    // The state is read during the event, so "+selected" proves that it changed before the
    // handlers ran; an event fired too early would read "+deselected".
    entries.push_back(std::string(sign) + (item->GetSelected() ? "selected" : "deselected"));
    items.push_back(item);
  }
};

TEST(ComponentListItem, EachChangeFiresOneEventAfterTheStateChanged) {
  struct Case {
    bool initial;
    bool value;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {false, false, {}},
      {false, true, {"+selected"}},
      {true, true, {}},
      {true, false, {"-deselected"}},
  };
  for (const Case& c : cases) {
    ComponentListItem item;
    // Set before the log watches, so the event of reaching the first state is not recorded.
    item.SetSelected(c.initial);
    SelectionLog log;
    log.Watch(item);
    item.SetSelected(c.value);
    EXPECT_EQ(log.entries, c.events) << c.initial << " -> " << c.value;
    EXPECT_EQ(item.GetSelected(), c.value);
    // The handlers receive the interface pointer, which need not have the item's own address, so
    // the item is converted before comparing.
    for (IListItem* received : log.items) EXPECT_EQ(received, static_cast<IListItem*>(&item));
  }
}

TEST(ComponentListItem, ACopyKeepsTheStateAndFiresToClonesOfTheHandlers) {
  ComponentListItem source;
  SelectionLog log;
  log.Watch(source);
  source.SetSelected(true);
  ComponentListItem copy(source);
  EXPECT_TRUE(copy.GetSelected());
  // Only the source was watched, so this handler came over with the copy.
  EXPECT_EQ(copy.OnSelected.GetConnectedCount(), 1);

  copy.SetSelected(false);
  copy.SetSelected(true);
  // The first entry is the source's; the other two come from the copy but reach the same log.
  // Copying itself fires nothing, though the copy starts out selected.
  ASSERT_EQ(log.entries, (std::vector<std::string>{"+selected", "-deselected", "+selected"}));
  EXPECT_EQ(log.items[1], static_cast<IListItem*>(&copy));
  // The copy has a state of its own: deselecting it left the source alone.
  EXPECT_TRUE(source.GetSelected());
}

TEST(ComponentListItem, AScriptReceivesTheItemNotOwnedAndAsItsOwnClass) {
  ComponentListItem item;
  const ostrim::SwigScriptObject first = item.CreateScriptObject();
  const ostrim::SwigScriptObject second = item.CreateScriptObject();
  EXPECT_EQ(first.object, static_cast<void*>(&item));
  EXPECT_EQ(second.object, first.object);
  // The script side does not own the item, which here is a local of the test and ends with it.
  EXPECT_EQ(first.owns, 0);
  EXPECT_EQ(first.type, ComponentListItem::s_pvSwigType);
  EXPECT_TRUE(item.TypeOf(u"ComponentListItem"));
  // The name of the base class is accepted as well as the item's own.
  EXPECT_TRUE(item.TypeOf(u"Component"));
}

}  // namespace
