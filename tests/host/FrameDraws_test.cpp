// The draws of a frame of two everyday scenes, counted as the render tests count them (the state
// cache's count of the engine's draw calls), so that the count can't creep back up: the Hello
// sample (pictures, a mask, texture stages, three texts, one of them with links, and two window
// sprites) and a list of rows of a bar and a label each, under a title, as a newcomer writes it from
// the guide (the list in a mask, its scroll indicator always shown): twelve rows, which fit and show
// no indicator, and three hundred rows scrolling, with the indicator over them, which costs no draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "SampleDevice.h"
#include "support/CapturedTrace.h"
#include "support/ScenePlayer.h"
#include "support/Utf16File.h"
#include "tessel7/render/CGLESStateMachine.h"

namespace {

// The draws of the next frame.
uint64_t DrawsOfAFrame(t7test::ScenePlayer& player) {
  const uint64_t before = CGLESStateMachine::Instance().DrawCalls();
  player.Frames(1);
  return CGLESStateMachine::Instance().DrawCalls() - before;
}

TEST(FrameDraws, AFrameOfTheHelloSampleIsAtMostTenDraws) {
  t7test::ScenePlayer player(480, 800);
  hosttest::CopySamples(player.Root().HostFolder());
  ASSERT_TRUE(player.Load(u"\\Samples\\Hello\\hello.t7"));
  player.Frames(3);  // the pictures loaded, the texts drawn into their bitmaps
  const uint64_t draws = DrawsOfAFrame(player);
  EXPECT_GT(draws, 0u) << "the frame draws";
  EXPECT_LE(draws, 10u);
}

const char* const kRowsScene = R"(<?xml version="1.0" encoding="utf-16"?>
<Movie>
  <Property Name="Platform" Value="GLESPlatform"/>
  <Property Name="Dimensions" Value="31457280, 52428800"/>
  <LibraryManager>
    <Library>
      <Character Type="ComponentClipCharacter">
        <Property Name="LibraryID" Value="1"/>
        <Property Name="Name" Value="row"/>
        <Object Type="MovieClip">
          <Children>
            <Object Type="GLESSprite2D">
              <Property Name="Duration" Value="100000"/>
              <Property Name="Size" Value="28835840, 3670016"/>
              <Property Name="Color" Value="40, 70, 120, 255"/>
            </Object>
            <Object Type="GLESText">
              <Property Name="Instance Name" Value="Label"/>
              <Property Name="Duration" Value="100000"/>
              <Property Name="Position" Value="655360, 0, 0"/>
              <Property Name="Size" Value="26214400, 3670016"/>
              <Property Name="Font Size" Value="22"/>
              <Property Name="Vertical Alignment" Value="4"/>
            </Object>
          </Children>
        </Object>
      </Character>
    </Library>
  </LibraryManager>
  <Scene>
    <Property Name="Instance Name" Value="rows"/>
    <Property Name="Script" Value="require 'rows'"/>
    <Children>
      <Object Type="2D Camera">
        <Property Name="Duration" Value="100000"/>
        <Property Name="View Bottom" Value="-52428800"/>
        <Property Name="Viewport" Value="0, 0, 31457280, 52428800"/>
        <Children>
          <Object Type="GLESText">
            <Property Name="Instance Name" Value="Title"/>
            <Property Name="Duration" Value="100000"/>
            <Property Name="Position" Value="1310720, -655360, 0"/>
            <Property Name="Size" Value="28835840, 3276800"/>
            <Property Name="String" Value="Twelve rows"/>
            <Property Name="Font Size" Value="30"/>
            <Property Name="Bold" Value="True"/>
          </Object>
          <Object Type="GLESMask">
            <Property Name="Duration" Value="100000"/>
            <Property Name="Rectangle" Value="20, 60, 440, 720"/>
            <Children>
              <Object Type="ListView">
                <CharacterReference LibraryName="rows" Value="1"/>
                <Property Name="Instance Name" Value="Rows"/>
                <Property Name="Duration" Value="100000"/>
                <Property Name="Position" Value="1310720, -3932160, 0"/>
                <Property Name="Viewport" Value="28835840, 47185920, 0"/>
                <Property Name="EnableIndicatorBar" Value="True"/>
                <Property Name="Auto Hide Indicator Bar" Value="False"/>
              </Object>
            </Children>
          </Object>
        </Children>
      </Object>
    </Children>
  </Scene>
</Movie>
)";

// The script of a list of the given number of rows, each labelled with its number.
std::string RowsScript(int rows) {
  return "-- rows.lua: the rows, each labelled with its number.\n"
         "local entries = VectorNotifystring()\n"
         "for i = 1, " + std::to_string(rows) + " do entries:push_back(\"Row \" .. i) end\n" + R"(
local generator = LibraryGeneratorstring(entries, this:GetMovie(), Rows.ComponentLibraryName,
                                         Rows.ComponentLibraryID)
local made = 0
generator.ItemCreated:connect(function (entry, item)
  item:GetNamespace():FindName("Label").String = entry
  made = made + 1
  if made == 12 then trace("rows: twelve made\n") end
end)
local layout = TileLayout()
layout:SetItemSize(440, 60, 0)
Rows:SetGenerator(generator)
Rows:SetLayout(layout)
)";
}

// The rows scene, its list's indicator on or off.
std::string RowsScene(bool indicator) {
  std::string scene = kRowsScene;
  const std::string on = "\"EnableIndicatorBar\" Value=\"True\"";
  if (!indicator) scene.replace(scene.find(on), on.size(), "\"EnableIndicatorBar\" Value=\"False\"");
  return scene;
}

// The rows scene of a list of the given number of rows, played until its first twelve rows are made
// and their labels drawn into their bitmaps.
void PlayRows(t7test::ScenePlayer& player, int rows, bool indicator = true) {
  t7test::CapturedTrace trace;
  player.Root().Write("Rows/rows.t7", t7test::Utf16File(platform::Utf8ToUtf16(RowsScene(indicator))));
  player.Root().Write("Rows/Quenro/rows.lua", t7test::Utf16File(platform::Utf8ToUtf16(RowsScript(rows))));
  ASSERT_TRUE(player.Load(u"\\Rows\\rows.t7"));
  player.Frames(3);
  ASSERT_TRUE(trace.Contains("rows: twelve made")) << trace.Text();
}

TEST(FrameDraws, AFrameOfAListOfTwelveLabelledRowsIsAtMostSixDraws) {
  t7test::ScenePlayer player(480, 800);
  ASSERT_NO_FATAL_FAILURE(PlayRows(player, 12));
  ASSERT_EQ("", player.Run("assert(not Rows:IndicatorBarVisibility())")) << "twelve rows fit: no indicator";
  const uint64_t draws = DrawsOfAFrame(player);
  EXPECT_GT(draws, 0u) << "the frame draws";
  EXPECT_LE(draws, 6u);
}

// Frames scrolled on by 25 pixels each, so that rows are cut by the mask. The indicator's track
// (transparent) draws nothing and its thumb joins the bars' draw: the frames take the draws they
// take without the indicator, well within 8.
TEST(FrameDraws, AFrameOfAScrollingListOfThreeHundredRowsTakesNoDrawMoreForItsIndicator) {
  std::vector<uint64_t> draws[2];
  for (const bool indicator : {false, true}) {
    t7test::ScenePlayer player(480, 800);
    ASSERT_NO_FATAL_FAILURE(PlayRows(player, 300, indicator));
    for (int frame = 0; frame < 4; ++frame) {
      ASSERT_EQ("", player.Run("Rows:ApplyScrollDelta(Vector3F(0, -25, 0))"));
      draws[indicator].push_back(DrawsOfAFrame(player));
      ASSERT_EQ("", player.Run(std::string("assert(Rows:IndicatorBarVisibility() == ") +
                               (indicator ? "true" : "false") + ")"))
          << "frame " << frame;
    }
  }
  EXPECT_EQ(draws[true], draws[false]);
  for (const uint64_t count : draws[true]) EXPECT_LE(count, 8u);
}

}  // namespace
