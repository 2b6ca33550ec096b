// LibraryGenerator_test.cpp - items made from library components share the list's frame span.
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "tessel7/lists/LibraryGenerator.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/scene/Library.h"

namespace {

using namespace tessel7;
using Bstrlib::BString;

TEST(LibraryGenerator, ItemsAreComponentItemsWithTheHostsDuration) {
  t7test::CapturedTrace trace;
  listtest::StandInHost host;
  listtest::StandInPlatform platform;
  Library library;
  host.node.SetDuration(77);
  boost::intrusive_ptr<VectorNotify<BString>> names(new VectorNotify<BString>);
  names->push_back(u"first");
  LibraryGenerator<BString> generator(names.get(), nullptr, u"main", 3);
  EXPECT_FALSE(generator.HasHeadItem());
  EXPECT_FALSE(generator.HasTailItem());
  EXPECT_EQ(generator.GetScriptObject().object, static_cast<void*>(&generator));
  generator.Initialize(&host, &platform, &library);
  BString received;
  struct Receiver {
    BString* received;
    void Created(const BString& entry, IListItem*) { *received = entry; }
  } receiver{&received};
  generator.ItemCreated.ConnectMember(&receiver, &Receiver::Created);

  IListItem* item = generator.RealizeItem(0);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->TypeOf(u"ComponentListItem"));
  EXPECT_EQ(item->GetDuration(), 77);
  EXPECT_TRUE(received == BString(u"first"));
  // The library was given no components, so the lookup fails and is traced, yet RealizeItem still
  // returns an item.
  EXPECT_TRUE(trace.Contains("IsInitialized()")) << "the item component was not found";
  generator.Finalize();
}

}  // namespace
