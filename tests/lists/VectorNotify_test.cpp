// VectorNotify_test.cpp - the observable vector: what each change does and announces, calls out of
// range, and the count shared by scripts and generators.
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

#include "ListScriptTest.h"
#include "support/CapturedTrace.h"
#include "tessel7/lists/VectorNotify.h"

namespace {

using Bstrlib::BString;
using ostrim::LuaObjectRef;

// Records the collection's notifications as text, with the count each handler read.
struct NotifyLog {
  // The handlers are bound to this log's own address, so it must stay where it was built for as
  // long as the collection can still fire. Whatever changed before the log was constructed goes
  // unrecorded.
  explicit NotifyLog(ICollectionNotify& c) : collection(c) {
    c.ItemsAdded.ConnectMember(this, &NotifyLog::Added);
    c.ItemsRemoved.ConnectMember(this, &NotifyLog::Removed);
  }
  void Added(int index, int count) { Note("added", index, count); }
  void Removed(int index, int count) { Note("removed", index, count); }
  // The count is read inside the handler, so the text also shows when the firing came: push_back
  // on {1, 2} must give "added(2,1) count 3", while a count of 2 would mean it fired before the
  // entry was stored.
  void Note(const char* what, int index, int count) {
    events.push_back(std::string(what) + "(" + std::to_string(index) + "," + std::to_string(count) + ") count " +
                     std::to_string(collection.GetCount()));
  }
  ICollectionNotify& collection;
  std::vector<std::string> events;
};

// Stays below GetCount, so reading the contents adds no out-of-range line to a trace that is being
// captured at the time.
std::vector<int> Contents(const VectorNotify<int>& v) {
  std::vector<int> out;
  for (int i = 0; i < v.GetCount(); ++i) out.push_back(v.GetItem(i));
  return out;
}

// Counts deletions of the collections it makes.
struct CountedVector : VectorNotify<int> {
  // The counter belongs to the test and must outlive the collection; being outside the object, it
  // can still be read once the object is gone.
  explicit CountedVector(int& deleted) : m_deleted(deleted) {}
  ~CountedVector() override { ++m_deleted; }
  int& m_deleted;
};

TEST(VectorNotify, EachChangeTouchesOneEntryAndAnnouncesItAfterwards) {
  struct Case {
    const char* name;
    std::vector<int> before;
    void (*change)(VectorNotify<int>&);
    std::vector<int> after;
    std::string event;
  };
  const Case cases[] = {
      {"push_back on empty", {}, [](VectorNotify<int>& v) { v.push_back(7); }, {7}, "added(0,1) count 1"},
      {"push_back", {1, 2}, [](VectorNotify<int>& v) { v.push_back(7); }, {1, 2, 7}, "added(2,1) count 3"},
      {"insert at count", {1, 2}, [](VectorNotify<int>& v) { v.insert(2, 7); }, {1, 2, 7}, "added(2,1) count 3"},
      {"insert at 0", {1, 2}, [](VectorNotify<int>& v) { v.insert(0, 7); }, {7, 1, 2}, "added(0,1) count 3"},
      {"pop_back of one", {5}, [](VectorNotify<int>& v) { v.pop_back(); }, {}, "removed(0,1) count 0"},
      {"pop_back", {1, 2, 3}, [](VectorNotify<int>& v) { v.pop_back(); }, {1, 2}, "removed(2,1) count 2"},
      {"remove(0) of three", {1, 2, 3}, [](VectorNotify<int>& v) { v.remove(0); }, {2, 3}, "removed(0,1) count 2"},
      {"remove(1)", {1, 2, 3}, [](VectorNotify<int>& v) { v.remove(1); }, {1, 3}, "removed(1,1) count 2"},
  };
  for (const Case& c : cases) {
    VectorNotify<int> v;
    for (int value : c.before) v.push_back(value);
    // Connected after the filling loop, so the log holds only what the change under test fires.
    NotifyLog log(v);
    c.change(v);
    EXPECT_EQ(Contents(v), c.after) << c.name;
    // Comparing the whole list with a single entry also fails on a second or a missing
    // notification.
    EXPECT_EQ(log.events, std::vector<std::string>{c.event}) << c.name;
  }
}

TEST(VectorNotify, CallsOutOfRangeChangeNothingFireNothingAndTrace) {
  struct Case {
    const char* name;
    std::vector<int> before;
    void (*call)(VectorNotify<int>&);
    const char* trace;
  };
  const Case cases[] = {
      {"insert past count", {1, 2}, [](VectorNotify<int>& v) { v.insert(3, 9); },
       "VectorNotify::insert: index 3 out of range (count 2)\n"},
      {"insert below 0", {1, 2}, [](VectorNotify<int>& v) { v.insert(-1, 9); },
       "VectorNotify::insert: index -1 out of range (count 2)\n"},
      {"remove at count", {1, 2}, [](VectorNotify<int>& v) { v.remove(2); },
       "VectorNotify::remove: index 2 out of range (count 2)\n"},
      {"remove on empty", {}, [](VectorNotify<int>& v) { v.remove(0); },
       "VectorNotify::remove: index 0 out of range (count 0)\n"},
      {"pop_back on empty", {}, [](VectorNotify<int>& v) { v.pop_back(); }, "VectorNotify::pop_back: empty\n"},
      {"GetItem past count", {1, 2}, [](VectorNotify<int>& v) { EXPECT_EQ(v.GetItem(2), 0); },
       "VectorNotify::GetItem: index 2 out of range (count 2)\n"},
  };
  for (const Case& c : cases) {
    VectorNotify<int> v;
    for (int value : c.before) v.push_back(value);
    NotifyLog log(v);
    t7test::CapturedTrace trace;
    c.call(v);
    EXPECT_EQ(Contents(v), c.before) << c.name;
    EXPECT_TRUE(log.events.empty()) << c.name;
    // The whole capture must be this one line, its newline included. The expected text is
    // converted because captured lines are UTF-16.
    EXPECT_EQ(trace.Lines(), std::vector<std::u16string>{Bstrlib::BString::__UTF8ToBString(c.trace).CStr()})
        << c.name;
  }

  // Entry types other than int also get an empty value from a failed GetItem: a string of length 0
  // and a reference without a proxy. Each of the two calls traces once.
  t7test::CapturedTrace trace;
  VectorNotify<BString> strings;
  EXPECT_EQ(strings.GetItem(-1).length(), 0);
  VectorNotify<LuaObjectRef> values;
  EXPECT_EQ(values.GetItem(0).GetProxy(), nullptr);
  EXPECT_EQ(trace.Lines().size(), 2u);
}

TEST(VectorNotify, ASharedCollectionGoesWithItsLastHolder) {
  int deleted = 0;
  auto* collection = new CountedVector(deleted);
  collection->AddRef();  // the script object's reference
  boost::intrusive_ptr<ICollection<int>> generator(collection);
  // One reference from AddRef and one from the intrusive_ptr make 2, so a new collection starts at
  // 0.
  EXPECT_EQ(collection->RefCount(), 2);
  ostrim::ReleaseRefCountedScriptObject(static_cast<ostrim::RefCountBase*>(collection));  // the script collects
  EXPECT_EQ(deleted, 0);
  // The raw pointer is still usable here only because the generator holds the remaining reference;
  // after the reset below it dangles.
  collection->push_back(1);
  EXPECT_EQ(collection->GetCount(), 1);
  generator.reset();
  EXPECT_EQ(deleted, 1);
}

TEST(VectorNotify, ACollectionReleasedByAHandlerLivesUntilTheFiringEnds) {
  int deleted = 0;
  boost::intrusive_ptr<ICollection<int>> holder(new CountedVector(deleted));
  // A plain pointer that adds nothing to the count, so the holder's reference is the only one when
  // the firing starts.
  ICollection<int>* collection = holder.get();
  std::vector<int> counts;
  struct Handlers {
    boost::intrusive_ptr<ICollection<int>>* holder;
    ICollection<int>* collection;
    std::vector<int>* counts;
    void Release(int, int) { holder->reset(); }
    void Read(int, int) { counts->push_back(collection->GetCount()); }
  } handlers{&holder, collection, &counts};
  // The order matters: Release empties the holder first, so Read then reaches a collection nobody
  // outside the firing holds.
  collection->ItemsAdded.ConnectMember(&handlers, &Handlers::Release);
  collection->ItemsAdded.ConnectMember(&handlers, &Handlers::Read);
  static_cast<VectorNotify<int>*>(collection)->push_back(4);
  // Read ran after the release and saw the new entry, giving a count of 1; the deletion has
  // happened by the time push_back has returned.
  EXPECT_EQ(counts, std::vector<int>{1});
  EXPECT_EQ(deleted, 1);
}

using VectorNotifyScript = listtest::ListScriptTest;

TEST_F(VectorNotifyScript, AReleasedValueReachesAScriptAsNilWithoutShiftingTheOthers) {
  ASSERT_EQ(Run("value = {}"), "");
  VectorNotify<LuaObjectRef> values;
  values.push_back(L.Global("value"));
  // Releases the script value behind the proxy but leaves the entry in the vector, so GetItem(0)
  // is still in range and returns a reference that is no longer live.
  ostrim::LuaObjectTable::Release(values.GetItem(0).GetProxy());
  ASSERT_FALSE(values.GetItem(0).IsLive());

  // The value sits between two numbers so that a dropped argument would show: if nothing were
  // pushed for it, 2 would move into its place and the log would not read "1,nil,2".
  ostrim::event<void (*)(int, const LuaObjectRef&, int)> event;
  Connect(event, "function(before, value, after) note(before, tostring(value), after) end");
  event.Fire(1, values.GetItem(0), 2);
  EXPECT_EQ(Log(), "1,nil,2");
  // Passing the dead reference must leave nothing behind on the Lua stack.
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
