// The run's problem tally: counts by kind with the first ten names and how many more, pictures,
// fonts and characters once per name (as long as it remembers names: past that, it counts each
// note), a name noted again shown once with its times, a name's lines joined and a long one kept
// whole up to a generous length and cut at its end, nothing after a reset, and the file layer's
// refusals and the registry's changes that its file did not take counted as the engine's problems.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/SeededRegistry.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/ProblemTally.h"

namespace {

TEST(ProblemTally, CountsEachKindWithItsFirstNames) {
  ProblemTally::Reset();
  EXPECT_EQ(ProblemTally::Summary(), "");
  for (int i = 0; i < 3; ++i) ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\a.png");  // asked each frame
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\b.png");
  std::string errors;
  for (int i = 1; i <= 13; ++i) {
    ProblemTally::Note(ProblemTally::kScriptError, u"e" + platform::Utf8ToUtf16(std::to_string(i)));
    if (i <= 10) errors += (i > 1 ? ", e" : "e") + std::to_string(i);
  }
  ProblemTally::Note(ProblemTally::kScriptError, u"e12");  // not shown: counted with the rest
  ProblemTally::Note(ProblemTally::kPropertySkipped, u"\"Colour\" in GLESText \"Title\"");
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 2);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kScriptError), 14);
  EXPECT_EQ(ProblemTally::Summary(),
            "14 script errors: " + errors + ", and 4 more; 1 property skipped (a name its object does not have): "
            "\"Colour\" in GLESText \"Title\"; 2 pictures not found: \\img\\a.png, \\img\\b.png");
  ProblemTally::Reset();
  EXPECT_EQ(ProblemTally::Summary(), "");
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\img\\a.png");
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), 1) << "names are forgotten with the counts";
}

// A script can name ever new missing pictures: the tally remembers so many names and no more, and
// counts the others each time they are noted.
TEST(ProblemTally, RemembersSoManyNamesAndCountsTheRest) {
  ProblemTally::Reset();
  constexpr int kRemembered = 65536;
  for (int i = 0; i < kRemembered + 10; ++i)
    ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\m" + platform::Utf8ToUtf16(std::to_string(i)));
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), kRemembered + 10);
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\m0");
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), kRemembered + 10) << "remembered";
  ProblemTally::Note(ProblemTally::kPictureNotFound, u"\\m" + platform::Utf8ToUtf16(std::to_string(kRemembered)));
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kPictureNotFound), kRemembered + 11) << "past what it remembers";
  EXPECT_EQ(ProblemTally::Summary(), "65547 pictures not found: \\m0, \\m1, \\m2, \\m3, \\m4, \\m5, \\m6, \\m7, \\m8, "
                                     "\\m9, and 65537 more");
  ProblemTally::Reset();
}

TEST(ProblemTally, CountsWhatTheFileLayerRefused) {
  namespace files = platform::files;
  t7test::TempDeviceRoot root;
  ProblemTally::Reset();
  ASSERT_EQ(::mkfifo((root.HostFolder() + "/pipe.t7").c_str(), 0600), 0);
  std::filesystem::create_symlink("/etc/hostname", root.HostFolder() + "/out.lua");
  root.Write("big.xml", std::string(100, ' '));
  root.Write("index", "");
  std::filesystem::create_hard_link(root.HostFolder() + "/index", root.HostFolder() + "/linked");
  for (int i = 0; i < 2; ++i) {  // each refused name counts once
    EXPECT_FALSE(files::File::Open(u"\\pipe.t7", files::kRead, files::kOpenExisting));
    EXPECT_FALSE(files::File::Open(u"\\out.lua", files::kRead, files::kOpenExisting));
    EXPECT_FALSE(files::ReadWholeFile(u"\\big.xml", 10));
    EXPECT_FALSE(files::File::Open(u"\\linked", files::kRead | files::kWrite, files::kOpenAlways));
  }
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kFileRefused), 2);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kLinkOutOfRoot), 1);
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kLinkedFileRefused), 1);
  EXPECT_EQ(ProblemTally::Summary(),
            "2 files refused (not regular files, or too large): \\pipe.t7, \\big.xml; "
            "1 link out of the device root (not followed): \\out.lua; 1 file refused for writing in place (it "
            "has other links: a hard link to it from elsewhere): \\linked");
}

TEST(ProblemTally, SaysOnceWhyTheRegistrysFileDidNotTakeItsChanges) {
  namespace reg = platform::registry;
  t7test::SeededRegistry registry;
  registry.Root().Write("registry.reg", std::string("\xFE\xFF\0R\0E\0G", 8));  // UTF-16 big-endian
  reg::Reload();
  ProblemTally::Reset();
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(reg::WriteDword(reg::kCurrentUser, u"Album", u"Count", i), reg::kRegistryIoFailed);
  EXPECT_EQ(ProblemTally::Summary(), "1 registry change not kept in its file: cannot read " +
                                         registry.Root().HostFolder() +
                                         "/registry.reg: it is UTF-16 big-endian text, not REGEDIT4's; the file is "
                                         "left as it is");
  ProblemTally::Reset();
}

// A script that fails at every frame is one error noted thirty times, not three copies of it; a
// syntax error keeps its cause, which the loader puts on the line after its heading.
TEST(ProblemTally, ARepeatedNameIsShownOnceWithItsTimesAndAMessageKeepsItsCause) {
  ProblemTally::Reset();
  for (int i = 0; i < 30; ++i) ProblemTally::Note(ProblemTally::kScriptError, u"\\S\\Quenro\\s.lua:3: boom");
  ProblemTally::Note(ProblemTally::kScriptError,
                     u"error loading module 's' from file '\\S\\Quenro\\t.lua':\n\t\\S\\Quenro\\t.lua:22: 'then' "
                     u"expected near 'return'");
  ProblemTally::Note(ProblemTally::kScriptError, u"other");
  ProblemTally::Note(ProblemTally::kScriptError, u"\\S\\Quenro\\s.lua:3: boom");
  EXPECT_EQ(ProblemTally::Count(ProblemTally::kScriptError), 33);
  EXPECT_EQ(ProblemTally::Summary(),
            "33 script errors: \\S\\Quenro\\s.lua:3: boom (31 times), error loading module 's' from file "
            "'\\S\\Quenro\\t.lua': \\S\\Quenro\\t.lua:22: 'then' expected near 'return', other");
  ProblemTally::Reset();
}

// A message is kept whole up to 400 characters, so that a module's name and a long path stay; a
// longer one is cut at its end, at a blank, never in its first words.
TEST(ProblemTally, ALongMessageIsKeptWholeAndAVeryLongOneIsCutAtItsEnd) {
  ProblemTally::Reset();
  const std::u16string folder = u"\\Samples\\" + std::u16string(80, u'x');
  const std::u16string notFound = u"module 'gallery' not found:\n\tno field package.preload['gallery']\n\tno file '" +
                                  folder + u"\\Quenro\\gallery.lua'";
  ProblemTally::Note(ProblemTally::kScriptError, notFound);
  const std::string joined = "module 'gallery' not found: no field package.preload['gallery'] no file '\\Samples\\" +
                             std::string(80, 'x') + "\\Quenro\\gallery.lua'";
  EXPECT_EQ(ProblemTally::Summary(), "1 script error: " + joined);

  ProblemTally::Reset();
  std::u16string words;
  for (int i = 0; i < 100; ++i) words += u"word" + platform::Utf8ToUtf16(std::to_string(i)) + u" ";
  ProblemTally::Note(ProblemTally::kScriptError, u"\\S\\q.lua:9: " + words);
  const std::string summary = ProblemTally::Summary();
  EXPECT_EQ(summary.rfind("1 script error: \\S\\q.lua:9: word0 word1 word2 ", 0), 0u) << summary;
  ASSERT_GE(summary.size(), 5u);
  EXPECT_EQ(summary.substr(summary.size() - 4), " ...") << summary;
  EXPECT_LE(summary.size(), std::string("1 script error: ").size() + 404) << summary;
  const std::string kept = summary.substr(0, summary.size() - 4);
  EXPECT_EQ(kept.substr(kept.rfind(' ') + 1, 4), "word") << "cut between two words: " << summary;
  EXPECT_GT(summary.size(), std::string("1 script error: ").size() + 300) << summary;
  ProblemTally::Reset();
}

}  // namespace
