// The name meant by a misspelt one: the nearest of the names offered, one edit away for a name of up
// to four characters and two for a longer one (a character added, dropped or changed, two
// neighbours swapped, a change of case), the first offered among the nearest, and nothing for the
// name itself or a name further away.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/text.h"
#include "tessel7/foundation/NearestName.h"

namespace {

std::string Meant(const char16_t* written, std::initializer_list<const char16_t*> offered) {
  NearestName nearest(written);
  for (const char16_t* name : offered) nearest.Offer(name);
  return platform::Utf16ToUtf8(nearest.Best());
}

TEST(NearestName, IsTheNearestNameWithinReach) {
  const std::initializer_list<const char16_t*> members = {u"onUpdate", u"onLoad", u"onUnload", u"onPress",
                                                          u"Opacity", u"GetMovie", u"Color"};
  const struct {
    const char16_t* written;
    const char* meant;
  } cases[] = {
      {u"onUpdat", "onUpdate"},      // one dropped
      {u"onUpdaet", "onUpdate"},     // two neighbours swapped, one edit
      {u"OnUpdate", "onUpdate"},     // a change of case
      {u"onupdat", "onUpdate"},      // two edits
      {u"onUpd", ""},                // three
      {u"onLoads", "onLoad"},
      {u"onUnlod", "onUnload"},      // nearer than onLoad
      {u"Colour", "Color"},
      {u"Colr", "Color"},            // four characters: one edit
      {u"Cr", ""},                   // two characters, two edits
      {u"onUpdate", ""},             // the name itself: nothing misspelt
      {u"Frobnicate", ""},
      {u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.written));
    EXPECT_EQ(Meant(c.written, members), c.meant);
  }
  EXPECT_EQ(Meant(u"Siz", {u"Size", u"Six"}), "Size") << "the first offered of the nearest";
  EXPECT_EQ(Meant(u"Font size", {u"Font Size", u"Font Path", u"Font Name"}), "Font Size");
}

}  // namespace
