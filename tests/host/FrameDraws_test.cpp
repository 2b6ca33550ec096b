// The draws of a frame of two everyday scenes, counted as the render tests count them (the state
// cache's count of the engine's draw calls), so that the count can't creep back up: the Hello
// sample (pictures, a mask, texture stages, three texts, one of them with links, and two window
// sprites) and a list of twelve rows of a bar and a label each, under a title, as a newcomer writes
// it from the guide (the list in a mask).
#include <gtest/gtest.h>

#include <string>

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
              </Object>
            </Children>
          </Object>
        </Children>
      </Object>
    </Children>
  </Scene>
</Movie>
)";

const char* const kRowsScript = R"(-- rows.lua: twelve rows, each labelled with its number.
local entries = VectorNotifystring()
for i = 1, 12 do entries:push_back("Row " .. i) end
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

TEST(FrameDraws, AFrameOfAListOfTwelveLabelledRowsIsAtMostSixDraws) {
  t7test::CapturedTrace trace;
  t7test::ScenePlayer player(480, 800);
  player.Root().Write("Rows/rows.t7", t7test::Utf16File(platform::Utf8ToUtf16(kRowsScene)));
  player.Root().Write("Rows/Quenro/rows.lua", t7test::Utf16File(platform::Utf8ToUtf16(kRowsScript)));
  ASSERT_TRUE(player.Load(u"\\Rows\\rows.t7"));
  player.Frames(3);  // the rows made, their labels drawn into their bitmaps
  ASSERT_TRUE(trace.Contains("rows: twelve made")) << trace.Text();
  const uint64_t draws = DrawsOfAFrame(player);
  EXPECT_GT(draws, 0u) << "the frame draws";
  EXPECT_LE(draws, 6u);
}

}  // namespace
