// Tests of the windows shared between the processes of a device root: another process's window is
// found by class and by class and title, a message posted to it arrives there, it comes to the front
// and is gone from every search once its process is killed.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/process.h"
#include "platform/window.h"
#include "support/Eventually.h"
#include "support/TempDeviceRoot.h"

using namespace platform;
using namespace platform::window;

namespace {

using t7test::Eventually;

TEST(WindowSharing, AnotherProcesssWindowIsFoundPostedToBroughtForwardAndGoesWithItsProcess) {
  t7test::TempDeviceRoot root;
  process::Started child;
  ASSERT_TRUE(process::Start(u"PlatformWindowChild.exe", u"ChildClass \"The Child\"", &child));
  Handle found = nullptr;
  ASSERT_TRUE(Eventually([&] { return (found = Find(u"ChildClass")) != nullptr; }));

  EXPECT_EQ(Find(u"childclass", u"THE CHILD"), found) << "class and title, without regard to case";
  EXPECT_EQ(Find({}, u"The Child"), found);
  EXPECT_EQ(Find(u"ChildClass", u"Another"), nullptr);
  EXPECT_EQ(Find(u"ChildClass"), found) << "the same handle each time";
  EXPECT_TRUE(IsWindow(found));
  EXPECT_EQ(ClassName(found), u"ChildClass");
  EXPECT_EQ(GetText(found), u"The Child");
  EXPECT_FALSE(IsVisible(found));

  EXPECT_TRUE(Post(found, msg::kUser, 7, 0));
  EXPECT_TRUE(Eventually([&] { return GetText(found) == u"got 7"; })) << "handled in its own process";

  EXPECT_TRUE(BringToFront(found));
  EXPECT_EQ(GetForeground(), found);
  EXPECT_EQ(ClassName(GetForeground()), u"ChildClass");
  EXPECT_TRUE(Eventually([&] { return IsVisible(found) && GetText(found) == u"focused"; }))
      << "shown and given the focus by its own process";

  ASSERT_EQ(::kill(child.processId, SIGKILL), 0);
  EXPECT_TRUE(Eventually([&] { return Find(u"ChildClass") == nullptr; })) << "even before it is reaped";
  EXPECT_EQ(process::Wait(child.processId, 10000), 128 + SIGKILL);
  EXPECT_FALSE(IsWindow(found));
  EXPECT_FALSE(Post(found, msg::kUser, 8, 0));
  EXPECT_FALSE(BringToFront(found));
  EXPECT_EQ(GetForeground(), nullptr);
  EXPECT_EQ(ClassName(found), u"");
  SetForeground(nullptr);
}

TEST(WindowSharing, WindowsOfAnotherDeviceRootAreNotFound) {
  t7test::TempDeviceRoot root;
  process::Started child;
  ASSERT_TRUE(process::Start(u"PlatformWindowChild.exe", u"RootedClass Rooted", &child));
  ASSERT_TRUE(Eventually([&] { return Find(u"RootedClass") != nullptr; }));
  {
    t7test::TempDeviceRoot other;
    EXPECT_EQ(Find(u"RootedClass"), nullptr) << "another device, other windows";
  }
  ::kill(child.processId, SIGKILL);
  process::Wait(child.processId, 10000);
}

}  // namespace
