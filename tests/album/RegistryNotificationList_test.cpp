// Tests of the registry notifications: a change reaches the target with the value's data and the
// handle, a refused watch is not kept, and after RemoveAll no callback runs, not even one that had
// begun on another thread.
#include "RegistryNotificationList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/DevicePrograms.h"
#include "support/SeededRegistry.h"

namespace {

namespace registry = platform::registry;
using namespace std::chrono_literals;

constexpr const char16_t* kAlbumKey = u"Software\\Quenro\\QuenroAlbum";

// Records each callback; with `hold` set, a callback waits until released.
class Recorder : public RegistryChangeTarget {
 public:
  void OnRegistryChanged(uint32_t handle, const void* data, uint32_t size) override {
    std::unique_lock<std::mutex> lock(m_lock);
    ++inside;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !hold; });
    handles.push_back(handle);
    if (size == 4) values.push_back(*static_cast<const uint32_t*>(data));
    --inside;
  }
  // Waits until `count` callbacks have ended, or one is held inside.
  void WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, 5s, [&] { return handles.size() >= count || inside > 0; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    hold = false;
    m_changed.notify_all();
  }

  bool hold = false;
  int inside = 0;
  std::vector<uint32_t> handles;
  std::vector<uint32_t> values;

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

// A fresh registry and a notification of "tickcount" for the recorder.
class RegistryNotificationListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = list.Add(registry::kLocalMachine, kAlbumKey, u"tickcount", &recorder);
    ASSERT_NE(handle, 0u);
  }

  t7test::SeededRegistry seeded;
  Recorder recorder;
  RegistryNotificationList list;
  uint32_t handle = 0;
};

TEST_F(RegistryNotificationListTest, AChangeReachesTheTargetUntilRemoveAll) {
  EXPECT_EQ(list.Add(nullptr, kAlbumKey, u"tickcount", &recorder), 0u);
  EXPECT_EQ(list.Count(), 1u);

  std::thread([] { registry::WriteDword(registry::kLocalMachine, kAlbumKey, u"tickcount", 7); }).join();
  registry::WriteDword(registry::kLocalMachine, kAlbumKey, u"sg_update", 1);
  recorder.WaitFor(1);
  EXPECT_EQ(recorder.handles, std::vector<uint32_t>{handle});
  EXPECT_EQ(recorder.values, std::vector<uint32_t>{7});

  list.RemoveAll();
  EXPECT_EQ(list.Count(), 0u);
  registry::WriteDword(registry::kLocalMachine, kAlbumKey, u"tickcount", 8);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.handles.size(), 1u);
}

TEST_F(RegistryNotificationListTest, AChangeByAnotherProcessReachesTheTarget) {
  platform::process::Started child;
  t7test::RegisterDevicePrograms();
  ASSERT_TRUE(platform::process::Start(u"AlbumTestChild.exe", u"42", &child));
  EXPECT_EQ(platform::process::Wait(child.processId, 10000), 0);
  recorder.WaitFor(1);
  list.RemoveAll();
  EXPECT_EQ(recorder.handles, std::vector<uint32_t>{handle});
  EXPECT_EQ(recorder.values, std::vector<uint32_t>{42});
}

TEST_F(RegistryNotificationListTest, RemoveAllWaitsForACallbackInFlight) {
  recorder.hold = true;
  std::thread writer([] { registry::WriteDword(registry::kLocalMachine, kAlbumKey, u"tickcount", 9); });
  recorder.WaitFor(1);
  ASSERT_EQ(recorder.inside, 1);
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    list.RemoveAll();
    removed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(removed.load());
  recorder.Release();
  remover.join();
  writer.join();
  EXPECT_TRUE(removed.load());
  EXPECT_EQ(recorder.values, std::vector<uint32_t>{9});
}

}  // namespace
