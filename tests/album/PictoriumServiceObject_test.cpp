// Tests of the service object: its ids, the host binding, the record it fills, the accessors and
// its counted memory.
#include "PictoriumServiceObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CountedAlloc.h"
#include "ServiceDoubles.h"
#include "support/CapturedDebugOutput.h"

namespace {

using albumtest::TestApplication;
using albumtest::TestHost;
using albumtest::TestStore;

// Gives each test a fresh service object and checks afterwards that it left nothing behind.
// TearDown expects to hold the last reference, so a test that releases the object itself must set
// service to null. A TestHost local to a test is gone before TearDown runs, so a test that binds
// one must call Shutdown or release the service before it ends.
class PictoriumServiceObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the object is created, so that the object's own memory counts in the comparison
    // in TearDown.
    usedBefore = g_UsedSize.load();
    service = createServiceInstance();
    ASSERT_NE(service, nullptr);
  }
  void TearDown() override {
    if (service) {
      EXPECT_EQ(service->Release(), 0);
    }
    EXPECT_EQ(g_ServiceObject, nullptr);
    EXPECT_EQ(g_UsedSize.load(), usedBefore);
  }
  // Puts the doubles under the names the service looks up. The map only holds pointers to fixture
  // members, which outlive the TearDown that releases the service.
  void OfferBoth(TestHost& host) {
    host.services[u"OrvantaApplication"] = &application;
    host.services[u"OrvantaStore"] = &store;
  }

  int32_t usedBefore = 0;
  ServiceObject* service = nullptr;
  TestApplication application;
  TestStore store;
};

TEST_F(PictoriumServiceObjectTest, AnswersItsTwoIdsOnly) {
  EXPECT_EQ(g_ServiceObject, service);
  struct Case {
    uint32_t id;
    int32_t answer;
  };
  // ServiceId puts the first letter in the lowest byte, so "IBAF" is 0x46414249. The refused ids
  // include the same letters in reverse byte order, 0x49424146, and a value one below the right
  // one.
  for (Case c : std::vector<Case>{{0x46414249, 1}, {0x76534D49, 1}, {ServiceId("IBAF"), 1}, {ServiceId("IMSv"), 1},
                                  {0, 0}, {0x49424146, 0}, {kApplicationServiceId, 0}, {0x46414248, 0}}) {
    // A known pointer that is not null lets the refused cases show that out is left untouched.
    void* out = &application;
    EXPECT_EQ(service->QueryInterface(c.id, &out), c.answer) << std::hex << c.id;
    if (c.answer) {
      EXPECT_EQ(out, service);
      // A successful query adds a reference, and giving it back leaves the 1 from creation.
      EXPECT_EQ(service->Release(), 1);
    } else {
      EXPECT_EQ(out, &application);
    }
  }
  EXPECT_EQ(service->Idle(), 0);
}

TEST_F(PictoriumServiceObjectTest, BindsTheHostAndItsServices) {
  TestHost host;
  OfferBoth(host);
  EXPECT_EQ(service->Initialize(&host), 1);
  // Each double starts at a count of 1, so 2 means that the service holds exactly one reference to
  // it.
  EXPECT_EQ(host.count, 2);
  ASSERT_EQ(host.modules.count(u"pictorium_svc"), 1u);
  EXPECT_NE(host.modules[u"pictorium_svc"], nullptr);
  EXPECT_EQ(application.count, 2);
  EXPECT_EQ(store.count, 2);

  // The accessor adds a reference for its caller, taking the count from 2 to 3. Unless it is given
  // back through ReleaseInterface, the count after Shutdown would not return to 1.
  ApplicationService* shell = GetApplicationService();
  EXPECT_EQ(shell, &application);
  EXPECT_EQ(application.count, 3);
  ReleaseInterface(shell);
  StoreService* settings = GetStoreService();
  EXPECT_EQ(settings, &store);
  ReleaseInterface(settings);
  ReleaseInterface(nullptr);

  EXPECT_EQ(service->Shutdown(), 1);
  EXPECT_TRUE(host.modules.empty());
  EXPECT_EQ(host.count, 1);
  EXPECT_EQ(application.count, 1);
  EXPECT_EQ(store.count, 1);
  EXPECT_EQ(GetApplicationService(), nullptr);
  EXPECT_EQ(GetStoreService(), nullptr);
}

TEST_F(PictoriumServiceObjectTest, AHostWithoutTheServicesOrRefusingTheirIdsLeavesThemNull) {
  TestHost neither;
  EXPECT_EQ(service->Initialize(&neither), 1);
  EXPECT_EQ(GetApplicationService(), nullptr);
  EXPECT_EQ(GetStoreService(), nullptr);

  TestHost refusing;
  OfferBoth(refusing);
  // With the ids swapped, both services are found by name but refuse the id they are asked for.
  // The counts of 1 below show that the failed attempts keep no reference.
  application.answers = kStoreServiceId;
  store.answers = kApplicationServiceId;
  EXPECT_EQ(service->Initialize(&refusing), 1);
  EXPECT_EQ(GetApplicationService(), nullptr);
  EXPECT_EQ(GetStoreService(), nullptr);
  EXPECT_EQ(application.count, 1);
  EXPECT_EQ(store.count, 1);
  service->Shutdown();
}

TEST_F(PictoriumServiceObjectTest, ASecondHostReplacesTheFirst) {
  TestHost first, second;
  OfferBoth(first);
  service->Initialize(&first);
  // No Shutdown comes between, so Initialize itself has to let go of the first host, whose count
  // falls back to 1.
  EXPECT_EQ(service->Initialize(&second), 1);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 2);
  EXPECT_EQ(second.modules.count(u"pictorium_svc"), 1u);
  // The services found through the first host stay until a host offers others.
  EXPECT_EQ(application.count, 2);
  EXPECT_EQ(service->Shutdown(), 1);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(application.count, 1);
}

TEST_F(PictoriumServiceObjectTest, ShutdownWithoutAHostReturnsZero) {
  EXPECT_EQ(service->Shutdown(), 0);
  TestHost host;
  service->Initialize(&host);
  service->Shutdown();
  // The first Shutdown has already unbound the host, so a repeated call answers as if there had
  // never been one.
  EXPECT_EQ(service->Shutdown(), 0);
}

TEST_F(PictoriumServiceObjectTest, TheLastReleaseLetsGoOfEverything) {
  TestHost host;
  OfferBoth(host);
  service->Initialize(&host);
  // Without a Shutdown before it, the last Release has to unbind the host and drop both services
  // by itself.
  EXPECT_EQ(service->Release(), 0);
  service = nullptr;
  EXPECT_EQ(GetApplicationService(), nullptr);
  EXPECT_EQ(GetStoreService(), nullptr);
  EXPECT_EQ(host.count, 1);
  EXPECT_EQ(application.count, 1);
  EXPECT_EQ(store.count, 1);
}

TEST_F(PictoriumServiceObjectTest, GetInfoSetsTheNamesAndClearsTheFlag) {
  ServiceInfo info;
  // Filling the fields beforehand shows that GetInfo overwrites old values instead of relying on
  // an empty structure.
  info.flag = 7;
  info.serviceName = platform::SysAllocString(u"Other");
  info.storeServiceName = platform::SysAllocString(u"OldStore");
  EXPECT_EQ(service->GetInfo(&info), 1);
  EXPECT_EQ(info.flag, 0);
  EXPECT_EQ(std::u16string(info.serviceName), u"PictoriumService");
  EXPECT_EQ(std::u16string(info.applicationServiceName), u"OrvantaApplication");
  EXPECT_EQ(std::u16string(info.storeServiceName), u"OrvantaStore");
  // The length counts characters without the terminator: 7 for "Orvanta" and 5 for "Store".
  EXPECT_EQ(platform::SysStringLen(info.storeServiceName), 12u);
  // The strings belong to the caller once GetInfo has returned.
  for (platform::Bstr name : {info.serviceName, info.applicationServiceName, info.storeServiceName})
    platform::SysFreeString(name);
}

TEST(AssignBstr, KeepsTheSameTextAndClearsOnNull) {
  platform::Bstr target = nullptr;
  AssignBstr(&target, u"one");
  platform::Bstr held = target;
  // The source here is the target's own string. Freeing the old text before copying the new would
  // read freed memory, so the same pointer has to stay.
  AssignBstr(&target, held);
  EXPECT_EQ(target, held);
  AssignBstr(&target, nullptr);
  EXPECT_EQ(target, nullptr);
}

TEST(CreateServiceInstance, GivesNullWhenMemoryIsShort) {
  int32_t usedBefore = g_UsedSize.load();
  // The hook makes each counted allocation fail while it is set. It must be removed again, or the
  // tests that follow would run short of memory too.
  SetCountedAllocFailure([](size_t) { return true; });
  EXPECT_EQ(createServiceInstance(), nullptr);
  SetCountedAllocFailure(nullptr);
  EXPECT_EQ(g_ServiceObject, nullptr);
  EXPECT_EQ(g_UsedSize.load(), usedBefore);
}

TEST(CountedAlloc, ResizingAndFreeingBalanceTheCountAndTheReportShowsIt) {
  int32_t usedBefore = g_UsedSize.load();
  void* block = CountedAlloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_UsedSize.load(), usedBefore + 10);
  // Resizing moves the count by the difference, here 290 bytes, and not by the whole new size.
  block = CountedRealloc(block, 300);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_UsedSize.load(), usedBefore + 300);
  SetCountedAllocFailure([](size_t) { return true; });
  // A failed resize leaves the old block valid and still counted at 300 bytes, so the result must
  // not overwrite block, which is freed below.
  EXPECT_EQ(CountedRealloc(block, 600), nullptr);
  SetCountedAllocFailure(nullptr);
  EXPECT_EQ(g_UsedSize.load(), usedBefore + 300);

  t7test::CapturedDebugOutput output;
  ReportUsedSize();
  EXPECT_TRUE(output.Contains("\tName: PictoriumService , Used size:" + std::to_string(usedBefore + 300) + "\n"))
      << output.Text();
  CountedFree(block);
  EXPECT_EQ(g_UsedSize.load(), usedBefore);
}

}  // namespace
