// ListTestDoubles.h - stand-ins for the parties around layouts and generators: the list that hosts
// items (its dispatcher pumped by the tests), a platform, two collections the tests fill and
// announce by hand (one with entries, one with a count alone), and a generator over int that makes
// plain component items, with head and tail items at will, counting the ones it frees.
#pragma once

#include <functional>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tessel7/foundation/ThreadDispatcher.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/IItemHost.h"
#include "tessel7/lists/ItemGeneratorBase.h"
#include "tessel7/scene/Platform.h"

namespace listtest {

using namespace tessel7;

// The list: items become children of its node; the viewport is set and the dispatcher pumped by
// the tests.
struct StandInHost : IItemHost {
  void HostItem(Node* item) override {
    if (item) node.Attach(item);
  }
  void UnhostItem(Node* item) override {
    if (item) node.Detach(item);
  }
  Vector3F GetViewport() override { return viewport; }
  Node* GetHostObject() override { return &node; }
  void RequestUpdate() override { ++updates; }
  CThreadDispatcher* GetDispatcher() override {
    ++dispatcherAsked;
    return withDispatcher ? &dispatcher : nullptr;
  }

  Vector3F viewport{240, 320, 0};  // set by the tests
  Node node;
  CThreadDispatcher dispatcher;
  bool withDispatcher = true;
  int dispatcherAsked = 0;
  int updates = 0;
};

struct StandInPlatform : Platform {
  bool RegisterPlugins() override { return false; }
  bool CreateStage(Stage**) override { return false; }
  bool CreateAsset(const char16_t*, Asset**) override { return false; }
  bool CreateCharacter(const char16_t*, boost::intrusive_ptr<BaseCharacter>&) override { return false; }
  bool OpenScriptBindings(lua_State*) override { return false; }
};

// Entries set by the tests, announcing insertions and removals of several entries at once.
struct Entries : ICollection<int> {
  int GetCount() const override { return static_cast<int>(values.size()); }
  const int& GetItem(int index) const override { return values.at(index); }
  void Insert(int at, const std::vector<int>& added) {
    values.insert(values.begin() + at, added.begin(), added.end());
    ItemsAdded.Fire(at, static_cast<int>(added.size()));
  }
  void Erase(int at, int count) {
    values.erase(values.begin() + at, values.begin() + at + count);
    ItemsRemoved.Fire(at, count);
  }
  std::vector<int> values;
};

// A collection whose count and notifications the tests set by hand; entry k is 10 * k.
struct ScriptedCollection : ICollection<int> {
  int GetCount() const override { return count; }
  const int& GetItem(int index) const override {
    entry = 10 * index;
    return entry;
  }
  int count = 0;
  mutable int entry = 0;
};

// Entry, head and tail items are plain component items; every one freed is counted.
class TestGenerator : public ItemGeneratorBase<int> {
 public:
  using ItemGeneratorBase::ItemGeneratorBase;
  using ItemGeneratorBase::GetPendingCleanup;
  using ItemGeneratorBase::IsCleanupPending;

  ostrim::SwigScriptObject GetScriptObject() override { return {nullptr, this, 0}; }
  IListItem* CreateItemNode(const int&) override { return new ComponentListItem; }
  bool HasHeadItem() const override { return head; }
  IListItem* CreateHeadItem() override { return new ComponentListItem; }
  bool HasTailItem() const override { return tail; }
  IListItem* CreateTailItem() override { return new ComponentListItem; }
  void FreeItem(IListItem* item) override {
    Freeing(item);
    ItemGeneratorBase::FreeItem(item);
  }
  void FreeHeadItem(IListItem* item) override {
    Freeing(item);
    ItemGeneratorBase::FreeHeadItem(item);
  }
  void FreeTailItem(IListItem* item) override {
    Freeing(item);
    ItemGeneratorBase::FreeTailItem(item);
  }

  bool head = false;
  bool tail = false;
  int freed = 0;                           // items deleted by the generator
  std::function<void(IListItem*)> onFree;  // told of each before it goes

 private:
  void Freeing(IListItem* item) {
    ++freed;
    if (onFree) onFree(item);
  }
};

}  // namespace listtest
