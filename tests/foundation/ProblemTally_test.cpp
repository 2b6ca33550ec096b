// The run's problem tally: counts by kind with the first three names, pictures, fonts and
// characters once per name, long or multi-line names cut, nothing after a reset, and the file
// layer's refusals counted as the engine's problems.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/TempDeviceRoot.h"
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

TEST(ProblemTally, CountsWhatTheFileLayerRefused) {
  namespace files = platform::files;
  t7test::TempDeviceRoot root;
  ProblemTally::Reset();
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/pipe.t7").c_str(), 0600), 0);
  std::filesystem::create_symlink("/etc/hostname", root.HostFolder() + "/out.lua");
  root.Write("big.xml", std::string(100, ' '));
  for (int i = 0; i < 2; ++i) {  // each refused name counts once
    EXPECT_FALSE(files::File::Open(u"\\pipe.t7", files::kRead, files::kOpenExisting));
    EXPECT_FALSE(files::File::Open(u"\\out.lua", files::kRead, files::kOpenExisting));
    EXPECT_FALSE(files::ReadWholeFile(u"\\big.xml", 10));
  }
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kFileRefused), 2);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kLinkOutOfRoot), 1);
  EXPECT_EQ(ProblemTally::Summary(),
            "2 files refused (not regular files, or too large): \\pipe.t7, \\big.xml; "
            "1 link out of the device root (not followed): \\out.lua");
}

}  // namespace
