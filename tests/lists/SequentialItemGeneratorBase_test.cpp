// SequentialItemGeneratorBase_test.cpp - the run of a sequential generator: operation sequences
// against the records they leave (with and without group headers), sizes, recycling, the deferred
// cleanup on a virtual clock, selection, the following of collection changes around a grouped run,
// and the auto-test dump, against a stand-in list whose dispatcher the tests pump by hand.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "ListTestDoubles.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using listtest::Entries;
using listtest::StandInHost;
using listtest::StandInPlatform;

// Group functions over entries: a boundary where the tens differ, everywhere, or only where the
// first entry is the greater one (the generator passes the later entry first growing backwards).
bool Tens(int x, int y) { return x / 10 != y / 10; }
bool Every(int, int) { return true; }
bool FirstGreater(int x, int y) { return x > y; }

// Items and headers are plain component items; headers may be created while `headers` is set.
class Generator : public SequentialItemGeneratorBase<int> {
 public:
  using SequentialItemGeneratorBase::GetRecords;
  using SequentialItemGeneratorBase::IsCleanupPending;
  using SequentialItemGeneratorBase::SequentialItemGeneratorBase;

  bool CanCreateHeaders() override { return headers; }
  IListItem* InternalCreateNode(const int&) override { return new ComponentListItem; }
  IListItem* InternalCreateHeader(const int&) override { return new ComponentListItem; }
  void DeleteItem(IListItem* item) override {
    ++deleted;
    SequentialItemGeneratorBase::DeleteItem(item);
  }
  // The named steps of making and letting go of items, counted by name.
  IListItem* CreateItem(const int& entry) override {
    ++steps["CreateItem"];
    return SequentialItemGeneratorBase::CreateItem(entry);
  }
  IListItem* CreateHeader(const int& entry) override {
    ++steps["CreateHeader"];
    return SequentialItemGeneratorBase::CreateHeader(entry);
  }
  void VirtualizeRealizedItem(int index) override {
    ++steps["VirtualizeRealizedItem"];
    SequentialItemGeneratorBase::VirtualizeRealizedItem(index);
  }
  void DestroyItem(IListItem* item) override {
    ++steps["DestroyItem"];
    SequentialItemGeneratorBase::DestroyItem(item);
  }
  void DestroyHeader(IListItem* item) override {
    ++steps["DestroyHeader"];
    SequentialItemGeneratorBase::DestroyHeader(item);
  }

  // The records: "h" before a header's index, hidden ones in parentheses, the window in brackets.
  std::string Records() {
    std::ostringstream out;
    const auto records = GetRecords();
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
      const RealizedItem& r = records[i];
      if (i) out << ' ';
      if (r.IsHidden) out << '(';
      if (i == GetHeadIndex() && !r.IsHidden) out << '[';
      out << (r.IsHeader ? "h" : "") << r.Index;
      if (i == GetTailIndex() && !r.IsHidden) out << ']';
      if (r.IsHidden) out << ')';
    }
    return out.str();
  }
  // Runs the operations ("S3" starts at entry 3; "PH", "NT", "NH", "PT", "TH", "TT" are the moves
  // and trims) and answers the moves' and trims' results, "1" or "0" each.
  std::string Run(const std::string& operations) {
    std::istringstream in(operations);
    std::string op;
    std::string answers;
    const std::pair<const char*, bool (Generator::*)()> moves[] = {
        {"PH", &Generator::MovePreviousHead}, {"NT", &Generator::MoveNextTail}, {"NH", &Generator::MoveNextHead},
        {"PT", &Generator::MovePreviousTail}, {"TH", &Generator::TrimHead},     {"TT", &Generator::TrimTail}};
    while (in >> op) {
      if (op[0] == 'S') {
        SetStartIndex(std::stoi(op.substr(1)));
        continue;
      }
      for (const auto& [name, move] : moves)
        if (op == name) answers += (this->*move)() ? '1' : '0';
    }
    return answers;
  }

  bool headers = false;
  int deleted = 0;
  std::map<std::string, int> steps;
};

struct SequentialGenerator : ::testing::Test {
  SequentialGenerator() {
    for (int i = 0; i < 10; ++i) entries->values.push_back(i);
  }
  ~SequentialGenerator() override {
    if (generator.IsInitialized()) generator.Finalize();
    generator.Reset();
  }
  void Initialize() { generator.Initialize(&host, &platform, &library); }
  // Groups the run by the function.
  void Group(bool (*function)(int, int)) {
    generator.headers = true;
    group = function;
    generator.ScriptGroupFunction.ConnectMember(this,
                                                +[](SequentialGenerator* t, int x, int y) { return t->group(x, y); });
  }

  t7test::ScopedVirtualClock clock{5000};
  t7test::CapturedTrace trace;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<Entries> entries{new Entries};
  Generator generator{entries.get()};
  bool (*group)(int, int) = nullptr;
};

TEST_F(SequentialGenerator, OperationSequencesLeaveTheirRecords) {
  const struct {
    int count;
    bool (*group)(int, int);
    const char* operations;
    const char* answers;
    const char* records;
    bool before;
    bool after;
  } cases[] = {
      // Growing and shrinking without groups; hidden records are shown again, not added.
      {10, nullptr, "S3 NT PH NH PT NH PT PH NT", "11110011", "[2 3 4]", true, true},
      {10, nullptr, "S3 NT PH NH PT", "1111", "(2) [3] (4)", true, true},
      {2, nullptr, "S0 PH NT NT", "010", "[0 1]", false, false},
      {10, nullptr, "S9 NT", "0", "[9]", true, false},
      // A start on a group's first entry begins with its header; the header of entry 0 is the end.
      {10, Tens, "S0 NT PH NT", "101", "[h0 0 1]", false, true},
      {12, Tens, "S0 NT NT NT NT NT NT NT NT NT NT NT NT", "111111111111", "[h0 0 1 2 3 4 5 6 7 8 9 h10 10]", false,
       true},
      // Growing at the front from the item of entry 0 adds its header first.
      {10, Tens, "S1 PH PH PH", "110", "[h0 0 1]", false, true},
      {10, Every, "S1 NT PH PH PH", "1110", "[h0 0 h1 1]", false, true},
      // In front of a header the previous entry's item comes; after a header, its entry.
      {15, Tens, "S10 PH NT NT", "111", "[9 h10 10 11]", true, true},
      // The last entry: its item after its header, then nothing more.
      {10, Every, "S9 NT NT", "10", "[h9 9]", true, false},
      // An asymmetric group function places headers growing backwards only.
      {10, FirstGreater, "S2 NT NT PH PH", "1111", "[h1 1 h2 2 3]", true, true},
      // Trims take hidden records off the ends, never the window's last one.
      {10, nullptr, "S3 NT NT NH NH TH TH TH", "1111110", "[5]", true, true},
      {10, nullptr, "S3 NT NT PT PT TT TT TT", "1111110", "[3]", true, true},
      {10, nullptr, "S3 NT NH TT TH", "1101", "[4]", true, true},
      // A start outside the collection makes no record; moves on an empty run answer false.
      {10, nullptr, "S10 NT PH NH PT", "0000", "", false, false},
      {10, Tens, "S-1 NT PH", "00", "", false, false},
  };
  for (const auto& c : cases) {
    entries->values.clear();
    for (int i = 0; i < c.count; ++i) entries->values.push_back(i);
    generator.headers = false;
    generator.ScriptGroupFunction.DisconnectAll();
    if (c.group) Group(c.group);
    EXPECT_EQ(generator.Run(c.operations), c.answers) << c.operations;
    EXPECT_EQ(generator.Records(), c.records) << c.operations;
    EXPECT_EQ(generator.HasItemsBeforeHead(), c.before) << c.operations;
    EXPECT_EQ(generator.HasItemsAfterTail(), c.after) << c.operations;
  }
  EXPECT_TRUE(trace.Contains("m_RealizedItems.size() != 0"));
  EXPECT_TRUE(trace.Contains("Index >= 0 && Index < GetCount()"));
}

TEST_F(SequentialGenerator, HeadersNeedBothTheSwitchAndAGroupFunction) {
  generator.headers = true;
  generator.Run("S0 NT NT");
  EXPECT_EQ(generator.Records(), "[0 1 2]");
  generator.headers = false;
  Group(Every);
  generator.headers = false;
  generator.Run("S0 NT NT");
  EXPECT_EQ(generator.Records(), "[0 1 2]");
  generator.headers = true;
  generator.Run("S0 NT NT");
  EXPECT_EQ(generator.Records(), "[h0 0 h1]");
  // Switched off, the headers already there stay, and the run no longer grows past one.
  generator.ScriptGroupFunction.DisconnectAll();
  EXPECT_EQ(generator.Run("NT PH"), "00");
  EXPECT_EQ(generator.Records(), "[h0 0 h1]");
}

TEST_F(SequentialGenerator, ItemsAreMadeHostedAndSizedOnDemand) {
  Initialize();
  int created = 0;
  generator.ItemCreated.ConnectMember(&created, +[](int* n, const int&, IListItem* item) { *n += item ? 1 : 0; });
  generator.Run("S2 NT NT");
  EXPECT_EQ(host.node.GetChildren().size(), 0u);
  IListItem* item = generator.GetItem(1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(generator.GetItem(1), item);
  EXPECT_EQ(item->GetParent(), &host.node);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(generator.GetRealizedIndexForItem(item), 1);
  EXPECT_EQ(generator.GetChildNodeFromObject(item), item);
  EXPECT_EQ(generator.RealizedIndexToCollectionIndex(1), 3);
  EXPECT_EQ(generator.GetDataByRealizedIndex(2), 4);

  // Sizes are asked once per record, and a hidden record answers zero but keeps its size.
  int asked = 0;
  generator.ExtendInternalGetItemSize.ConnectMember(
      &asked, +[](int* n, const Vector3F&, const Vector3F& item, const Vector3F&, int index, out_param<Vector3F> size,
                  out_param<bool> handled) {
        ++*n;
        size.set(Vector3F(item.x, 10.0f * (index + 1), 0));
        handled.set(true);
      });
  const Vector3F viewport(240, 320, 0), itemSize(240, 40, 0), headerSize(240, 20, 0);
  EXPECT_EQ(generator.GetRealizedItemSize(0, viewport, itemSize, headerSize).y, 10);
  EXPECT_EQ(generator.GetRealizedItemSize(0, viewport, itemSize, headerSize).y, 10);
  EXPECT_EQ(asked, 1);
  generator.MoveNextHead();
  EXPECT_EQ(generator.GetRealizedItemSize(0, viewport, itemSize, headerSize).y, 0);
  generator.MovePreviousHead();
  EXPECT_EQ(generator.GetRealizedItemSize(0, viewport, itemSize, headerSize).y, 10);
  generator.InvalidateRealizedItemSize(0);
  EXPECT_EQ(generator.GetRealizedItemSize(0, viewport, itemSize, headerSize).y, 10);
  EXPECT_EQ(asked, 2);

  // Indexes outside the run answer nothing.
  for (int outside : {-1, 3}) {
    EXPECT_EQ(generator.GetItem(outside), nullptr);
    EXPECT_EQ(generator.RealizedIndexToCollectionIndex(outside), 0);
    EXPECT_FALSE(generator.IsRealizedItemAHeader(outside));
    EXPECT_EQ(generator.GetRealizedItemSize(outside, viewport, itemSize, headerSize).y, 0);
    EXPECT_EQ(generator.GetDataByRealizedIndex(outside), 0);
    generator.InvalidateRealizedItemSize(outside);
  }
}

TEST_F(SequentialGenerator, NoEntryIsReadPastTheCollectionsCount) {
  Initialize();
  Group(Tens);
  generator.Run("S5 NT NT");
  entries->values.resize(6);  // shrunk without a word
  EXPECT_EQ(generator.GetItem(2), nullptr);
  EXPECT_EQ(generator.GetDataByRealizedIndex(2), 0);
  EXPECT_NE(generator.GetItem(0), nullptr);
  EXPECT_FALSE(generator.MoveNextTail());
  EXPECT_TRUE(trace.Contains("CurrentTail.Index < GetCount()"));
}

TEST_F(SequentialGenerator, SizeHooksAnswersThatAreNoHeightCountAsZero) {
  const float answers[] = {-5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float answer : answers) {
    SequentialItemGeneratorBase<int> plain(entries.get());
    plain.ExtendInternalGetItemSize.ConnectMember(
        &answer, +[](float* y, const Vector3F&, const Vector3F&, const Vector3F&, int, out_param<Vector3F> size,
                     out_param<bool> handled) {
          size.set(Vector3F(1, *y, 0));
          handled.set(true);
        });
    plain.SetStartIndex(0);
    EXPECT_EQ(plain.GetRealizedItemSize(0, Vector3F(), Vector3F(), Vector3F()).y, 0) << answer;
    plain.Reset();
  }
}

TEST_F(SequentialGenerator, WithoutAHostNoItemIsMadeAndNoCleanupPosted) {
  generator.Run("S0 NT NH");
  EXPECT_EQ(generator.GetItem(1), nullptr);
  EXPECT_FALSE(generator.IsCleanupPending());
  EXPECT_TRUE(trace.Contains("not initialized, no item is made"));
  host.withDispatcher = false;
  Initialize();
  EXPECT_TRUE(trace.Contains("no dispatcher"));
  generator.Run("NT NH");
  EXPECT_FALSE(generator.IsCleanupPending());
  EXPECT_NE(generator.GetItem(1), nullptr);
}

TEST_F(SequentialGenerator, HiddenRecordsGoOnceTheListIsIdle) {
  Initialize();
  generator.Run("S0 NT NT NT");
  for (int i = 0; i < 4; ++i) generator.GetItem(i);
  generator.Run("NH NH");
  EXPECT_TRUE(generator.IsCleanupPending());
  clock.Advance(1000);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(generator.Records(), "(0) (1) [2 3]") << "not idle for more than 1000 ms yet";
  EXPECT_TRUE(generator.IsCleanupPending());
  clock.Advance(1);
  host.dispatcher.RunSingleOperation();
  EXPECT_EQ(generator.Records(), "[2 3]");
  EXPECT_FALSE(generator.IsCleanupPending());
  EXPECT_EQ(generator.deleted, 2);
  EXPECT_EQ(host.node.GetChildren().size(), 2u);

  // Held back between the hints; at once when forced.
  generator.HintDelayVirtualization();
  generator.HintDelayVirtualization();
  generator.Run("PT");
  EXPECT_FALSE(generator.IsCleanupPending());
  generator.HintEnableVirtualization();
  EXPECT_FALSE(generator.IsCleanupPending());
  generator.HintEnableVirtualization();
  EXPECT_TRUE(generator.IsCleanupPending());
  generator.SetForceImmediateCleanup(true);
  EXPECT_EQ(generator.Records(), "[2]");
  EXPECT_FALSE(generator.IsCleanupPending());
  host.dispatcher.RunOperations();
  EXPECT_EQ(generator.Records(), "[2]");
  generator.Run("NT NH");
  EXPECT_EQ(generator.Records(), "[3]") << "the head goes back to 0";
}

// Items are made, taken off their records and destroyed through the generator's named steps, so
// that a derived generator's own steps are the ones taken: realizing, a trim, an erasure that
// follows the collection, and a reset.
TEST_F(SequentialGenerator, ItemsGoThroughTheNamedSteps) {
  Initialize();
  Group(Every);
  generator.Run("S0 NT NT NT");
  ASSERT_EQ(generator.Records(), "[h0 0 h1 1]");
  for (int i = 0; i < 4; ++i) EXPECT_NE(generator.GetItem(i), nullptr) << i;
  generator.Run("NH TH");
  entries->Erase(1, 1);
  EXPECT_EQ(generator.Records(), "[0]");
  generator.Reset();
  EXPECT_EQ(host.node.GetChildren().size(), 0u);
  const struct {
    const char* step;
    int calls;
  } expected[] = {
      {"CreateItem", 2},   {"CreateHeader", 2},  {"VirtualizeRealizedItem", 3},  // the trim's and the erasure's
      {"DestroyItem", 2},  {"DestroyHeader", 2},
  };
  for (const auto& e : expected) EXPECT_EQ(generator.steps[e.step], e.calls) << e.step;
}

TEST_F(SequentialGenerator, RecycledItemsComeBackAndSwitchingOffDeletesThem) {
  Initialize();
  generator.SetRecycleItems(true);
  generator.SetForceImmediateCleanup(true);
  int created = 0;
  generator.ItemCreated.ConnectMember(&created, +[](int* n, const int&, IListItem*) { ++*n; });
  generator.Run("S0 NT");
  IListItem* first = generator.GetItem(0);
  generator.GetItem(1);
  generator.Run("NH");
  EXPECT_EQ(generator.deleted, 0);
  generator.Run("NT");
  EXPECT_EQ(generator.GetItem(1), first) << "the kept item is handed out again";
  EXPECT_EQ(created, 3);
  generator.Run("NH");
  generator.SetRecycleItems(false);
  EXPECT_EQ(generator.deleted, 1);
}

TEST_F(SequentialGenerator, TheSelectionFollowsItsRecord) {
  Initialize();
  Group(Tens);
  entries->values = {10, 11, 12, 20, 21, 30};
  generator.Run("S0 NT NT NT NT");
  EXPECT_EQ(generator.Records(), "[h0 0 1 2 h3]");
  generator.SelectRealizedIndex(2);
  IListItem* selected = generator.GetItem(2);
  EXPECT_TRUE(selected->GetSelected());
  EXPECT_TRUE(generator.SelectObject(generator.GetItem(4)));
  EXPECT_EQ(generator.GetSelectedIndex(), 4);
  EXPECT_FALSE(selected->GetSelected());
  generator.SelectRealizedIndex(2);

  // Entries added before the selected record move it.
  entries->Insert(1, {40});
  EXPECT_EQ(generator.Records(), "[h0 0 h1 1 h2 2 3 h4]");
  EXPECT_EQ(generator.GetSelectedIndex(), 5);
  EXPECT_EQ(generator.GetItem(5), selected);
  // Removing entries before it moves it back; removing its entry moves it to the entry that takes
  // the place, whose item reads selected, the removed item having been told it no longer is.
  entries->Erase(1, 1);
  EXPECT_EQ(generator.Records(), "[h0 0 1 2 h3]");
  EXPECT_EQ(generator.GetSelectedIndex(), 2);
  std::string told;
  selected->OnDeselected.ConnectMember(&told, +[](std::string* t, IListItem*) { *t += "deselected;"; });
  IListItem* next = generator.GetItem(3);
  next->OnSelected.ConnectMember(&told, +[](std::string* t, IListItem*) { *t += "next selected;"; });
  entries->Erase(1, 1);
  EXPECT_EQ(generator.Records(), "[h0 0 1 h2]");
  EXPECT_EQ(generator.GetSelectedIndex(), 2);
  EXPECT_EQ(generator.GetItem(2), next);
  EXPECT_TRUE(next->GetSelected());
  EXPECT_EQ(told, "deselected;next selected;");
  // When no item record follows in the run, nothing is selected.
  generator.SelectRealizedIndex(2);
  entries->Erase(1, 1);
  EXPECT_EQ(generator.Records(), "[h0 0 h1]");
  EXPECT_EQ(generator.GetSelectedIndex(), -1);

  // A record put in front by the head moves it; trimming it away clears it.
  generator.Run("NH NH");
  generator.SelectRealizedIndex(0);
  generator.Run("TH");
  EXPECT_EQ(generator.GetSelectedIndex(), -1);
}

TEST_F(SequentialGenerator, CollectionChangesAroundAGroupedRun) {
  Initialize();
  Group(Tens);
  entries->values = {10, 11, 20, 21, 22, 30, 31};
  std::vector<std::string> events;
  generator.ItemsAdded.ConnectMember(&events, +[](std::vector<std::string>* e, int a, int n) {
    e->push_back("added " + std::to_string(a) + "," + std::to_string(n));
  });
  generator.ItemsRemoved.ConnectMember(&events, +[](std::vector<std::string>* e, int a, int n) {
    e->push_back("removed " + std::to_string(a) + "," + std::to_string(n));
  });
  generator.Run("S2 NT NT NT");
  ASSERT_EQ(generator.Records(), "[h2 2 3 4]");
  const struct {
    std::function<void()> change;
    const char* records;
  } steps[] = {
      // After the run: nothing.
      {[&] { entries->Insert(7, {32}); }, "[h2 2 3 4]"},
      // Before the run, ending right before its leading header that is no longer at a boundary.
      {[&] { entries->Insert(2, {19}); }, "[h3 3 4 5]"},
      {[&] { entries->Insert(0, {5}); }, "[h4 4 5 6]"},
      {[&] { entries->Insert(4, {20}); }, "[5 6 7]"},
      // Inside: the new entries get their headers and the record after them gains one.
      {[&] { entries->Insert(6, {25, 40}); }, "[5 6 h7 7 h8 8 9]"},
      // Removed inside: its header goes with it, and the record after the gap loses its own.
      {[&] { entries->Erase(7, 1); }, "[5 6 7 8]"},
      // Removed after and before the run.
      {[&] { entries->Erase(10, 1); }, "[5 6 7 8]"},
      {[&] { entries->Erase(0, 1); }, "[4 5 6 7]"},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(generator.Records(), step.records);
  }
  EXPECT_EQ(events.size(), 8u);
  EXPECT_EQ(events.front(), "added 7,1");
  EXPECT_EQ(events.back(), "removed 0,1");
}

// A group function that removes entries while the generator asks it about entries inserted inside a
// grouped run: the records at and after the insertion go with the removed entries before the
// insertion is followed, which then finds every record before the new entries. The run starts anew
// (the collection changed meanwhile), and nothing past its records is read.
TEST_F(SequentialGenerator, AGroupFunctionThatRemovesTheRunsTailWhileEntriesAreInsertedResetsTheRun) {
  entries->values = {10, 11, 20, 21};
  Initialize();
  struct Remover {
    Entries* entries;
    bool armed = false;
  } remover{entries.get()};
  generator.headers = true;
  generator.ScriptGroupFunction.ConnectMember(&remover, +[](Remover* r, int x, int y) {
    if (std::exchange(r->armed, false)) r->entries->Erase(1, 4);
    return Tens(x, y);
  });
  generator.Run("S0 NT NT NT NT NT");
  for (int r = 0; r < generator.GetRealizedItemCount(); ++r) generator.GetItem(r);
  ASSERT_EQ(generator.Records(), "[h0 0 1 h2 2 3]");
  remover.armed = true;
  entries->Insert(1, {12});
  EXPECT_EQ(entries->values, std::vector<int>{10});
  EXPECT_EQ(generator.Records(), "");
  EXPECT_EQ(host.node.GetChildren().size(), 0u);
  generator.Run("S0 NT");
  EXPECT_EQ(generator.Records(), "[h0 0]");
}

// Removing the run's first records: the record after them keeps a header only where a group starts.
TEST_F(SequentialGenerator, RemovingTheRunsFirstRecordsLeavesAHeaderOnlyWhereAGroupStarts) {
  entries->values = {20, 10, 11, 21, 22};
  Initialize();
  Group(Tens);
  generator.Run("S1 NT NT NT NT");
  ASSERT_EQ(generator.Records(), "[h1 1 2 h3 3]");
  entries->Erase(1, 2);
  EXPECT_EQ(generator.Records(), "[1]") << "21 follows 20 in its group";
  generator.Run("S0 NT NT");
  entries->values = {20, 21, 10, 11};
  generator.Run("S2 NT NT");
  ASSERT_EQ(generator.Records(), "[h2 2 3]");
  entries->Erase(0, 2);
  EXPECT_EQ(generator.Records(), "[h0 0 1]") << "entry 0 always starts a group";
  EXPECT_FALSE(trace.Contains("ScriptGroupFunction.IsSet()"));
  generator.ScriptGroupFunction.DisconnectAll();
  generator.IsGroupBoundary(1, 2);
  EXPECT_TRUE(trace.Contains("ScriptGroupFunction.IsSet() in include\\ListSequentialGenerator at line 783"));
}

TEST_F(SequentialGenerator, RemovalsFirstDropTheHiddenRecords) {
  Initialize();
  generator.Run("S0 NT NT NT NT NH PT");
  EXPECT_EQ(generator.Records(), "(0) [1 2 3] (4)");
  entries->Erase(2, 1);
  EXPECT_EQ(generator.Records(), "[1 2]");
}

TEST_F(SequentialGenerator, OtherChangesEmptyTheRun) {
  Initialize();
  int resets = 0;
  int added = 0;
  generator.CollectionReset.ConnectMember(&resets, +[](int* n) { ++*n; });
  generator.ItemsAdded.ConnectMember(&added, +[](int* n, int, int) { ++*n; });
  generator.Run("S0 NT");
  generator.GetItem(0);
  entries->ItemsReplaced.Fire(0, 1);
  EXPECT_EQ(generator.Records(), "");
  generator.Run("S0 NT");
  entries->ItemsMoved.Fire(0, 1, 1);
  EXPECT_EQ(generator.Records(), "");
  generator.Run("S0 NT");
  entries->CollectionReset.Fire();
  EXPECT_EQ(generator.Records(), "");
  EXPECT_EQ(resets, 1);

  // Another collection empties the run, told once as a reset; neither adds anything.
  boost::intrusive_ptr<listtest::Entries> other(new listtest::Entries);
  other->values = {5, 6};
  generator.Run("S0 NT");
  generator.SetCollection(other.get());
  EXPECT_EQ(generator.Records(), "");
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(added, 0);
  entries->Insert(0, {1});
  EXPECT_EQ(added, 0) << "the old collection is not followed any more";
  other->Insert(2, {7});
  EXPECT_EQ(added, 1);
}

// The dump hands every handler the entry as it was when the firing began: a handler that changes
// the collection (its entries move up a place, here within their storage) leaves the next handler's
// entry as it was.
TEST_F(SequentialGenerator, HandlersAfterOneThatMovesTheEntriesAreHandedTheDumpedEntryAsItWas) {
  Initialize();
  entries->values.reserve(64);
  struct Heard {
    SequentialGenerator* test;
    std::vector<int> first, second;  // what the first and the second handler were handed
  } heard{this, {}, {}};
  generator.ItemDumpData.ConnectMember(&heard, +[](Heard* h, const int* entry, IListItem*) {
    h->first.push_back(*entry);
    h->test->entries->values.insert(h->test->entries->values.begin(), 99);
  });
  generator.ItemDumpData.ConnectMember(&heard, +[](Heard* h, const int* entry, IListItem*) {
    h->second.push_back(*entry);
  });
  generator.Run("S0 NT NT");
  ASSERT_NE(generator.GetItem(0), nullptr);
  t7test::CapturedDebugOutput output;
  ASSERT_TRUE(generator.RequestItemDataDump(0));
  EXPECT_EQ(heard.first, std::vector<int>{0});
  EXPECT_EQ(heard.second, heard.first);
}

TEST_F(SequentialGenerator, TheDumpNumbersOnlyItems) {
  Initialize();
  Group(Every);
  t7test::CapturedDebugOutput output;
  std::vector<int> dumped;
  generator.ItemDumpData.ConnectMember(&dumped, +[](std::vector<int>* d, const int* entry, IListItem*) {
    d->push_back(*entry);
  });
  generator.Run("S0 NT NT NT");
  ASSERT_EQ(generator.Records(), "[h0 0 h1 1]");
  generator.GetItem(1);
  EXPECT_TRUE(generator.RequestItemDataDump(0));
  EXPECT_EQ(output.Text(),
            "[AutoTest] ListSequentialGenerator RequestItemDataDump() m_RealizedItems size = 4\n"
            "[AutoTest] found real index = 1\n"
            "[AutoTest] ListSequentialGenerator EXIST: ItemDumpData(&CollectionItem, pNode);\n");
  output.Clear();
  EXPECT_TRUE(generator.RequestItemDataDump(1));
  EXPECT_EQ(output.Text(),
            "[AutoTest] ListSequentialGenerator RequestItemDataDump() m_RealizedItems size = 4\n"
            "[AutoTest] found real index = 3\n");
  EXPECT_FALSE(generator.RequestItemDataDump(2));
  EXPECT_EQ(dumped, std::vector<int>{0});
}

}  // namespace
