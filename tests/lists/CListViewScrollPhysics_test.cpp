// CListViewScrollPhysics_test.cpp - the gesture of a finger on a list: a table of gestures (press,
// moves and release at given heights and times) against the behaviours announced and the velocity,
// the screen-dependent defaults and the movement; then, with the stand-in scroll library, the
// instance made for a window and a layout, the input handed to it and its notifications turned
// into behaviours, a list let go beyond either end sent back; notifications from a thread of the
// library's own carried to the UI thread and handled there in order.
#include "tessel7/lists/CListViewScrollPhysics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/process.h"
#include "StandInLayout.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/ScopedVirtualClock.h"
#include "support/ScrollLibraryInUse.h"
#include "support/UiDispatcher.h"
#include "tessel7/scene/WMMessage.h"

namespace {

using tessel7::CListViewScrollPhysics;
namespace window = platform::window;

// The upright screen size for one test.
struct ScreenSize {
  ScreenSize(int width, int height) { platform::process::SetScreenSize(width, height); }
  // The size goes back to 480 x 640 and not to the one before, so these must not be nested. The
  // gesture table counts on that size.
  ~ScreenSize() { platform::process::SetScreenSize(480, 640); }
};

// The behaviour at every announcement.
struct Announcements {
  explicit Announcements(CListViewScrollPhysics& physics) : physics(physics) {
    physics.OnGestureNotify.ConnectMember(this, +[](Announcements* self) {
      // The behaviour is read inside the handler, so an entry shows what a listener sees at that
      // moment, not what the gesture ends with.
      self->behaviors.push_back(self->physics.GetCurrentBehavior());
    });
  }
  CListViewScrollPhysics& physics;
  std::vector<int> behaviors;
};

// ---- the engine's own detection ----------------------------------------------------------------------

enum Finger { kDown, kMove, kUp };
struct Touch {
  Finger finger;
  int y;
  // Counted from the press, not from the touch before. The times in a row must not fall, since
  // both table tests play them forward; two touches may share one time.
  uint32_t t;  // milliseconds after the press
};

struct GestureCase {
  const char* name;
  std::vector<Touch> touches;
  // The behaviour codes in order: 2 is held, 3 a tap, 4 a pan step, 5 the end of a pan and 6 a
  // flick. The press itself announces nothing, which is why swipes begin with 4.
  std::vector<int> announced;
  // Positive when the finger moves up, negative when it moves down, and 0 when the gesture does
  // not end in a flick.
  float velocity;
};

// A 480 x 640 screen: 42 pixels start a pan, velocities lie between 1 and 3, 100 pixels of span.
const GestureCase kGestures[] = {
    {"a quick tap", {{kDown, 200, 0}, {kUp, 200, 50}}, {2, 3}, 0},
    {"held, then let go", {{kDown, 200, 0}, {kMove, 205, 150}, {kUp, 205, 200}}, {2, 3}, 0},
    {"held, then panned slowly",
     {{kDown, 200, 0}, {kMove, 205, 150}, {kMove, 150, 600}, {kUp, 150, 900}}, {2, 4, 5}, 0},
    {"exactly the pan distance is no pan, one more is",
     {{kDown, 200, 0}, {kMove, 158, 20}, {kMove, 157, 30}, {kUp, 157, 30}}, {4, 5}, 0},
    {"the same height again adds nothing", {{kDown, 200, 0}, {kMove, 200, 150}, {kUp, 200, 160}}, {2, 3}, 0},
    {"a fast swipe up flicks at the highest velocity",
     {{kDown, 400, 0}, {kMove, 360, 10}, {kMove, 320, 20}, {kMove, 280, 30}, {kMove, 240, 40}, {kMove, 200, 50},
      {kMove, 160, 60}, {kMove, 120, 70}, {kUp, 80, 80}},
     {4, 4, 4, 4, 4, 4, 4, 6}, 3},
    {"the same swipe down flicks the other way",
     {{kDown, 80, 0}, {kMove, 120, 10}, {kMove, 160, 20}, {kMove, 200, 30}, {kMove, 240, 40}, {kMove, 280, 50},
      {kMove, 320, 60}, {kMove, 360, 70}, {kUp, 400, 80}},
     {4, 4, 4, 4, 4, 4, 4, 6}, -3},
    {"a short flick keeps its own velocity", {{kDown, 400, 0}, {kMove, 350, 40}, {kMove, 300, 80}, {kUp, 250, 120}},
     {4, 4, 4, 6}, 2.5f},
    {"a slow flick is raised to the lowest velocity",
     {{kDown, 400, 0}, {kMove, 355, 100}, {kMove, 310, 200}, {kUp, 265, 300}}, {4, 4, 4, 6}, 1},
    {"a finger that slows down at the end does not flick",
     {{kDown, 400, 0}, {kMove, 300, 10}, {kMove, 200, 20}, {kMove, 100, 30}, {kMove, 97, 60}, {kMove, 94, 90},
      {kMove, 91, 120}, {kUp, 91, 130}},
     {4, 4, 4, 5}, 0},
    {"slow panning is announced from the fourth small step on",
     {{kDown, 200, 0}, {kMove, 150, 10}, {kMove, 147, 20}, {kMove, 144, 30}, {kMove, 141, 40}, {kMove, 138, 50},
      {kMove, 135, 60}, {kMove, 132, 70}, {kMove, 135, 80}},
     {4, 4, 4}, 0},
    {"let go at the pan distance, fast: a flick without a pan", {{kDown, 200, 0}, {kMove, 158, 20}, {kUp, 158, 20}},
     {6}, 3},
};

TEST(CListViewScrollPhysicsTest, GesturesAnnounceTheirBehavioursAndFlicksTheirVelocity) {
  for (const GestureCase& c : kGestures) {
    t7test::ScopedVirtualClock clock(5000);
    CListViewScrollPhysics physics;
    Announcements announcements(physics);
    for (const Touch& touch : c.touches) {
      // Turns the time since the press into a step from the present: a touch at 20 after one at 10
      // gives 5020 - 5010, so the clock moves by 10.
      clock.Advance(5000 + touch.t - platform::TickCount());
      if (touch.finger == kDown) physics.MouseButtonDown(7, touch.y);
      // The x drifts with the time, so the table also shows that sideways travel does not change
      // what a vertical gesture announces.
      if (touch.finger == kMove) physics.MouseMove(7 + static_cast<int>(touch.t), touch.y);
      if (touch.finger == kUp) physics.MouseButtonUp(7, touch.y);
    }
    EXPECT_EQ(announcements.behaviors, c.announced) << c.name;
    // The short flick covers 150 pixels in 120 ms, 1.25 per ms, and 2.5 is twice that. On the same
    // scale the slow flick's 135 pixels in 300 ms give 0.9, raised to 1, and the fast swipe's 320
    // in 80 ms give 8, cut to 3.
    EXPECT_FLOAT_EQ(physics.GetVelocity(), c.velocity) << c.name;
  }
}

// Fed from the window messages of a finger, the physics takes each sample's time from its message:
// the same gestures handled a quarter of a second apart, as a busy machine might, are the same
// gestures.
intptr_t FeedPhysics(window::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The pointer is there only after the test has called SetLong. Messages sent while the window is
  // being created come earlier, so the pointer may be used only for the three finger messages,
  // which are posted later.
  auto* physics = reinterpret_cast<CListViewScrollPhysics*>(window::GetLong(w, window::kLongUserData));
  const int x = window::PointX(lParam), y = window::PointY(lParam);
  if (message == window::msg::kLButtonDown) physics->MouseButtonDown(x, y);
  if (message == window::msg::kMouseMove) physics->MouseMove(x, y);
  if (message == window::msg::kLButtonUp) physics->MouseButtonUp(x, y);
  return window::DefaultProcedure(w, message, wParam, lParam);
}

TEST(CListViewScrollPhysicsTest, SamplesTakeTheTimeOfTheirMessagesHoweverLateTheyAreHandled) {
  ASSERT_TRUE(window::RegisterClass({u"t7test.PhysicsFeeder", FeedPhysics, 0}));
  for (const GestureCase& c : kGestures) {
    t7test::ScopedVirtualClock clock(5000);
    CListViewScrollPhysics physics;
    Announcements announcements(physics);
    const window::Handle w = window::Create(u"t7test.PhysicsFeeder", u"", 0, 0, 0, 480, 640, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // This must come before any finger message is dispatched, because FeedPhysics follows the
    // pointer without a check.
    window::SetLong(w, window::kLongUserData, reinterpret_cast<intptr_t>(&physics));
    for (const Touch& touch : c.touches) {
      const uint32_t message = touch.finger == kDown ? window::msg::kLButtonDown
                               : touch.finger == kMove ? window::msg::kMouseMove
                                                       : window::msg::kLButtonUp;
      const int x = touch.finger == kMove ? 7 + static_cast<int>(touch.t) : 7;
      // The whole gesture is queued with its own times before any of it is handled. The
      // coordinates are packed into 16 bits each, which the table's small positive values fit.
      ASSERT_TRUE(window::PostWithTime(w, message, 0, window::MakeLong(uint16_t(x), uint16_t(touch.y)), 5000 + touch.t));
    }
    window::Message m;
    while (window::Peek(&m)) {
      // The clock runs away from the stamps: the second message is handled at 5500 even when it is
      // stamped 5010. A physics that read the clock instead would see every gesture as slow, and
      // the flicks would fail.
      clock.Advance(250);
      window::Dispatch(m);
    }
    EXPECT_EQ(announcements.behaviors, c.announced) << c.name;
    EXPECT_FLOAT_EQ(physics.GetVelocity(), c.velocity) << c.name;
    // The window holds a bare pointer to this round's physics, so it goes before the physics does,
    // and before its class is unregistered.
    window::Destroy(w);
  }
  EXPECT_TRUE(window::UnregisterClass(u"t7test.PhysicsFeeder"));
}

TEST(CListViewScrollPhysicsTest, AFingerLandingOnAFlickCatchesTheListAndPansIt) {
  t7test::ScopedVirtualClock clock;
  CListViewScrollPhysics physics;
  Announcements announcements(physics);
  // Puts the physics into a flick directly, without playing a gesture. Neither this nor the
  // catching press is announced, as the empty list below shows.
  physics.SetCurrentBehavior(CListViewScrollPhysics::kFlicking);
  physics.MouseButtonDown(10, 300);
  EXPECT_TRUE(physics.m_FlickInterrupted);
  EXPECT_EQ(physics.GetCurrentBehavior(), CListViewScrollPhysics::kPanning);
  EXPECT_TRUE(announcements.behaviors.empty());
  EXPECT_EQ(physics.GetFlickDirection(), 2);
  // The catch counts for one press only: now that the behaviour is panning and no longer a flick,
  // a second press clears the flag and starts an ordinary gesture.
  physics.MouseButtonDown(10, 300);
  EXPECT_FALSE(physics.m_FlickInterrupted);
  EXPECT_EQ(physics.GetCurrentBehavior(), CListViewScrollPhysics::kPressed);
}

TEST(CListViewScrollPhysicsTest, TheMovementIsMeasuredFromTheLastCall) {
  t7test::ScopedVirtualClock clock;
  CListViewScrollPhysics physics;
  EXPECT_EQ(physics.GetMovement(), 0) << "no samples";
  physics.MouseButtonDown(10, 300);
  physics.MouseMove(10, 250);
  physics.MouseMove(30, 250);  // sideways only: nothing
  // The sideways move added no sample, so the last position still has x 10 and not 30.
  EXPECT_EQ(physics.GetLastPosition(), (tessel7::Point{10, 250}));
  EXPECT_EQ(physics.GetMovement(), 50) << "up is positive";
  EXPECT_EQ(physics.GetMovement(), 0) << "nothing new";
  physics.MouseMove(10, 280);
  EXPECT_EQ(physics.GetMovement(), -30);
  // The history keeps ten samples; the index follows the oldest one out.
  for (int y = 281; y < 300; ++y) physics.MouseMove(10, y);
  EXPECT_EQ(physics.m_PanHistory.size(), 10u);
  // The samples were 300, 250, 280 and then 281 to 299, 22 in all, of which the last ten, 290 to
  // 299, remain. The sample at 280 where the last call stopped is gone, so the movement counts
  // from 290 and is -9, not -19.
  EXPECT_EQ(physics.GetMovement(), 290 - 299);
}

// A script may send any int as a position: those past any screen are held 2^24 pixels out, so the
// distances between them still fit (the undefined-behaviour sanitizer saw INT_MIN overflow here).
TEST(CListViewScrollPhysicsTest, PositionsPastAnyScreenAreHeldWhereTheirDistancesFit) {
  t7test::ScopedVirtualClock clock;
  CListViewScrollPhysics physics;
  physics.MouseButtonDown(INT_MIN, INT_MIN);
  clock.Advance(10);
  physics.MouseMove(INT_MAX, INT_MAX);
  EXPECT_EQ(physics.GetLastPosition(), (tessel7::Point{1 << 24, 1 << 24}));
  // The press is held at -2^24 and the move at 2^24, so the finger went down by 2^25 pixels, which
  // an int holds easily.
  EXPECT_EQ(physics.GetMovement(), -(2 << 24));
  clock.Advance(10);
  physics.MouseButtonUp(INT_MAX, INT_MIN);
  // The release is a sample too: it jumps from 2^24 back to -2^24, the same distance upwards.
  EXPECT_EQ(physics.GetMovement(), 2 << 24);
}

TEST(CListViewScrollPhysicsTest, TheDefaultsFollowTheScreensLargerSide) {
  {
    // The size is set before the physics is made, so that the constructor already meets it.
    ScreenSize screen(240, 320);
    CListViewScrollPhysics physics;
    EXPECT_EQ(physics.GetDistanceToPan(), 17);
    EXPECT_FLOAT_EQ(physics.GetVelocityFactor(), 1.0f);
    EXPECT_FLOAT_EQ(physics.m_MaxVelocity, 1.6f);
    EXPECT_FLOAT_EQ(physics.m_MinVelocity, 0.8f);
    EXPECT_EQ(physics.m_FlickRange, 40);
  }
  {
    ScreenSize screen(320, 240);  // the larger side decides, whichever it is
    // The same 17 as for 240 x 320, though the width is now the larger side.
    EXPECT_EQ(CListViewScrollPhysics().GetDistanceToPan(), 17);
  }
  {
    // With 480 as the larger side the bigger set of defaults applies: 42 pixels to pan instead of
    // 17, a factor of 2 and a flick range of 100.
    ScreenSize screen(320, 480);
    CListViewScrollPhysics physics;
    EXPECT_EQ(physics.GetDistanceToPan(), 42);
    EXPECT_FLOAT_EQ(physics.GetVelocityFactor(), 2.0f);
    EXPECT_EQ(physics.m_FlickRange, 100);
    EXPECT_EQ(physics.GetInitTimePeriod(), 100);
    EXPECT_FLOAT_EQ(physics.GetFlickUpThreshold(), 0.4f);
  }
}

TEST(CListViewScrollPhysicsTest, WithoutTheLibraryTheWindowFormOnlyKeepsTheLayout) {
  t7test::CapturedDebugOutput output;
  const tessel7::WMMessage gesture{nullptr, 281, 10, 0};
  // A window is named by its handle written in decimal digits, as the fixture below does it; the
  // letter at the end makes this no such number.
  const Bstrlib::BString none(u"12x");
  CListViewScrollPhysics invalid(&none, nullptr);
  EXPECT_TRUE(output.Contains("[CListViewScrollPhysics] HWND is invalid!\r\n"));
  // Without this the second check would be met by the first message.
  output.Clear();
  CListViewScrollPhysics nameless(nullptr, nullptr);  // a null name names no window
  EXPECT_TRUE(output.Contains("[CListViewScrollPhysics] HWND is invalid!\r\n"));
  EXPECT_EQ(nameless.m_Instance, nullptr);
  EXPECT_FALSE(nameless.OnQuenroGesture(gesture));
  nameless.SetHScroll(3);
  EXPECT_EQ(nameless.m_HScrollMode, 0) << "not stored without the library";
}

// ---- with the scroll library ----------------------------------------------------------------------

intptr_t QuietProcedure(window::Handle, uint32_t, uintptr_t, intptr_t) { return 0; }

// A layout whose extents the tests set.
struct ExtentLayout : listtest::StandInLayout {
  int GetScrollPos() override { return position; }
  // Content less viewport gives the furthest position: with the defaults below, 1000 - 200 = 800,
  // so the list may stand anywhere from 0 to 800.
  int GetAllItemsHeight() override { return content; }
  int GetViewportHeight() override { return viewport; }
  int position = 0;
  int content = 1000;
  int viewport = 200;
};

class CListViewScrollPhysicsLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window::RegisterClass({u"ScrollPhysicsList", &QuietProcedure});
    list = window::Create(u"ScrollPhysicsList", u"", 0, 0, 0, 240, 320, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // The physics takes its window as text, so the handle is written out in decimal and then
    // widened to 16-bit characters for the BString.
    const std::string digits = std::to_string(reinterpret_cast<uintptr_t>(list));
    name = Bstrlib::BString(std::u16string(digits.begin(), digits.end()).c_str());
  }
  void TearDown() override {
    window::Destroy(list);
    window::UnregisterClass(u"ScrollPhysicsList");
  }
  static ScriptedQuenroScroll* Scripted(const CListViewScrollPhysics& physics) {
    // The cast holds only because the fixture keeps the scripted library in use, whose instances
    // are of this type. A physics without an instance gives null, so the tests assert on the
    // result first.
    return static_cast<ScriptedQuenroScroll*>(physics.m_Instance);
  }

  // Stays in place for the whole test. Each physics is a local of a test body, so it gives its
  // instance back while the library is still there.
  t7test::ScrollLibraryInUse scrollLibrary;
  t7test::CapturedDebugOutput output;
  window::Handle list = nullptr;
  Bstrlib::BString name;
  ExtentLayout layout;
};

TEST_F(CListViewScrollPhysicsLibraryTest, TheWindowFormMakesAnInstanceForTheListAndItsLayout) {
  // Declared outside the block, because the instance counts into it when the physics is destroyed
  // at the block's end.
  int releases = 0;
  {
    CListViewScrollPhysics physics(&name, &layout);
    ScriptedQuenroScroll* instance = Scripted(physics);
    ASSERT_NE(instance, nullptr);
    instance->releases = &releases;
    // The limits are the layout's content height, viewport height and position, in that order.
    // TakeTold also empties the record, so each later check sees only what came since.
    EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"RegisterCallback", "SetLimits(1000,200,0)"}));
    EXPECT_EQ(layout.GetScrollInstance(), physics.m_Instance);
    EXPECT_EQ(layout.GetScrollWindow(), list);
    EXPECT_EQ(physics.m_Layout.get(), &layout);
  }
  EXPECT_EQ(releases, 1) << "released through the library";
  EXPECT_EQ(layout.GetScrollInstance(), nullptr) << "and no longer the layout's";

  CListViewScrollPhysics loose(&name, nullptr);
  ASSERT_NE(loose.m_Instance, nullptr);
  // With no layout to ask, the list gets a very long range and starts in its middle, leaving
  // 5000000 on either side.
  EXPECT_EQ(Scripted(loose)->TakeTold(),
            (std::vector<std::string>{"RegisterCallback", "SetLimits(10000000,500,5000000)"}));

  output.Clear();
  window::Destroy(list);
  ExtentLayout other;
  // The window is checked before the layout is touched: the name is still a good number, but
  // nothing is made, and the layout is neither kept nor given an instance.
  CListViewScrollPhysics gone(&name, &other);  // the window no longer exists
  EXPECT_EQ(gone.m_Instance, nullptr);
  EXPECT_EQ(other.GetScrollInstance(), nullptr);
  EXPECT_EQ(gone.m_Layout.get(), nullptr);
  EXPECT_EQ(output.Messages(), std::vector<std::u16string>{u"[CListViewScrollPhysics] HWND is invalid!\r\n"});
}

TEST_F(CListViewScrollPhysicsLibraryTest, TheFingerAndGestureMessagesGoToTheInstance) {
  t7test::ScopedVirtualClock clock;
  CListViewScrollPhysics physics(&name, &layout);
  ScriptedQuenroScroll* instance = Scripted(physics);
  ASSERT_NE(instance, nullptr);
  // Drops the calls the constructor made, so that the checks below start from an empty record.
  instance->TakeTold();
  physics.MouseButtonDown(5, 300);
  physics.MouseMove(5, 200);
  // Half a second is far beyond the 100 of GetInitTimePeriod, and the engine's own detection would
  // call this finger held. Here the behaviour stays idle, since input is only passed on and the
  // notifications decide.
  clock.Advance(500);
  physics.MouseButtonUp(5, 100);
  physics.UpdateBehavior();
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"ButtonDown(5,300)", "Move(5,200)", "ButtonUp(5,100)"}));
  EXPECT_TRUE(physics.m_PanHistory.empty()) << "the engine's own detection does not run";
  EXPECT_EQ(physics.GetCurrentBehavior(), CListViewScrollPhysics::kIdle);
  instance->scrolling = true;
  EXPECT_TRUE(physics.IsFlick()) << "the instance's answer";

  physics.StopFlick();
  // Stopping is a start at speed zero; the instance is also asked once for its new position.
  EXPECT_EQ(instance->TakeTold(), std::vector<std::string>{"Start(0)"});
  EXPECT_EQ(instance->newPositionAsks, 1);

  const tessel7::WMMessage gesture{list, 281, 10, 0};
  // A negative answer means the instance did not take the message, and zero that it did. The
  // message is passed on in both cases, hence the two equal entries below.
  instance->messageAnswer = -1;
  EXPECT_FALSE(physics.OnQuenroGesture(gesture));
  instance->messageAnswer = 0;
  EXPECT_TRUE(physics.OnQuenroGesture(gesture));
  const std::string told = ScriptedQuenroScroll::Message(list, 281, 10, 0);
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{told, told}));
  // Mode 3 turns horizontal scrolling on. One SetHorizontal(1) answers this call and another goes
  // ahead of the gesture message, so the instance is in the right mode when the message reaches
  // it.
  physics.SetHScroll(3);
  EXPECT_TRUE(physics.OnQuenroGesture(gesture));
  EXPECT_EQ(instance->TakeTold(),
            (std::vector<std::string>{"SetHorizontal(1)", "SetHorizontal(1)", told}));
  // Mode 2 is not a horizontal one, so the instance is switched back.
  physics.SetHScroll(2);
  EXPECT_EQ(instance->TakeTold(), std::vector<std::string>{"SetHorizontal(0)"});

  // Made without a window, it has no instance and forwards nothing.
  CListViewScrollPhysics alone;
  // The engine's own detection stays off as well: it is the library being in use that disables it,
  // not the presence of an instance. So the history below remains empty.
  alone.MouseButtonDown(5, 300);
  alone.MouseButtonUp(5, 100);
  alone.StopFlick();
  alone.SetHScroll(1);
  EXPECT_EQ(alone.m_HScrollMode, 0);
  EXPECT_FALSE(alone.IsFlick());
  EXPECT_FALSE(alone.OnQuenroGesture(gesture));
  EXPECT_EQ(alone.GetMovement(), 0);
  EXPECT_TRUE(alone.m_PanHistory.empty());
}

TEST_F(CListViewScrollPhysicsLibraryTest, TheLibrarysNotificationsBecomeBehaviours) {
  CListViewScrollPhysics physics(&name, &layout);
  ScriptedQuenroScroll* instance = Scripted(physics);
  ASSERT_NE(instance, nullptr);
  instance->TakeTold();
  Announcements announcements(physics);
  layout.position = 100;
  instance->speed = 1.5f;
  const struct {
    // The notification's type and its vertical movement; the loop sends a fixed 77 as the
    // horizontal one, which must not show up anywhere.
    int type, b;
    int behavior;
    std::vector<int> announced;
    // What the instance is told in return. Only the flick has an entry: the limits are taken
    // afresh from the layout, and only then does the list start at the instance's speed.
    std::vector<std::string> told;
  } steps[] = {
      {0, 0, 2, {2}, {}},
      {0, 0, 2, {}, {}},  // no change: nothing
      {2, -15, 4, {4}, {}},
      {2, -5, 4, {4}, {}},    // panning is announced at every step
      {3, 20, 5, {5}, {}},    // let go at 120, within 0 to 800
      {4, 0, 6, {6}, {"SetLimits(1000,200,100)", "Start(1.5)"}},
      {9, 0, 0, {}, {}},      // any other type ends the gesture
      {1, 0, 3, {3}, {}},
  };
  for (const auto& step : steps) {
    announcements.behaviors.clear();
    EXPECT_TRUE(instance->Notify(step.type, 0, 77, step.b));
    EXPECT_EQ(physics.GetCurrentBehavior(), step.behavior) << "type " << step.type;
    EXPECT_EQ(announcements.behaviors, step.announced) << "type " << step.type;
    EXPECT_EQ(instance->TakeTold(), step.told) << "type " << step.type;
    // With the library this is the movement of the latest notification, not a distance from the
    // call before, and it is updated even when the behaviour does not change.
    EXPECT_EQ(physics.GetMovement(), step.b) << "vertical: the movement is b";
    EXPECT_FLOAT_EQ(physics.GetVelocity(), 1.5f);
  }
}

TEST_F(CListViewScrollPhysicsLibraryTest, AListLetGoBeyondEitherEndIsSentBack) {
  CListViewScrollPhysics physics(&name, &layout);
  ScriptedQuenroScroll* instance = Scripted(physics);
  ASSERT_NE(instance, nullptr);
  Announcements announcements(physics);
  instance->speed = -1.25f;
  const struct {
    // The list counts as let go at their sum: 10 - 30 = -20 lies above 0 and 790 + 20 = 810 below
    // 800, while 0 and 800 themselves are still inside.
    int position, movement;
    std::vector<int> announced;
  } cases[] = {
      {10, -30, {5, 6}},   // above the top
      {790, 20, {5, 6}},   // below the end (800)
      {10, -10, {5}},      // exactly at the top
      {790, 10, {5}},      // exactly at the end
  };
  for (const auto& c : cases) {
    // Each case begins from a pan, whatever the one before left behind. A behaviour that repeats
    // may go unannounced, and two cases in a row end with 5.
    physics.SetCurrentBehavior(CListViewScrollPhysics::kPanning);
    instance->TakeTold();
    announcements.behaviors.clear();
    layout.position = c.position;
    instance->Notify(3, 0, 0, c.movement);
    EXPECT_EQ(announcements.behaviors, c.announced) << "at " << c.position << " by " << c.movement;
    // The limits carry the layout's position as it stands, not the sum with the movement, and the
    // speed is the instance's own.
    const std::vector<std::string> sentBack{"SetLimits(1000,200," + std::to_string(c.position) + ")", "Start(-1.25)"};
    EXPECT_EQ(instance->TakeTold(), c.announced.size() == 2 ? sentBack : std::vector<std::string>{})
        << "at " << c.position << " by " << c.movement;
  }

  // Without a layout the pan just ends, and a flick goes on in the free range.
  CListViewScrollPhysics loose(&name, nullptr);
  ScriptedQuenroScroll* alone = Scripted(loose);
  ASSERT_NE(alone, nullptr);
  alone->TakeTold();
  // However far the movement goes, there are no extents to compare it with, so nothing is sent
  // back.
  alone->Notify(3, 0, 0, -5000);
  EXPECT_EQ(loose.GetCurrentBehavior(), CListViewScrollPhysics::kPanEnded);
  EXPECT_TRUE(alone->TakeTold().empty());
  alone->speed = 2;
  alone->Notify(4, 0, 0, 0);
  EXPECT_EQ(alone->TakeTold(), (std::vector<std::string>{"SetLimits(10000000,500,5000000)", "Start(2)"}));
}

TEST_F(CListViewScrollPhysicsLibraryTest, HorizontalFlicksTakeTheirDirectionFromTheKind) {
  CListViewScrollPhysics physics(&name, &layout);
  ScriptedQuenroScroll* instance = Scripted(physics);
  ASSERT_NE(instance, nullptr);
  instance->speed = 2;
  layout.position = 40;
  const struct {
    // The horizontal mode and the notification's kind. Mode 3 mirrors mode 1: the movement of 12
    // becomes -12, and the kinds 3 and 4 swap the sign they give to the speed of 2.
    int mode, kind;
    int movement;
    const char* start;
  } cases[] = {
      {1, 4, 12, "Start(-2)"}, {1, 3, 12, "Start(2)"}, {3, 3, -12, "Start(-2)"},
      {3, 4, -12, "Start(2)"}, {1, 2, 12, "Start(0)"},  // a kind other than 3 and 4 does not move it
  };
  for (const auto& c : cases) {
    physics.SetHScroll(c.mode);
    // Clears the flick left by the previous case, so each notification is a change of behaviour.
    physics.SetCurrentBehavior(CListViewScrollPhysics::kIdle);
    instance->TakeTold();
    // The horizontal movement is 12 and the vertical one 99; in these modes only the 12 may count.
    instance->Notify(4, c.kind, 12, 99);
    EXPECT_EQ(physics.GetMovement(), c.movement) << "mode " << c.mode;
    // The limits are vertical extents, so horizontal scrolling is off while they are set. The mode
    // is then switched on and off again before the start, and this order is part of what is
    // checked.
    EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetHorizontal(0)", "SetLimits(1000,200,40)",
                                                              "SetHorizontal(1)", "SetHorizontal(0)", c.start}))
        << "mode " << c.mode << " kind " << c.kind;
  }
}

TEST_F(CListViewScrollPhysicsLibraryTest, NotificationsFromAnotherThreadAreHandledOnTheUIThreadInOrder) {
  // Made before the physics, so the notifications find a dispatcher to post to, and destroyed
  // after it.
  t7test::UiDispatcher ui;
  CListViewScrollPhysics physics(&name, &layout);
  ScriptedQuenroScroll* instance = Scripted(physics);
  ASSERT_NE(instance, nullptr);
  instance->TakeTold();
  Announcements announcements(physics);
  instance->speed = -1.25f;
  layout.position = 10;

  // Held, panning, and let go above the top: nothing happens until the UI thread runs its queue.
  EXPECT_TRUE(instance->NotifyFromThread(0, 0, 0, 0));
  EXPECT_TRUE(instance->NotifyFromThread(2, 0, 0, -15));
  EXPECT_TRUE(instance->NotifyFromThread(3, 0, 0, -30));
  // The notifications were accepted, yet no handler has run: the listeners and the layout belong
  // to the UI thread and are not touched from the other one.
  EXPECT_TRUE(announcements.behaviors.empty());
  EXPECT_EQ(physics.GetCurrentBehavior(), CListViewScrollPhysics::kIdle);
  EXPECT_TRUE(instance->TakeTold().empty());
  ui.RunOperations();
  // Three notifications give four behaviours: the last lets go at 10 - 30 = -20, above the top, so
  // the end of the pan, 5, is followed by the flick back, 6.
  EXPECT_EQ(announcements.behaviors, (std::vector<int>{2, 4, 5, 6})) << "in order, and sent back";
  EXPECT_EQ(instance->TakeTold(), (std::vector<std::string>{"SetLimits(1000,200,10)", "Start(-1.25)"}));
  EXPECT_EQ(physics.GetMovement(), -30);

  // One arriving on the UI thread waits for those that came before it from the other thread.
  announcements.behaviors.clear();
  EXPECT_TRUE(instance->NotifyFromThread(2, 0, 0, -7));
  // Handles the waiting pan step first and then its own tap, hence 4 before 3. The run that was
  // posted for the pan step later finds the queue empty.
  EXPECT_TRUE(instance->Notify(1, 0, 0, 0));
  EXPECT_EQ(announcements.behaviors, (std::vector<int>{4, 3}));
  ui.RunOperations();
  EXPECT_EQ(announcements.behaviors, (std::vector<int>{4, 3})) << "each handled once";
  EXPECT_EQ(physics.GetCurrentBehavior(), CListViewScrollPhysics::kTapped);
}

TEST_F(CListViewScrollPhysicsLibraryTest, ANotificationFromAnotherThreadWaitsWithoutAUIDispatcherAndDiesWithThePhysics) {
  t7test::CapturedTrace trace;
  {
    CListViewScrollPhysics physics(&name, &layout);
    ScriptedQuenroScroll* instance = Scripted(physics);
    ASSERT_NE(instance, nullptr);
    Announcements announcements(physics);
    // No dispatcher exists yet, so there is nowhere to post the handling. The notification is
    // kept, and the second one adds no further trace line.
    EXPECT_TRUE(instance->NotifyFromThread(2, 0, 0, -15));
    EXPECT_TRUE(instance->NotifyFromThread(2, 0, 0, -5));
    EXPECT_TRUE(announcements.behaviors.empty());
    const std::vector<std::u16string> lines = trace.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         u"[CListViewScrollPhysics] a notification from another thread waits: no UI dispatcher\n"),
              1)
        << "traced once";
    // Kept for the next one on the UI thread, which handles them first.
    EXPECT_TRUE(instance->Notify(3, 0, 0, 20));
    // Both kept pan steps come before the release. The layout stands at 0 and 0 + 20 is within 0
    // to 800, so no flick back follows the 5.
    EXPECT_EQ(announcements.behaviors, (std::vector<int>{4, 4, 5}));
  }

  // A physics deleted with its handling still posted: the UI thread's run finds nothing to do.
  t7test::UiDispatcher ui;
  int releases = 0;
  {
    CListViewScrollPhysics physics(&name, &layout);
    ScriptedQuenroScroll* instance = Scripted(physics);
    ASSERT_NE(instance, nullptr);
    instance->releases = &releases;
    EXPECT_TRUE(instance->NotifyFromThread(4, 0, 0, 0));
    // Shows that the handling really is posted when the physics goes; otherwise the run below
    // would prove nothing.
    EXPECT_FALSE(ui.Empty());
  }
  EXPECT_EQ(releases, 1);
  // The posted operation outlives the physics it was meant for, so it must notice that and leave
  // the deleted object alone.
  ui.RunOperations();
  EXPECT_TRUE(ui.Empty());
}

}  // namespace
