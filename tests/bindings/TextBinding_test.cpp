// Tests of the script class of text nodes: accessors and attributes set and read the node's
// properties (colours as copies, "Size" as the node's own property), the match data comes as the
// runtime's byte vector, the link events hand a script the node, the link text, its type and the
// handled flag, and Alignment and LinkType are scopes of constants only.
#include <gtest/gtest.h>

#include <vector>

#include "ModuleState.h"
#include "tessel7/render/GLESText.h"

namespace {

using bindingtest::ModuleState;

// Members are built before the constructor body runs, so Lend receives a finished node. m_text is
// declared last and is therefore destroyed first, while m_state still exists.
class TextBindingTest : public ::testing::Test {
 protected:
  TextBindingTest() { m_state.Lend(m_text, u"text"); }

  ModuleState m_state;
  tessel7::GLESText m_text;
};

TEST_F(TextBindingTest, AttributesAndAccessorsAreTheNodesProperties) {
  // Run gives back an empty string when the script succeeds and the error text when it fails, so
  // one comparison covers all the asserts inside. Several values are written through an attribute
  // and read through an accessor, or the other way round, which shows that both reach the same
  // property.
  EXPECT_EQ(m_state.Run("text.String = 'Call 555-1234'\n"
                        "text:SetFontPath('\\\\windows\\\\a.ttf')\n"
                        "text.FontName = 'A'\n"
                        "text.FontSize = 20\n"
                        "text.HorizontalAlignment = Alignment_HorizontalCenter\n"
                        "text:SetVerticalAlignment(Alignment_Bottom)\n"
                        "text.MultiLine, text.Cache, text.Bold, text.Italic = true, true, true, true\n"
                        "text.HLRegex = '[0-9]+'\n"
                        "text.URLHighlight = true\n"
                        "text.HLBackgroundColorEnable = false\n"
                        "local c = text.Color\n"
                        "assert(swig_type(c) == 'tessel7::Color *' and not rawequal(c, text:GetColor()))\n"
                        "text:SetHLColor(Color(1, 2, 3, 4))\n"
                        "text.HLBackgroundColor = Color(5, 6, 7, 8)\n"
                        "text.Size.width = 40\n"
                        "assert(text:GetString() == 'Call 555-1234' and text.FontPath == '\\\\windows\\\\a.ttf')\n"
                        "assert(text:GetFontSize() == 20 and text.VerticalAlignment == 8)\n"
                        "assert(text:GetMultiLine() and text:GetURLHighlight() and not text.HLBackgroundColorEnable)\n"
                        "assert(swig_type(text.HLColor) == 'tessel7::Color *' and text:GetHLRegex() == '[0-9]+')\n"
                        "text:ClearHighlightData()"),
            "");
  EXPECT_EQ(m_text.GetFontName(), Bstrlib::BString(u"A"));
  EXPECT_EQ(m_text.GetHorizontalAlignment(), 1);
  EXPECT_TRUE(m_text.GetCache() && m_text.GetBold() && m_text.GetItalic());
  EXPECT_EQ(m_text.GetHLBackgroundColor(), (Color{5, 6, 7, 8}));
  EXPECT_EQ(m_text.GetHLColor(), (Color{1, 2, 3, 4}));
  // Sizes are 16.16 fixed point: 40 is 40 << 16 = 2621440 raw. The script wrote the width through
  // text.Size, which reaches the node only if that read yields the node's property and not a copy.
  EXPECT_EQ(m_text.GetSize().Get().width.raw(), 40 << 16);
}

TEST_F(TextBindingTest, MatchDataComesAsTheByteVector) {
  std::vector<uint8_t> data{0, 1, 1};
  m_state.Lend(m_state.Type(u"_p_std__vectorTunsigned_char_t"), &data, u"data");
  EXPECT_EQ(m_state.Run("text:SetMatchData(data)"), "");
  EXPECT_EQ(m_text.GetMatchData(), data);
  // The node itself is argument 1, so the data is argument 2. A string is refused, not converted
  // to bytes.
  EXPECT_EQ(m_state.Run("text:SetMatchData('01')"),
            "test:1: Invalid argument 2 to 'SetMatchData' of a GLESText (std::vector< unsigned char > * expected, got string)");
  // nil is accepted and means no data: it replaces the earlier {0, 1, 1} with an empty vector.
  EXPECT_EQ(m_state.Run("text:SetMatchData(nil)"), "");
  EXPECT_TRUE(m_text.GetMatchData().empty());
}

TEST_F(TextBindingTest, ClearingHighlightsEmptiesTheMatchDataAndThePatternTellingItEveryTime) {
  int patternChanges = 0;
  // The unary plus turns the lambda into a plain function pointer; ConnectMember hands
  // &patternChanges back to it as the first argument.
  m_text.GetHLRegexProperty().changed.ConnectMember(&patternChanges, +[](int* n, const Bstrlib::BString&) { ++*n; });
  m_text.SetMatchData({1, 0, 1});
  m_text.SetHLRegex(Bstrlib::BString(u"[0-9]+"));
  // Setting the pattern above can count too, so the counter restarts here and the later numbers
  // come from ClearHighlightData alone.
  patternChanges = 0;
  EXPECT_EQ(m_state.Run("text:ClearHighlightData()"), "");
  EXPECT_TRUE(m_text.GetMatchData().empty());
  EXPECT_EQ(m_text.GetHLRegex().length(), 0);
  EXPECT_EQ(patternChanges, 1);
  EXPECT_EQ(m_state.Run("text:ClearHighlightData()"), "");
  EXPECT_EQ(patternChanges, 2) << "an empty pattern is told again";
}

TEST_F(TextBindingTest, LinkEventsHandAScriptTheLinkAndTheHandledFlag) {
  EXPECT_EQ(m_state.Run("seen = ''\n"
                        "text.OnURLPress:connect(function(node, link, kind, handled)\n"
                        "  seen = link .. ' ' .. kind .. ' ' .. swig_type(node)\n"
                        "  handled.value = true\n"
                        "end)\n"
                        "assert(text.OnURLRelease:GetConnectedCount() == 0)"),
            "");
  bool handled = false;
  // out_param wraps the address of the local flag, so the script's handled.value = true lands in
  // it. The link type 1 is LinkType_PHONENUMBER, which the script joins into seen as '1'.
  m_text.OnURLPress().Fire(m_text.CreateScriptObject(), Bstrlib::BString(u"555-1234"), 1, out_param<bool>(&handled));
  EXPECT_TRUE(handled);
  EXPECT_EQ(m_state.Run("assert(seen == '555-1234 1 tessel7::GLESText *', seen)"), "");
}

TEST_F(TextBindingTest, AlignmentAndLinkTypeAreScopesOfConstants) {
  // The bare names must be nil because the constants are globals with the scope's name as a
  // prefix. Horizontal values (0, 1, 2) and vertical values (0, 4, 8) share no set bits.
  EXPECT_EQ(m_state.Run("assert(Alignment == nil and LinkType == nil)\n"
                        "assert(Alignment_Left == 0 and Alignment_HorizontalCenter == 1 and Alignment_Right == 2)\n"
                        "assert(Alignment_Top == 0 and Alignment_VerticalCenter == 4 and Alignment_Bottom == 8)\n"
                        "assert(LinkType_NONE == 0 and LinkType_PHONENUMBER == 1 and LinkType_HYPERLINK == 2)\n"
                        "assert(LinkType_EMAIL == 3 and LinkType_SUPPORT_PROTOCOL == 4)"),
            "");
  // Although no script global carries the scope's name, its type record is registered under the
  // mangled name.
  EXPECT_NE(m_state.Type(u"_p_tessel7__Alignment"), nullptr);
  EXPECT_NE(m_state.Type(u"_p_tessel7__LinkType"), nullptr);
}

}  // namespace
