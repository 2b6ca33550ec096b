// RandomEdits_test.cpp - random runs over a grouped sequential list and over a tile list: entries
// inserted and removed anywhere, drags, glides, jumps, selections and cleanup passes, with the
// invariants checked after every step (the records stand for the collection in order, each realized
// item stands in exactly one record and is one of the list's children, every item shows its entry,
// the selection reads as it is drawn) and, at the end of each run, every entry reached in order by
// scrolling through the whole list. The suite runs a few runs from a fixed seed; a long run by hand
// sets T7_RANDOM_EDIT_SEED and T7_RANDOM_EDIT_RUNS (and T7_RANDOM_EDIT_STEPS).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "bindings/ModuleState.h"
#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "tessel7/lists/SequentialItemGeneratorBase.h"
#include "tessel7/lists/SequentialLayout.h"
#include "tessel7/lists/TileLayout.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using listtest::Entries;
using listtest::StandInHost;
using listtest::StandInPlatform;

// The seed, runs and steps of this test program's runs: the suite's unless the environment says.
struct RunSettings {
  unsigned seed;
  int runs;
  int steps;
};

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : fallback;
}

RunSettings Settings(int runs, int steps) {
  return {static_cast<unsigned>(FromEnvironment("T7_RANDOM_EDIT_SEED", 41)),
          FromEnvironment("T7_RANDOM_EDIT_RUNS", runs), FromEnvironment("T7_RANDOM_EDIT_STEPS", steps)};
}

// Entries are unique; the lowest bit is the group: a group boundary lies where it changes.
bool Boundary(int x, int y) { return (x & 1) != (y & 1); }

// The parts both kinds of list share: the entries, the list, the clock, the random source and the
// item each entry was shown by.
struct RandomRun {
  explicit RandomRun(unsigned seed) : random(seed) {}
  virtual ~RandomRun() = default;

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // A new entry: a fresh number, its group mostly the one of the entry before it.
  int NewEntry(int at) {
    const int group = at > 0 && Chance(70) ? entries->values[at - 1] & 1 : Between(0, 1);
    return (next++ << 1) | group;
  }
  void Insert() {
    const int at = Between(0, entries->GetCount());
    std::vector<int> added;
    for (int i = Between(1, 3); i > 0; --i) added.push_back(NewEntry(at + static_cast<int>(added.size())));
    log << " insert(" << at << "," << added.size() << ")";
    entries->Insert(at, added);
  }
  void Remove() {
    if (entries->GetCount() == 0) return;
    const int at = Between(0, entries->GetCount() - 1);
    const int count = std::min(Between(1, 3), entries->GetCount() - at);
    log << " remove(" << at << "," << count << ")";
    entries->Erase(at, count);
  }
  void Wait() {
    const int milliseconds = Between(0, 1500);
    log << " wait(" << milliseconds << ")";
    clock.Advance(static_cast<uint32_t>(milliseconds));
    for (int i = 0; i < 3; ++i) host.dispatcher.RunSingleOperation();
  }
  // One random step: an edit, a drag, a glide of a few frames, a pause with cleanup passes, a
  // selection or a jump; the list is laid out after it.
  void Step() {
    ILayout& layout = Layout();
    const int choice = Between(1, 100);
    if (choice <= 25) {
      Insert();
    } else if (choice <= 50) {
      Remove();
    } else if (choice <= 73) {
      const int delta = Between(-150, 150);
      log << " drag(" << delta << ")";
      layout.ApplyScrollDelta(Vector3F(0, static_cast<float>(delta), 0));
    } else if (choice <= 81) {
      const float velocity = static_cast<float>(Between(-10, 10)) / 10;
      log << " glide(" << velocity << ")";
      layout.ApplyMomentum(Vector3F(0, velocity, 0));
      for (int frame = Between(1, 8); frame > 0 && Pass(); --frame) {
      }
      return;
    } else if (choice <= 91) {
      Wait();
    } else if (choice <= 96) {
      Select();
    } else if (entries->GetCount() > 0) {
      const int index = Between(0, entries->GetCount() - 1);
      log << " jump(" << index << ")";
      layout.JumpToIndex(static_cast<unsigned>(index));
    }
    Settle();
  }
  void Settle() {
    for (int passes = 0; passes < 60 && Pass(); ++passes) {
    }
  }
  virtual ILayout& Layout() = 0;
  // One pass when the layout asks for one; whether it did.
  virtual bool Pass() = 0;
  virtual void Select() = 0;

  // The list's children as a set, and whether each is there once only.
  std::set<Node*> Children(bool& unique) {
    std::set<Node*> children;
    unique = true;
    for (Node* child : host.node.GetChildren()) unique = children.insert(child).second && unique;
    return children;
  }

  t7test::ScopedVirtualClock clock{10000};
  t7test::CapturedTrace trace;
  std::mt19937 random;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<Entries> entries{new Entries};
  std::map<IListItem*, int> shown;  // each live item and the entry it was made or reused for
  std::ostringstream log;           // what the run did, for a failure's message
  int next = 0;
};

// ---- the grouped sequential list --------------------------------------------------------------------

// Items 30 high, headers 20; each item remembers the entry it shows.
class GroupedGenerator : public SequentialItemGeneratorBase<int> {
 public:
  GroupedGenerator(ICollection<int>* collection, std::map<IListItem*, int>& shown)
      : SequentialItemGeneratorBase(collection), m_shown(shown) {
    ScriptGroupFunction.ConnectMember(this, +[](GroupedGenerator*, int x, int y) { return Boundary(x, y); });
  }
  using SequentialItemGeneratorBase::GetRecords;

  bool CanCreateHeaders() override { return true; }
  IListItem* InternalCreateNode(const int&) override { return new ComponentListItem; }
  IListItem* InternalCreateHeader(const int&) override { return new ComponentListItem; }
  Vector3F InternalGetItemSize(const Vector3F& viewport, const Vector3F&, const Vector3F&, int) override {
    return Vector3F(viewport.x, 30, 0);
  }
  Vector3F InternalGetHeaderSize(const Vector3F& viewport, const Vector3F&, const Vector3F&, int) override {
    return Vector3F(viewport.x, 20, 0);
  }
  void FireItemCreated(const int& entry, IListItem* item) override {
    m_shown[item] = entry;
    SequentialItemGeneratorBase::FireItemCreated(entry, item);
  }
  void FireHeaderCreated(const int& entry, IListItem* item) override {
    m_shown[item] = entry;
    SequentialItemGeneratorBase::FireHeaderCreated(entry, item);
  }
  void DeleteItem(IListItem* item) override {
    m_shown.erase(item);
    SequentialItemGeneratorBase::DeleteItem(item);
  }
  void DeleteHeader(IListItem* item) override {
    m_shown.erase(item);
    SequentialItemGeneratorBase::DeleteHeader(item);
  }

 private:
  std::map<IListItem*, int>& m_shown;
};

struct SequentialRun : RandomRun {
  explicit SequentialRun(unsigned seed) : RandomRun(seed) {
    for (int i = 0; i < 40; ++i) entries->values.push_back(NewEntry(i));
    host.viewport = Vector3F(240, 100, 0);
    generator.Initialize(&host, &platform, &library);
    EXPECT_EQ(state.Run("layout = SequentialLayout()"), "");
    layout = state.Object<SequentialLayout>("layout", state.Type(u"_p_tessel7__SequentialLayout"));
    layout->Initialize(&generator, &host);
    Settle();
  }
  ~SequentialRun() {
    layout->Finalize();
    generator.Finalize();
  }

  ILayout& Layout() override { return *layout; }
  bool Pass() override {
    if (!layout->RequiresLayout()) return false;
    layout->PerformLayout();
    return true;
  }
  void Select() override {
    if (generator.GetRealizedItemCount() == 0) return;
    const int r = Between(0, generator.GetRealizedItemCount() - 1);
    log << " select(" << r << ")";
    generator.SelectRealizedIndex(r);
  }

  // The first broken invariant, or "".
  std::string Check() {
    const auto records = generator.GetRecords();
    const int count = static_cast<int>(records.size());
    const int head = generator.GetHeadIndex(), tail = generator.GetTailIndex();
    std::set<Node*> items;
    for (int r = 0; r < count; ++r) {
      const auto& record = records[r];
      if (record.Index < 0 || record.Index >= entries->GetCount()) return "record " + std::to_string(r) + " past the entries";
      if (r > 0) {
        const auto& before = records[r - 1];
        const int expected = before.IsHeader ? before.Index : before.Index + 1;
        if (record.Index != expected || (before.IsHeader && record.IsHeader))
          return "records " + std::to_string(r - 1) + " and " + std::to_string(r) + " are not consecutive";
      }
      if (record.IsHeader && record.Index > 0 &&
          !Boundary(entries->values[record.Index], entries->values[record.Index - 1]))
        return "a header at record " + std::to_string(r) + " where no group starts";
      if (record.IsHidden != (r < head || r > tail)) return "record " + std::to_string(r) + " hidden wrongly";
      if (record.IsRealized) {
        if (!items.insert(record.Node).second) return "an item in two records";
        const auto found = shown.find(record.Item);
        if (found == shown.end() || found->second != entries->values[record.Index])
          return "record " + std::to_string(r) + " shows another entry";
        if (record.Item->GetSelected() != (r == generator.GetSelectedIndex()))
          return "record " + std::to_string(r) + " reads another selection";
      }
    }
    if (count > 0 && !(0 <= head && head <= tail && tail < count)) return "the window lies outside the run";
    bool unique = true;
    if (Children(unique) != items || !unique) return "the list's children are not the realized items";
    return "";
  }

  // Scrolls from the top of the list to its end; every entry must pass by, in order, and every
  // header must stand where a group starts.
  std::string Sweep() {
    layout->DisableMomentum();  // clamped at both ends
    for (int i = 0; i < 200 && generator.HasItemsBeforeHead(); ++i) {
      layout->ApplyScrollDelta(Vector3F(0, -90, 0));
      Settle();
    }
    for (int i = 0; i < 5; ++i) {
      layout->ApplyScrollDelta(Vector3F(0, -90, 0));
      Settle();
    }
    std::vector<int> seen;
    std::set<int> passed;
    for (int i = 0; i < 400; ++i) {
      std::vector<std::pair<float, int>> visible;  // top, entry
      for (const auto& record : generator.GetRecords())
        if (record.IsRealized && !record.IsHeader && record.Item->GetVisible())
          visible.emplace_back(-Vector3F(record.Node->GetPosition().Get()).y, shown[record.Item]);
      std::sort(visible.begin(), visible.end());
      for (const auto& [top, entry] : visible)
        if (passed.insert(entry).second) seen.push_back(entry);
      const float before = layout->GetScrollOffset().y;
      layout->ApplyScrollDelta(Vector3F(0, 90, 0));
      Settle();
      if (!generator.HasItemsAfterTail() && layout->GetScrollOffset().y == before) break;
    }
    layout->EnableMomentum();
    Settle();
    return seen == entries->values ? "" : "scrolling through the list does not pass every entry in order";
  }

  bindingtest::ModuleState state;
  GroupedGenerator generator{entries.get(), shown};
  SequentialLayout* layout = nullptr;
};

// ---- the tile list -------------------------------------------------------------------------------

// Items remember the entry they show.
class TileGenerator : public listtest::TestGenerator {
 public:
  TileGenerator(ICollection<int>* collection, std::map<IListItem*, int>& shown)
      : TestGenerator(collection), m_shown(shown) {
    onFree = [this](IListItem* item) { m_shown.erase(item); };
  }
  void FireItemCreated(const int& entry, IListItem* item) override {
    m_shown[item] = entry;
    TestGenerator::FireItemCreated(entry, item);
  }

 private:
  std::map<IListItem*, int>& m_shown;
};

// Every realized index with its item.
struct Realized : IRealizedItemCallback {
  void RealizedItemCallback(unsigned index, IListItem* item, bool, void*) override { items.emplace_back(index, item); }
  std::vector<std::pair<unsigned, IListItem*>> items;
};

struct TileRun : RandomRun {
  explicit TileRun(unsigned seed) : RandomRun(seed) {
    for (int i = 0; i < 40; ++i) entries->values.push_back(NewEntry(i));
    host.viewport = Vector3F(80, 120, 0);
    layout.SetItemSize(40, 40, 0);
    generator.Initialize(&host, &platform, &library);
    layout.Initialize(&generator, &host);
    Settle();
  }
  ~TileRun() {
    layout.Finalize();
    generator.Finalize();
  }

  ILayout& Layout() override { return layout; }
  bool Pass() override {
    if (!layout.RequiresLayout()) return false;
    layout.PerformLayout();
    return true;
  }
  void Select() override {
    const int index = Between(-1, entries->GetCount() - 1);
    log << " select(" << index << ")";
    generator.SelectIndex(index);
  }

  std::string Check() {
    Realized realized;
    generator.ForEachRealizedItem(&realized, nullptr);
    std::set<Node*> items;
    for (const auto& [index, item] : realized.items) {
      if (static_cast<int>(index) >= entries->GetCount()) return "index " + std::to_string(index) + " past the entries";
      if (!items.insert(item).second) return "an item at two indexes";
      const auto found = shown.find(item);
      if (found == shown.end() || found->second != entries->values[index])
        return "index " + std::to_string(index) + " shows another entry";
      if (item->GetSelected() != (static_cast<int>(index) == generator.GetSelectedIndex()))
        return "index " + std::to_string(index) + " reads another selection";
    }
    bool unique = true;
    if (Children(unique) != items || !unique) return "the list's children are not the realized items";
    return Visible();
  }
  // The visible range is realized.
  std::string Visible() {
    for (int i = layout.GetVisibleHeadIndex(); i < layout.GetVisibleHeadIndex() + layout.GetVisibleCount(); ++i)
      if (!generator.GetItem(static_cast<unsigned>(i))) return "visible index " + std::to_string(i) + " not realized";
    return "";
  }
  std::string Sweep() {
    const float end = layout.GetMaxScrollOffset().y;
    for (float y = 0; y <= end + 120; y += 100) {
      layout.SetScrollOffset(Vector3F(0, y, 0));
      Settle();
      if (std::string broken = Check(); !broken.empty()) return "scrolled to " + std::to_string(y) + ": " + broken;
    }
    return "";
  }

  TileGenerator generator{entries.get(), shown};
  TileLayout layout;
};

// The last steps of a run's log.
std::string Tail(const std::string& log) { return log.size() > 400 ? log.substr(log.size() - 400) : log; }

template <class Run>
void RandomRuns(int runs, int steps) {
  const RunSettings settings = Settings(runs, steps);
  for (int run = 0; run < settings.runs; ++run) {
    const unsigned seed = settings.seed + static_cast<unsigned>(run);
    Run list(seed);
    for (int step = 0; step < settings.steps; ++step) {
      list.Step();
      const std::string broken = list.Check();
      ASSERT_EQ(broken, "") << "seed " << seed << ", step " << step << ", after ..." << Tail(list.log.str());
    }
    ASSERT_EQ(list.Sweep(), "") << "seed " << seed << ", after ..." << Tail(list.log.str());
  }
}

TEST(RandomEdits, AGroupedSequentialListStaysWholeThroughRandomEdits) { RandomRuns<SequentialRun>(150, 250); }

TEST(RandomEdits, ATileListStaysWholeThroughRandomEdits) { RandomRuns<TileRun>(60, 250); }

}  // namespace
