// Tests of the album's photo stack layout over a generator of plain items: the modes chosen by the
// host's settings, its screen and the panel, and the layout pass a turn of the display asks for; the
// place, opacity and turn of each item by its offset from the selected one in each mode, the edge
// shadows by depth, the smoothing of an arranged item's pictures, the random lean of each item and
// its reflection, the realized viewport.
#include "AlbumPathLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "lists/ListTestDoubles.h"
#include "PictoriumServiceObject.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/random.h"
#include "QuenroPictorium.h"
#include "ServiceDoubles.h"
#include "support/SeededRegistry.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/ObjectNamespace.h"

namespace {

using Orvanta::Services::Pictorium::AlbumPathLayout;
using namespace listtest;

// Fixture of twelve items with item 3 selected, which leaves room for every case: items before the
// stack, the selected one, the four behind it (4 to 7) and items past its end. The layout under
// test is attached in SetUp and let go in TearDown.
class AlbumPathLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collection->count = 12;
    generator.Initialize(&host, &platform, &library);
    Attach(layout);
  }
  // The layout goes first, while the generator it was initialized with still holds its items; the
  // generator is reset after it.
  void TearDown() override {
    layout.Finalize();
    generator.Reset();
  }
  // Item 3 selected (a layout that goes lets go of the generator's items and selection).
  void Attach(AlbumPathLayout& attached) {
    // The selection follows the attachment, and is made anew for each layout, because an earlier
    // layout's Finalize drops it.
    attached.Initialize(&generator, &host);
    generator.SelectIndex(3);
  }

  // Members are destroyed in reverse order, so the layout goes before the generator, and the
  // generator before the host, platform and library it was given.
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<ScriptedCollection> collection{new ScriptedCollection};
  TestGenerator generator{collection.get()};
  AlbumPathLayout layout;
};

// What counts is the offset from the selected item, index minus 3. Offsets 0 to 4 are in the
// stack; a negative offset or one of 5 and more puts the item at y 500 with opacity 0.
TEST_F(AlbumPathLayoutTest, TheSelectedItemAndTheFourBehindItFormTheStackTheRestLeaveSight) {
  ASSERT_EQ(layout.CurrentMode(), AlbumPathLayout::Mode::kDefault) << "no host: neither landscape nor VGA";
  EXPECT_TRUE(layout.UsePositionPath && layout.UseOpacityPath && layout.UseScalePath && layout.UseRotationPath);
  struct Case {
    unsigned index;
    float y, opacity;
    Vector3F rotation;
  };
  const Vector3F out(0, -90, 0);
  // Behind the selected item each step lies 10 lower: item 4 at -80, item 7 at -80 - 3 * 10 =
  // -110. The turn of item 3 is random, so its row asks the layout for it instead of naming a
  // number.
  const Case cases[] = {
      {2, 500, 0, out},
      {3, 80, 100, {0, 0, layout.GetItemZRotation(3)}},
      {4, -80, 100, {-93, 10, 0}},
      {5, -90, 100, {-93, 20, 0}},
      {6, -100, 100, {-93, -10, 0}},
      {7, -110, 100, {-93, -15, 0}},
      {8, 500, 0, out},
      {0, 500, 0, out},
  };
  // Three different non-zero values, so that a result taken from the path's points instead of the
  // item's offset would show.
  const Vector3F anywhere(12, 34, 56);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const Vector3F position = layout.GetPositionAtPoint(c.index, anywhere, anywhere);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.y, c.y);
    EXPECT_EQ(position.z, 100);
    EXPECT_EQ(layout.GetOpacityAtPoint(c.index, anywhere, anywhere), c.opacity);
    const Vector3F scale = layout.GetScaleAtPoint(c.index, anywhere, anywhere);
    EXPECT_EQ(scale.x * scale.y * scale.z, 1);
    const Vector3F rotation = layout.GetRotationAtPoint(c.index, anywhere, anywhere);
    EXPECT_EQ(rotation.x, c.rotation.x);
    EXPECT_EQ(rotation.y, c.rotation.y);
    EXPECT_EQ(rotation.z, c.rotation.z);
  }
}

// The album service bound to a host that offers the shell's screen and settings.
class AlbumPathLayoutHosted : public AlbumPathLayoutTest {
 protected:
  // The host's services are entered before the album service is initialized with that host, so
  // that they are there for it to find.
  void SetUp() override {
    AlbumPathLayoutTest::SetUp();
    m_host.services[u"OrvantaApplication"] = &m_application;
    m_host.services[u"OrvantaStore"] = &m_store;
    m_service = createServiceInstance();
    ASSERT_EQ(m_service->Initialize(&m_host), 1);
  }
  // The screen size and the remembered panel belong to the process, not to the fixture; without
  // putting them back, a test that ends at 320 by 480 would pass that panel on to the next one.
  void TearDown() override {
    m_service->Release();
    QuenroPictorium::ForgetPanelForTest();
    platform::process::SetScreenSize(480, 640);
    AlbumPathLayoutTest::TearDown();
  }
  // A layout made with these host settings, attached to the generator, in the mode it chooses now.
  AlbumPathLayout::Mode ModeWith(const std::map<std::u16string, std::u16string>& settings) {
    // The whole map is replaced, so no setting of an earlier call stays behind.
    m_store.settings = settings;
    AlbumPathLayout made;
    Attach(made);
    const AlbumPathLayout::Mode mode = made.CurrentMode();
    made.Finalize();
    return mode;
  }

  albumtest::TestApplication m_application;
  albumtest::TestStore m_store;
  albumtest::TestHost m_host;
  ServiceObject* m_service = nullptr;
};

// The cases fix an order of precedence: landscape, which needs both the setting and a landscape
// screen, wins over the VGA setting. With neither, the panel's size decides between HVGA and the
// default.
TEST_F(AlbumPathLayoutHosted, TheModeComesFromTheHostsSettingsItsScreenAndThePanel) {
  using Mode = AlbumPathLayout::Mode;
  EXPECT_EQ(ModeWith({}), Mode::kDefault);
  EXPECT_EQ(ModeWith({{u"EnableLandscape", u"true"}}), Mode::kLandscape) << "the screen is in landscape";
  EXPECT_EQ(ModeWith({{u"EnableLandscape", u"True"}}), Mode::kDefault) << "exactly \"true\"";
  EXPECT_EQ(ModeWith({{u"VGAOrvanta", u"true"}}), Mode::kVga);
  EXPECT_EQ(ModeWith({{u"EnableLandscape", u"true"}, {u"VGAOrvanta", u"true"}}), Mode::kLandscape);
  // The same two settings gave landscape one line above; with the screen no longer in landscape
  // the choice falls through to VGA.
  m_application.screenMode = 0;
  EXPECT_EQ(ModeWith({{u"EnableLandscape", u"true"}, {u"VGAOrvanta", u"true"}}), Mode::kVga)
      << "the screen is asked at each request";
  // The panel is remembered once it has been determined, so it must be forgotten for the new size
  // to count.
  QuenroPictorium::ForgetPanelForTest();
  platform::process::SetScreenSize(320, 480);
  EXPECT_EQ(ModeWith({}), Mode::kHvga);
}

// Turning the display asks the list for a layout pass, on the UI thread, while landscape is enabled
// and the layout is in use; the pass then finds the new mode.
TEST_F(AlbumPathLayoutHosted, ATurnOfTheDisplayAsksForALayoutPassWhileLandscapeIsEnabled) {
  t7test::SeededRegistry registry;
  // A fatal assertion in here leaves just the lambda, not the test that calls it.
  const auto turn = [](uint32_t orientation) {
    platform::display::DEVMODE mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = platform::display::DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    ASSERT_EQ(platform::display::ChangeDisplaySettingsEx(nullptr, &mode, nullptr, platform::display::CDS_RESET,
                                                         nullptr),
              platform::display::DISP_CHANGE_SUCCESSFUL);
  };
  for (const bool landscape : {true, false}) {
    SCOPED_TRACE(landscape);
    m_store.settings = {{u"EnableLandscape", landscape ? u"true" : u"false"}};
    AlbumPathLayout made;
    Attach(made);
    // Empties the queue first, so that the counts below hold nothing but what the turn itself asks
    // for.
    host.dispatcher.RunOperations();
    const int before = host.updates;
    turn(platform::display::DMDO_270);
    EXPECT_EQ(host.updates, before) << "not on the turning thread";
    host.dispatcher.RunOperations();
    EXPECT_EQ(host.updates, before + (landscape ? 1 : 0));
    made.Finalize();
    // Runs what may still be queued before the count is taken; the turn back to DMDO_0 then also
    // restores the orientation for the next pass of the loop.
    host.dispatcher.RunOperations();
    const int finalized = host.updates;
    turn(platform::display::DMDO_0);
    host.dispatcher.RunOperations();
    EXPECT_EQ(host.updates, finalized) << "a layout let go asks nothing";
  }
}

TEST_F(AlbumPathLayoutHosted, EachModeHasItsStackPlaces) {
  struct Case {
    std::map<std::u16string, std::u16string> settings;
    bool hvga;
    // Places of items 3 to 7, the selected one first.
    float y[5];
    // The x turn of item 4, the first one behind the selected.
    float leanX;
  };
  // Rows in order: landscape, VGA, HVGA, default. HVGA and default share the selected item's
  // place, 80, and differ by 20 in those behind it.
  const Case cases[] = {
      {{{u"EnableLandscape", u"true"}}, false, {55, -60, -70, -80, -90}, -93},
      {{{u"VGAOrvanta", u"true"}}, false, {23, -130, -140, -150, -160}, -87},
      {{}, true, {80, -60, -70, -80, -90}, -93},
      {{}, false, {80, -80, -90, -100, -110}, -93},
  };
  const Vector3F anywhere(0, 0, 0);
  for (const Case& c : cases) {
    m_store.settings = c.settings;
    QuenroPictorium::ForgetPanelForTest();
    platform::process::SetScreenSize(c.hvga ? 320 : 480, c.hvga ? 480 : 640);
    AlbumPathLayout made;
    Attach(made);
    for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(made.GetPositionAtPoint(3 + k, anywhere, anywhere).y, c.y[k]) << k;
    // Item 8 has offset 5, the first past the stack, and is out of sight in every mode.
    EXPECT_EQ(made.GetPositionAtPoint(8, anywhere, anywhere).y, 500);
    EXPECT_EQ(made.GetRotationAtPoint(4, anywhere, anywhere).x, c.leanX);
    made.Finalize();
  }
}

// The expected values fit 20 + depth * 80 / 180 with the fraction cut off, where depth is -y held
// between 0 and 180. For y = -80 that is 20 + 35.5, so 55 and not 56; for -110 it is 20 + 48.8, so
// 68.
TEST(AlbumPathLayoutShadow, TheEdgeShadowDarkensWithTheDepthInTheStack) {
  struct Case {
    int y, opacity;
  };
  for (Case c : {Case{80, 20}, Case{0, 20}, Case{-80, 55}, Case{-90, 60}, Case{-100, 64}, Case{-110, 68},
                 Case{-180, 100}, Case{-181, 100}, Case{-1, 20}}) {
    EXPECT_EQ(AlbumPathLayout::EdgeShadowOpacity(c.y), c.opacity) << c.y;
  }
}

// An item whose namespace names its sprites, as an item of the album's list has them.
struct ArrangedItem {
  // The item gets its namespace through the attachment, so OnAttached must come before the names
  // are registered in it.
  ArrangedItem() {
    tessel7::ObjectContext context;
    context.m_pNamespace = new tessel7::ObjectNamespace;
    item.OnAttached(context);
    picture.GetSize().Set(Size{ostrim::fixed::FromInt(30), ostrim::fixed::FromInt(40)});  // higher than wide
    board.SetVisible(true);
    video.SetVisible(true);
    // The layout finds the sprites by these names, so their odd spelling has to stay. The first
    // pair spells out its type because the braced ones after it take theirs from it.
    for (auto [name, asset] : {std::pair<const char16_t*, tessel7::Asset*>{u"edgeShadowSprit", &shadow},
                               {u"WhiteBoard", &board}, {u"videoBKSprit", &video}, {u"TmpPic", &picture}})
      item.GetNamespace()->RegisterName(name, asset);
  }
  void PlaceAt(int y) { item.GetPosition().Set(Vector3(ostrim::fixed(), ostrim::fixed::FromInt(y), ostrim::fixed())); }

  // The sprites are declared before the item and so outlive it, since its namespace was given
  // their plain addresses.
  tessel7::GLESSprite2D shadow, board, video, picture;
  tessel7::Node item;
};

// One item is arranged three times, so each call must also undo what no longer applies. The depth
// comes from the item's own position: the points passed are zero, yet y = -90 gives the shadow 60.
TEST_F(AlbumPathLayoutTest, AnArrangedItemsEdgeShadowAndPicturesFollowItsDepth) {
  ArrangedItem arranged;
  const Vector3F anywhere(0, 0, 0);
  arranged.PlaceAt(-90);
  layout.UserItemArrange(5, &arranged.item, anywhere, anywhere);
  EXPECT_EQ(arranged.shadow.GetOpacity().Get().ToInt(), 60);
  EXPECT_TRUE(arranged.board.GetMultiSampling());
  EXPECT_EQ(arranged.board.GetOverDrawingUShrink().Get(), ostrim::FixedFromFloat(0.0028f));
  EXPECT_EQ(arranged.board.GetOverDrawingVShrink().Get(), ostrim::FixedFromFloat(0.0038f));
  EXPECT_FALSE(arranged.video.GetMultiSampling()) << "only behind a hidden white board";
  EXPECT_TRUE(arranged.picture.GetMultiSampling());
  EXPECT_EQ(arranged.picture.GetOverDrawingUShrink().Get(), ostrim::FixedFromFloat(0.004f));
  EXPECT_EQ(arranged.picture.GetOverDrawingVShrink().Get(), ostrim::FixedFromFloat(0.002f));

  arranged.board.SetVisible(false);
  layout.UserItemArrange(5, &arranged.item, anywhere, anywhere);
  EXPECT_TRUE(arranged.video.GetMultiSampling());
  EXPECT_EQ(arranged.video.GetOverDrawingVShrink().Get(), ostrim::FixedFromFloat(0.004f));

  // Now the item is the selected one at the front: its shadow falls to the minimum of 20, and the
  // smoothing set by the earlier calls has to be switched off again.
  arranged.PlaceAt(80);
  layout.UserItemArrange(3, &arranged.item, anywhere, anywhere);
  EXPECT_EQ(arranged.shadow.GetOpacity().Get().ToInt(), 20);
  EXPECT_FALSE(arranged.video.GetMultiSampling());
  EXPECT_FALSE(arranged.picture.GetMultiSampling());
  EXPECT_TRUE(arranged.board.GetMultiSampling()) << "a hidden white board is left as it is";
}

TEST_F(AlbumPathLayoutTest, EachItemLeansByItsOwnAngleOneWayOrTheOther) {
  // The seed must come before the reset, which draws the angles anew; the exact values below rest
  // on this order.
  platform::SeedRandom(1);
  layout.ResetItemsZRotation();
  // The second numbers of the seeded sequence are 18467 and 26500: leans of 1 and 2 beyond -2.
  EXPECT_EQ(layout.GetItemZRotation(0), 18467 % 4 - 2 + 7);
  // Worked out, 18467 % 4 is 3, so item 0 leans by 3 - 2 + 7 = 8; 26500 % 4 is 0, so item 1 leans
  // by 0 - 2 - 7 = -9.
  EXPECT_EQ(layout.GetItemZRotation(1), 26500 % 4 - 2 - 7);
  // The remainder less 2 runs from -2 to 1; around +7 for even items that gives 5 to 8, around -7
  // for odd ones -9 to -6.
  for (int index = 0; index < AlbumPathLayout::kAngleCount; ++index) {
    const float angle = layout.GetItemZRotation(index);
    if (index % 2 == 0) {
      EXPECT_TRUE(angle >= 5 && angle <= 8) << index << ": " << angle;
    } else {
      EXPECT_TRUE(angle >= -9 && angle <= -6) << index << ": " << angle;
    }
  }
  const float fourth = layout.GetItemZRotation(4);
  layout.ReflectItemZRotation(4);
  EXPECT_EQ(layout.GetItemZRotation(4), -fourth);
  layout.ReflectItemZRotation(4);
  EXPECT_EQ(layout.GetItemZRotation(4), fourth);
  // Outside the table there is no stored angle to reflect, so the call changes nothing, and the
  // lean is a plain 7 or -7 by the index being even or odd.
  layout.ReflectItemZRotation(150);
  EXPECT_EQ(layout.GetItemZRotation(150), 7);
  EXPECT_EQ(layout.GetItemZRotation(151), -7);
  EXPECT_EQ(layout.GetItemZRotation(-1), -7) << "a negative index counts as out of the table";
}

// Both vectors are read and changed in place. The origin moves from 0 to -200 and the height grows
// by the same 200, from 320 to 520, so the other edge stays at -200 + 520 = 320.
TEST_F(AlbumPathLayoutTest, ItemsAreRealizedFurtherBeyondTheLowEdgeOnly) {
  Vector3F origin(0, 0, 0), size(240, 320, 0);
  layout.GetRealizedViewport(origin, size);
  EXPECT_EQ(origin.y, -200);
  EXPECT_EQ(size.y, 520);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(size.x, 240);
}

}  // namespace
