// Tests of the script class of window sprites: a sprite without a native window answers false,
// 0 and its stored values; the window size goes through its property's change event even when it
// is unchanged, and a size whose window would pass the memory ceiling is a script error that changes
// nothing; the plug-in window comes as an HWND box; the events and the text and style
// attributes are there; the script constructor makes one.
#include <gtest/gtest.h>

#include <string>

#include "luart/limits.h"
#include "ModuleState.h"
#include "tessel7/windows/CWindowSprite.h"

namespace {

using bindingtest::ModuleState;

class WindowSpriteBindingTest : public ::testing::Test {
 protected:
  WindowSpriteBindingTest() { m_state.Lend(m_sprite, u"sprite"); }

  ModuleState m_state;
  tessel7::CWindowSprite m_sprite;
};

TEST_F(WindowSpriteBindingTest, WithoutANativeWindowItAnswersWithItsStoredValues) {
  EXPECT_EQ(m_state.Run("assert(sprite:GetShowWindowFlag() == false)\n"
                        "sprite:SetShowWindowFlag(true)\n"
                        "assert(sprite:GetShowWindowFlag() == false)\n"
                        "assert(sprite:IsUnDoEnable() == false and sprite:IsCopyEnable() == false)\n"
                        "assert(sprite:IsClearEnable() == false and sprite:IsPasteEnable() == false)\n"
                        "assert(sprite:SetTransparentFilePath('x.png') == false)\n"
                        "assert(sprite.WindowText == 'WindowText' and sprite:GetWindowText() == 'WindowText')\n"
                        "sprite.WindowText = 'typed'\n"
                        "assert(sprite.Style == 0)\n"
                        "sprite:SetMenuItem('Copy,EDITBOX_MENU_COPY')\n"
                        "sprite:SetHintText('hint')\n"
                        "sprite:Copy() sprite:Cut() sprite:SelectAll()\n"
                        "assert(swig_type(sprite:GetDLLChildHWND()) == 'HWND *')"),
            "");
  EXPECT_EQ(m_sprite.GetWindowText().Get(), Bstrlib::BString(u"typed"));
  EXPECT_EQ(m_sprite.GetHintText().Get(), Bstrlib::BString(u"hint"));
  EXPECT_EQ(m_sprite.GetMenuItem(), Bstrlib::BString(u"Copy,EDITBOX_MENU_COPY"));
}

TEST_F(WindowSpriteBindingTest, TheWindowSizeAlwaysFiresTheChangeEvent) {
  int fired = 0;
  m_sprite.GetSize().changed.ConnectMember(&fired, +[](int* n, SizeProperty&) { ++*n; });
  EXPECT_EQ(m_state.Run("sprite:SetWindowSize(10.75, 20)\n"
                        "sprite:SetWindowSize(10, 20)"),
            "");
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(m_sprite.GetSize().Get().width.ToInt(), 10);
  EXPECT_EQ(m_sprite.GetSize().Get().height.ToInt(), 20);
}

TEST_F(WindowSpriteBindingTest, AWindowSizePastTheMemoryCeilingIsAScriptErrorThatChangesNothing) {
  luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(4) << 20));
  const std::string result = m_state.Run(
      "local ok, e = pcall(sprite.SetWindowSize, sprite, 2000, 2000)\n"
      "assert(not ok and e:find('not enough memory for a window of 2000 x 2000', 1, true), e)\n"
      "sprite:SetWindowSize(200, 100)");
  luart::SetMemoryLimit(luart::kDefaultMemoryLimit);
  EXPECT_EQ(result, "");
  EXPECT_EQ(m_sprite.GetSize().Get().width.ToInt(), 200);
  EXPECT_EQ(m_sprite.GetSize().Get().height.ToInt(), 100);
}

TEST_F(WindowSpriteBindingTest, EventsAndTheConstructor) {
  EXPECT_EQ(m_state.Run("local n = 0\n"
                        "sprite.OnTextChanged:connect(function() n = n + 1 end)\n"
                        "sprite.OnTrackPopupMenu:connect(function(id) n = n + id end)\n"
                        "assert(sprite.OnSIPUP)\n"
                        "local made = CWindowSprite()\n"
                        "assert(swig_type(made) == 'tessel7::CWindowSprite *')\n"
                        "made:SetForeground(false)\n"
                        "result = function() return n end"),
            "");
  m_sprite.OnTextChanged().Fire();
  m_sprite.OnTrackPopupMenu().Fire(2);
  EXPECT_EQ(m_state.Run("assert(result() == 3)"), "");
}

}  // namespace
