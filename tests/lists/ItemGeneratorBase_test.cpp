// ItemGeneratorBase_test.cpp - realizing, virtualizing, the deferred cleanup, selection and the
// following of the collection, against a stand-in list (the item host) whose dispatcher the tests
// pump by hand, on a virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/lists/IRealizedItemCallback.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using listtest::ScriptedCollection;
using listtest::StandInHost;
using listtest::StandInPlatform;
using listtest::TestGenerator;

// Names items in order of creation ("a", "b", ...) and records what the generator announces.
struct EventLog {
  // Make calls this after Initialize, so nothing announced while the generator is being bound is
  // noted. The slots and onFree keep a pointer to this log, which must therefore outlive the
  // generator.
  void Watch(TestGenerator& g) {
    g.ItemCreated.ConnectMember(this, &EventLog::Created);
    g.ItemDestroyed.ConnectMember(this, &EventLog::Destroyed);
    g.HeadItemCreated.ConnectMember(this, &EventLog::HeadCreated);
    g.HeadItemDestroyed.ConnectMember(this, &EventLog::HeadDestroyed);
    g.TailItemCreated.ConnectMember(this, &EventLog::TailCreated);
    g.TailItemDestroyed.ConnectMember(this, &EventLog::TailDestroyed);
    g.ItemDumpData.ConnectMember(this, &EventLog::Dump);
    g.SelectedIndexChanged.ConnectMember(this, &EventLog::Selection);
    g.ItemsAdded.ConnectMember(this, &EventLog::Added);
    g.ItemsRemoved.ConnectMember(this, &EventLog::Removed);
    g.ItemsReplaced.ConnectMember(this, &EventLog::Replaced);
    g.ItemsMoved.ConnectMember(this, &EventLog::Moved);
    g.CollectionReset.ConnectMember(this, &EventLog::Reset);
    g.onFree = [this](IListItem* item) { Forget(item); };
  }
  // The letter is given at the first mention, so the order in which events and State name the
  // items decides the letters. made only grows: a letter dropped by Forget is not given again, and
  // 26 names are the most that stay letters.
  std::string Name(IListItem* item) {
    if (!item) return "null";
    auto found = names.find(item);
    if (found == names.end()) found = names.emplace(item, std::string(1, static_cast<char>('a' + made++))).first;
    return found->second;
  }
  void Created(const int* entry, IListItem* item) { Note("created " + Name(item) + " " + std::to_string(*entry)); }
  void Destroyed(IListItem* item) { Note("destroyed " + Name(item)); }
  void HeadCreated(IListItem* item) { Note("head " + Name(item)); }
  void HeadDestroyed(IListItem* item) { Note("head destroyed " + Name(item)); }
  void TailCreated(IListItem* item) { Note("tail " + Name(item)); }
  void TailDestroyed(IListItem* item) { Note("tail destroyed " + Name(item)); }
  void Dump(const int* entry, IListItem* item) { Note("dump " + Name(item) + " " + std::to_string(*entry)); }
  void Selection(int from, int to) { Note("selected " + std::to_string(from) + "->" + std::to_string(to)); }
  void Added(int i, int n) { Note("added " + std::to_string(i) + "," + std::to_string(n)); }
  void Removed(int i, int n) { Note("removed " + std::to_string(i) + "," + std::to_string(n)); }
  void Replaced(int i, int n) { Note("replaced " + std::to_string(i) + "," + std::to_string(n)); }
  void Moved(int a, int b, int c) {
    Note("moved " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
  }
  void Reset() { Note("reset"); }
  void Note(const std::string& text) { entries.push_back(text); }
  // What was noted since the last call, joined by "; ".
  std::string Take() {
    std::string out;
    for (const std::string& e : entries) out += (out.empty() ? "" : "; ") + e;
    entries.clear();
    return out;
  }

  // A freed item's address may come back for a new item.
  void Forget(IListItem* item) { names.erase(item); }

  std::map<IListItem*, std::string> names;
  int made = 0;
  std::vector<std::string> entries;
};

class ItemGenerator : public ::testing::Test {
 protected:
  // A generator over `entries` entries (0, 10, 20, ...), initialized with the host.
  TestGenerator& Make(int entries, bool head = false, bool tail = false) {
    // Sets the count directly, without firing ItemsAdded. The assignment that follows destroys the
    // generator before it only after the new one has been built.
    collection->count = entries;
    generator = std::make_unique<TestGenerator>(collection.get());
    generator->head = head;
    generator->tail = tail;
    generator->Initialize(&host, &platform, &library);
    log.Watch(*generator);
    return *generator;
  }
  // "index:item" for every realized index, then the pending indexes and the selection.
  std::string State() {
    std::string out;
    // Looks four indexes past the end, so that a record left behind when the collection shrank
    // would show up.
    for (unsigned i = 0; i < static_cast<unsigned>(generator->GetCount()) + 4; ++i)
      if (IListItem* item = generator->GetItem(i)) out += std::to_string(i) + ":" + log.Name(item) + " ";
    out += "pending {";
    for (unsigned i : generator->GetPendingCleanup()) out += " " + std::to_string(i);
    out += " } selected " + std::to_string(generator->GetSelectedIndex());
    return out;
  }
  // The destructor traces a generator that still has realized items, so they are given back here.
  // A test that destroyed its generator itself leaves the pointer null.
  void TearDown() override {
    if (generator) generator->Reset();
  }

  t7test::ScopedVirtualClock clock{5000};
  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<ScriptedCollection> collection{new ScriptedCollection};
  EventLog log;
  // Declared last and so destroyed first, while the log, the collection, the library, the platform
  // and the host it points to still exist.
  std::unique_ptr<TestGenerator> generator;
};

TEST_F(ItemGenerator, TheViewsInstallersLeaveItPassingTheCollectionThrough) {
  TestGenerator& g = Make(3);
  g.InstallViewFilter(+[](const int&) { return false; });
  g.InstallViewOrder(+[](const int& a, const int& b) { return a > b; });
  EXPECT_EQ(g.GetCount(), 3);
  EXPECT_EQ(g.GetData(0), 0);
  EXPECT_EQ(g.GetData(2), 20);
}

// With both frame items there are 3 + 2 = 5 indexes: 0 is the head, 1 to 3 are the entries and 4
// is the tail, so index 1 stands for entry 0.
TEST_F(ItemGenerator, HeadAndTailItemsFrameTheEntries) {
  TestGenerator& g = Make(3, true, true);
  EXPECT_EQ(g.GetCount(), 5);
  g.RealizeItem(0);
  g.RealizeItem(4);
  bool created = false;
  IListItem* first = g.RealizeItem(1, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(log.Take(), "head a; tail b; created c 0");
  EXPECT_EQ(static_cast<Asset*>(first)->GetParent(), static_cast<Asset*>(&host.node));

  // A dump needs an index that is realized and holds an entry: 1 does, 0 and 4 are the frame
  // items, and 2 has not been realized.
  EXPECT_TRUE(g.RequestItemDataDump(1));
  EXPECT_FALSE(g.RequestItemDataDump(0));
  EXPECT_FALSE(g.RequestItemDataDump(4));
  EXPECT_FALSE(g.RequestItemDataDump(2));
  EXPECT_EQ(log.Take(), "dump c 0");

  // Nothing lies behind the head and tail indexes, nor past the end.
  EXPECT_EQ(g.GetData(0), 0);
  EXPECT_TRUE(trace.Contains("Index > 0 in include\\ListGenerator at line 1151"));
  collection->entry = -1;
  EXPECT_EQ(g.GetData(4), 0);
  EXPECT_EQ(collection->entry, -1) << "the collection was read for the tail index";
  // created is still true from index 1, so the false below shows that a refused call writes it
  // too.
  EXPECT_EQ(g.RealizeItem(5, &created), nullptr);
  EXPECT_FALSE(created);
  EXPECT_TRUE(trace.Contains("Index >= 0 && Index < GetCount() in include\\ListGenerator at line 1024"));
  EXPECT_EQ(log.Take(), "");
  // Index 3 less the head is entry 2, whose value is 2 * 10.
  EXPECT_EQ(g.GetData(3), 20);
}

TEST_F(ItemGenerator, AnItemRealizedAgainBeforeTheCleanupComesBackWithoutEvents) {
  TestGenerator& g = Make(4);
  IListItem* item = g.RealizeItem(2);
  log.Take();
  g.VirtualizeItem(2);
  EXPECT_TRUE(g.IsCleanupPending());
  EXPECT_EQ(g.GetItem(2), item) << "a pending item stays realized";
  bool created = true;
  EXPECT_EQ(g.RealizeItem(2, &created), item);
  EXPECT_FALSE(created);
  EXPECT_EQ(log.Take(), "");
  // This is past the 1000 ms of idleness a pass waits for, so the queued pass would destroy the
  // item if index 2 were still pending.
  clock.Advance(2000);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(State(), "2:a pending { } selected -1");
  EXPECT_FALSE(g.IsCleanupPending());
}

TEST_F(ItemGenerator, CleanupWaitsForIdlenessOrTooManyAndDestroysLowestFirst) {
  TestGenerator& g = Make(20);
  g.RealizeItemRange(0, 12);
  log.Take();
  // Each destruction takes 6 ms, so a pass stops after four unless too many wait.
  g.ItemDestroyed.ConnectMember(&clock, +[](t7test::ScopedVirtualClock* c, IListItem*) { c->Advance(6); });
  // By the tenth pass index 0 has waited 1000 ms, yet nothing is destroyed: idleness counts from
  // the last request, which is 100 ms old. Ten waiting items are not yet too many.
  for (unsigned i = 0; i < 10; ++i) {
    g.VirtualizeItem(i);
    clock.Advance(100);
    host.dispatcher.RunSingleOperation();
    EXPECT_TRUE(g.IsCleanupPending()) << "one pass at a time, posted again while items wait";
  }
  EXPECT_EQ(g.GetPendingCleanup().size(), 10u);
  EXPECT_EQ(log.Take(), "");

  g.VirtualizeItem(11);
  host.dispatcher.RunSingleOperation();
  // Eleven wait: the next pass destroys, lowest first, for its 20 ms.
  EXPECT_EQ(log.Take(), "destroyed a; destroyed b; destroyed c; destroyed d");
  EXPECT_EQ(g.GetPendingCleanup(), (std::set<unsigned>{4, 5, 6, 7, 8, 9, 11}));

  // The clock now stands 924 ms after the last VirtualizeItem, 4 * 6 for the destructions and 900
  // here; the next step makes it 1024.
  clock.Advance(900);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(log.Take(), "") << "not idle for 1000 ms yet";
  clock.Advance(100);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(log.Take(), "destroyed e; destroyed f; destroyed g; destroyed h");
  // No further wait is needed, as the generator is still idle. The last three take 18 ms and fit
  // into one pass; k was not virtualized and stays.
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(log.Take(), "destroyed i; destroyed j; destroyed l");
  EXPECT_FALSE(g.IsCleanupPending());
  EXPECT_TRUE(host.dispatcher.Empty());
  EXPECT_EQ(State(), "10:k pending { } selected -1");
}

TEST_F(ItemGenerator, ForcedCleanupDestroysAtOnceAndWithdrawsThePass) {
  TestGenerator& g = Make(5);
  g.RealizeItemRange(0, 4);
  g.VirtualizeItem(3);
  g.VirtualizeItem(1);
  log.Take();
  ASSERT_TRUE(g.IsCleanupPending());
  // Empties the pending set within the call, by index and not by order of request: 3 was asked for
  // first, but b at index 1 goes first.
  g.SetForceImmediateCleanup(true);
  EXPECT_EQ(log.Take(), "destroyed b; destroyed d");
  EXPECT_FALSE(g.IsCleanupPending());
  host.dispatcher.RunSingleOperation();
  EXPECT_TRUE(host.dispatcher.Empty());
  g.VirtualizeItem(0);
  EXPECT_EQ(log.Take(), "destroyed a");
  EXPECT_EQ(State(), "2:c pending { } selected -1");
}

// The delays are counted. One enable leaves one of the two in force, so waiting items post no pass
// until they exceed the maximum of 2, which the third does.
TEST_F(ItemGenerator, DelayHintsNestAndHoldThePassUntilTooManyWait) {
  TestGenerator& g = Make(20);
  g.SetMaximumItemsPendingCleanup(2);
  g.RealizeItemRange(0, 5);
  g.HintDelayVirtualization();
  g.HintDelayVirtualization();
  g.VirtualizeItem(0);
  g.VirtualizeItem(1);
  EXPECT_FALSE(g.IsCleanupPending());
  g.HintEnableVirtualization();
  EXPECT_FALSE(g.IsCleanupPending());
  g.VirtualizeItem(2);
  EXPECT_TRUE(g.IsCleanupPending()) << "three wait, more than the maximum";
  // Switching on and off again destroys what waits and withdraws the pass, so the next steps start
  // with nothing pending; the one delay in force remains.
  g.SetForceImmediateCleanup(true);
  g.SetForceImmediateCleanup(false);

  g.VirtualizeItem(3);
  EXPECT_FALSE(g.IsCleanupPending());
  // The last delay goes, and the item already waiting gets its pass now, without another
  // VirtualizeItem.
  g.HintEnableVirtualization();
  EXPECT_TRUE(g.IsCleanupPending());
  g.HintEnableVirtualization();  // below zero counts as zero
  g.HintDelayVirtualization();
  g.SetForceImmediateCleanup(true);
  g.SetForceImmediateCleanup(false);
  // Had the extra enable taken the count to -1, the delay after it would only have brought it back
  // to 0, and this call would post a pass.
  g.VirtualizeItem(4);
  EXPECT_FALSE(g.IsCleanupPending());
}

TEST_F(ItemGenerator, ChangesOfTheCollectionMoveRecordsPendingIndexesAndSelection) {
  // The indexes fired in change are the collection's; the others are the generator's, which are
  // one higher when head is set.
  struct Case {
    const char* name;
    bool head;
    std::vector<unsigned> realized;
    unsigned pending;
    int selected;
    void (*change)(ScriptedCollection&);
    std::string before;
    std::string events;
    std::string after;
  };
  // Insertions and removals shift the records, pending indexes and selection above them. With a
  // head item, ItemsAdded(0, 2) works at index 1: the head stays at 0, pending 2 becomes 4 and
  // selection 3 becomes 5. A removal drops the pending marks in its range, and a selection inside
  // it falls to the range's first index, 3 to 2, or to -1 when no entry is left there. A
  // replacement destroys its items and moves nothing.
  const Case cases[] = {
      {"added with a head item", true, {0, 1, 2, 3}, 2, 3,
       [](ScriptedCollection& c) { c.count += 2, c.ItemsAdded.Fire(0, 2); },
       "0:a 1:b 2:c 3:d pending { 2 } selected 3", "added 1,2; selected 3->5",
       "0:a 3:b 4:c 5:d pending { 4 } selected 5"},
      {"added without a head item", false, {0, 1, 2}, 0, 0,
       [](ScriptedCollection& c) { c.count += 1, c.ItemsAdded.Fire(1, 1); },
       "0:a 1:b 2:c pending { 0 } selected 0", "added 1,1", "0:a 2:b 3:c pending { 0 } selected 0"},
      {"removed the selected", false, {1, 2, 3}, 3, 2,
       [](ScriptedCollection& c) { c.count -= 1, c.ItemsRemoved.Fire(2, 1); },
       "1:a 2:b 3:c pending { 3 } selected 2", "destroyed b; removed 2,1",
       "1:a 2:c pending { 2 } selected 2"},
      {"removed a range holding the selection", false, {1, 2, 3, 4}, 1, 3,
       [](ScriptedCollection& c) { c.count -= 2, c.ItemsRemoved.Fire(2, 2); },
       "1:a 2:b 3:c 4:d pending { 1 } selected 3", "destroyed b; destroyed c; removed 2,2; selected 3->2",
       "1:a 2:d pending { 1 } selected 2"},
      {"removed below the selection with a head item", true, {0, 1, 2, 4}, 1, 4,
       [](ScriptedCollection& c) { c.count -= 2, c.ItemsRemoved.Fire(0, 2); },
       "0:a 1:b 2:c 4:d pending { 1 } selected 4", "destroyed b; destroyed c; removed 1,2; selected 4->2",
       "0:a 2:d pending { } selected 2"},
      {"removed the last, selected", false, {4}, 0, 4,
       [](ScriptedCollection& c) { c.count -= 1, c.ItemsRemoved.Fire(4, 1); }, "4:a pending { 0 } selected 4",
       "destroyed a; removed 4,1; selected 4->-1", "pending { 0 } selected -1"},
      {"replaced with a head item", true, {0, 1, 2, 3, 4}, 3, 2,
       [](ScriptedCollection& c) { c.ItemsReplaced.Fire(1, 2); },
       "0:a 1:b 2:c 3:d 4:e pending { 3 } selected 2", "destroyed c; destroyed d; replaced 2,2",
       "0:a 1:b 4:e pending { } selected 2"},
  };
  for (const Case& c : cases) {
    log = EventLog();
    TestGenerator& g = Make(5, c.head);
    for (unsigned i : c.realized) g.RealizeItem(i);
    g.VirtualizeItem(c.pending);
    g.SelectIndex(c.selected);
    log.Take();
    EXPECT_EQ(State(), c.before) << c.name;
    // Each row that changes count does so before it fires, so the generator sees the collection as
    // it is after the change.
    c.change(*collection);
    EXPECT_EQ(log.Take(), c.events) << c.name;
    EXPECT_EQ(State(), c.after) << c.name;
    // Rows that end without an item at the selection skip the check: a replaced index is not
    // realized again, and the cast turns -1 into an index that has no record.
    IListItem* selected = c.selected >= 0 ? g.GetItem(static_cast<unsigned>(g.GetSelectedIndex())) : nullptr;
    if (selected) {
      EXPECT_TRUE(selected->GetSelected()) << c.name << ": the item at the selection reads it";
    }
    // Gives the items back before the next row replaces the generator; what this notes goes away
    // with the old log.
    g.Reset();
  }
}

TEST_F(ItemGenerator, MovesAreOnlyRepeatedAndAResetOfTheCollectionResetsTheGenerator) {
  TestGenerator& g = Make(3, true);
  g.RealizeItemRange(0, 3);
  log.Take();
  // Both positions shift by the head, 0 and 2 to 1 and 3, while the count 1 stays as it is. The
  // records are not moved.
  collection->ItemsMoved.Fire(0, 2, 1);
  EXPECT_EQ(log.Take(), "moved 1,3,1");
  EXPECT_TRUE(trace.Contains("false in include\\ListGenerator at line 1935"));
  EXPECT_EQ(State(), "0:a 1:b 2:c pending { } selected -1");

  // The items go first, then the reset is announced, then all three entries are announced anew
  // from index 1, behind the head.
  collection->CollectionReset.Fire();
  EXPECT_EQ(log.Take(), "head destroyed a; destroyed b; destroyed c; reset; added 1,3");

  boost::intrusive_ptr<VectorNotify<int>> other(new VectorNotify<int>);
  other->push_back(7);
  g.RealizeItem(1);
  g.SetCollection(other.get());
  EXPECT_EQ(log.Take(), "created d 0; destroyed d; reset; added 1,1");
  EXPECT_EQ(g.GetCollection().get(), other.get());
  EXPECT_EQ(other->RefCount(), 2);  // ours and the generator's
  EXPECT_EQ(collection->RefCount(), 1);
  g.SetCollection(other.get());
  EXPECT_EQ(log.Take(), "");
}

TEST_F(ItemGenerator, SelectionIgnoresWhatItCannotSelect) {
  TestGenerator& g = Make(3);
  IListItem* item = g.RealizeItem(1);
  g.SelectIndex(1);
  EXPECT_TRUE(item->GetSelected());
  log.Take();
  // 1 is selected already, -2 lies below the -1 that means no selection, and 3 equals the count.
  for (int index : {1, -2, 3}) g.SelectIndex(index);
  EXPECT_EQ(log.Take(), "");
  // Index 2 has no item yet: the selection still moves and is announced, and the old item loses
  // its mark at once.
  g.SelectIndex(2);
  EXPECT_FALSE(item->GetSelected());
  EXPECT_EQ(log.Take(), "selected 1->2");
  // Realizing the selected index shows its item selected, without an event.
  IListItem* second = g.RealizeItem(2);
  EXPECT_TRUE(second->GetSelected());
  EXPECT_EQ(log.Take(), "created b 20");
}

TEST_F(ItemGenerator, ObjectsSelectTheItemThatHoldsThemAndNodesThatAreNoItemsSelectNothing) {
  TestGenerator& g = Make(3);
  IListItem* item = g.RealizeItem(1);
  Node inner;
  static_cast<Node*>(item)->Attach(&inner);
  Node selectionNode;
  Node insideSelection;
  selectionNode.Attach(&insideSelection);
  // selectionNode sits under the host like an item but has no record in the generator, so the way
  // up from insideSelection ends at a node that is no item.
  host.HostItem(&selectionNode);

  EXPECT_TRUE(g.SelectObject(&inner));
  EXPECT_EQ(g.GetSelectedIndex(), 1);
  EXPECT_EQ(g.GetChildNodeFromObject(&inner), item);
  EXPECT_EQ(g.GetIndexForItem(&inner), 1);

  // The call answers true though the selection stays where it was, so its result does not tell
  // whether anything was selected.
  EXPECT_TRUE(g.SelectObject(&insideSelection));
  EXPECT_EQ(g.GetSelectedIndex(), 1);
  EXPECT_EQ(g.GetChildNodeFromObject(&insideSelection), nullptr);
  EXPECT_THROW(g.GetIndexForItem(&insideSelection), std::out_of_range);
  EXPECT_THROW(g.GetDataForItem(&insideSelection), std::out_of_range);
  Node outside;
  EXPECT_TRUE(g.SelectObject(&outside));
  EXPECT_EQ(g.GetSelectedIndex(), 1);

  EXPECT_TRUE(g.SelectObject(nullptr));
  EXPECT_EQ(g.GetSelectedIndex(), -1);
  // These nodes live on the stack, while the host node and the item outlive the test body, so they
  // must be taken out before they go.
  host.UnhostItem(&selectionNode);
  selectionNode.Detach(&insideSelection);
  static_cast<Node*>(item)->Detach(&inner);
}

TEST_F(ItemGenerator, RecycledItemsComeBackLastInFirstOut) {
  TestGenerator& g = Make(6, true);
  g.SetRecycleItems(true);
  g.SetForceImmediateCleanup(true);
  g.RealizeItemRange(0, 4);
  log.Take();
  // Index 2 is the last entry to go, so c lies on top of the kept items with b under it, and c is
  // handed out first.
  for (unsigned i : {1, 2, 0}) g.VirtualizeItem(i);
  EXPECT_EQ(log.Take(), "destroyed b; destroyed c; head destroyed a");
  EXPECT_EQ(g.freed, 1) << "the head item is freed, not kept";
  g.RealizeItem(4);
  EXPECT_EQ(log.Take(), "created c 30");
  // Frees what was still kept, here b. With d in use at index 3 and nothing left to reuse, the
  // next item is a new one, e.
  g.SetRecycleItems(false);
  EXPECT_EQ(g.freed, 2);
  g.RealizeItem(5);
  EXPECT_EQ(log.Take(), "created e 40");
}

// Writes ! after an index whose flag is set and ? when the context is not this object, so the
// plain numbers expected below check both arguments too.
struct CallbackLog : IRealizedItemCallback {
  void RealizedItemCallback(unsigned index, IListItem*, bool flag, void* context) override {
    text += std::to_string(index) + (flag ? "!" : "") + (context == this ? "" : "?") + " ";
  }
  std::string text;
};

TEST_F(ItemGenerator, RealizedItemsAreWalkedInIndexOrder) {
  TestGenerator& g = Make(6);
  for (unsigned i : {4, 1, 2}) g.RealizeItem(i);
  CallbackLog walk;
  g.ForEachRealizedItem(&walk, &walk);
  g.ForEachRealizedItemReverse(&walk, &walk);
  EXPECT_EQ(walk.text, "1 2 4 4 2 1 ");
}

TEST_F(ItemGenerator, InitializeWithoutHostOrDispatcherPostsNothing) {
  collection->count = 3;
  // A local generator, which the fixture's TearDown does not touch; the test ends its binding with
  // Finalize.
  TestGenerator g(collection.get());
  g.Initialize(nullptr, nullptr, nullptr);
  for (const char* expression : {"pHost != NULL in include\\ListGenerator at line 924",
                                 "pPlatform != NULL in include\\ListGenerator at line 925",
                                 "pLibrary != NULL in include\\ListGenerator at line 926"})
    EXPECT_TRUE(trace.Contains(expression)) << expression;
  g.RealizeItem(0);
  g.VirtualizeItem(0);
  EXPECT_FALSE(g.IsCleanupPending());

  host.withDispatcher = false;
  // Clears what the first Initialize traced, so that the next checks see the second one's lines.
  trace.Clear();
  g.Initialize(&host, &platform, &library);
  EXPECT_TRUE(trace.Contains("!m_Initialized in include\\ListGenerator at line 917"));
  EXPECT_TRUE(trace.Contains("the host has no dispatcher"));
  EXPECT_EQ(g.GetItem(0), nullptr) << "the second Initialize finalized (reset) the first binding";
  g.RealizeItem(1);
  g.VirtualizeItem(1);
  EXPECT_FALSE(g.IsCleanupPending());
  g.Finalize();
  trace.Clear();
  g.Finalize();
  EXPECT_TRUE(trace.Contains("m_Initialized in include\\ListGenerator at line 940"));
}

TEST_F(ItemGenerator, AGeneratorDestroyedWithAPassQueuedLeavesNothingToRun) {
  TestGenerator& g = Make(3);
  g.RealizeItem(0);
  g.VirtualizeItem(0);
  ASSERT_TRUE(g.IsCleanupPending());
  // Destroyed without a Reset: the destructor traces the realized item but still takes it off the
  // host.
  generator.reset();
  EXPECT_TRUE(trace.Contains("m_RealizedItems.empty() in include\\ListGenerator at line 905"));
  // Well past the idle time, so an operation left in the queue would reach the destroyed generator
  // now.
  clock.Advance(5000);
  host.dispatcher.RunOperations();
  EXPECT_TRUE(host.dispatcher.Empty());
  EXPECT_TRUE(host.node.GetChildren().empty()) << "the items left with the generator";
}

}  // namespace
