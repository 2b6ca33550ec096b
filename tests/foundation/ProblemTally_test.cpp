// The run's problem tally: counts by kind with the first three names, pictures, fonts and
// characters once per name, long or multi-line names cut, nothing after a reset.
#include <gtest/gtest.h>

#include <string>

#include "tessel7/ProblemTally.h"

namespace {

TEST(ProblemTally, CountsEachKindWithItsFirstNames) {
  ProblemTally::Reset();
  EXPECT_EQ(ProblemTally::Summary(), "");
  for (int i = 0; i < 3; ++i) ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\a.png");  // asked each frame
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\b.png");
  for (const char16_t* error : {u"first\nstack", u"second", u"third", u"fourth"})
    ProblemTally::Note(ProblemTally::kScriptError, error);
  ProblemTally::Note(ProblemTally::kPropertySkipped, std::u16string(120, u'x'));
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 2);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kScriptError), 4);
  EXPECT_EQ(ProblemTally::Summary(),
            "4 script errors: first, second, third, ...; 1 property skipped (a name its object does not have): " +
                std::string(100, 'x') + "...; 2 pictures not found: \\img\\a.png, \\img\\b.png");
  ProblemTally::Reset();
  EXPECT_EQ(ProblemTally::Summary(), "");
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\a.png");
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 1) << "names are forgotten with the counts";
}

}  // namespace
