// Tests of a movie's locale: its language file found through the scene file's locale directory,
// the fall-backs for missing files and strings, linked tables and locales, copies that share one
// table, and the replacement of string references (including references that never end).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "support/CapturedTrace.h"
#include "support/LanguageFile.h"
#include "support/SceneWriter.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/XmlDeserializer.h"
#include "tessel7/text/Locale.h"

namespace {

using Bstrlib::BString;
using t7test::LanguageFile;
using t7test::SceneWriter;
using tessel7::Language;
using tessel7::Locale;

// The tests build expected paths from its two parts: the folder "\Program Files\Shell\" and the
// base name "home", which gives file names such as home.de-de.xml.
constexpr const char16_t* kMoviePath = u"\\Program Files\\Shell\\home.t7";

// Copies the units out of the view, so the result stays valid when the BString is a temporary
// returned by a getter.
std::u16string U16(const BString& text) { return std::u16string(text.View()); }

// An id that no table holds comes back as itself, so a test that expects "hello" for the id
// "hello" is checking that the string was not found.
std::u16string Get(const Locale& locale, const char16_t* id) { return U16(locale.GetString(BString(id))); }

// The length is passed along with the pointer, so long generated texts go in with their exact unit
// count.
std::u16string Process(const Locale& locale, const std::u16string& text) {
  return U16(locale.ProcessString(BString(text.c_str(), static_cast<int>(text.size()))));
}

// The "Movie" element of a scene file read by the reader of its encoding.
DeserializerNodePtr MovieElement(const SceneWriter& scene, bool xml) {
  std::unique_ptr<IDeserializer> reader;
  if (xml)
    reader = std::make_unique<XmlDeserializer>();
  else
    reader = std::make_unique<BinaryDeserializer>();
  const std::string bytes = xml ? scene.Xml() : scene.Binary();
  DeserializerNodePtr movie;
  // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns void;
  // after a failure here the null node still goes back to the caller.
  EXPECT_TRUE(reader->LoadMemory(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_TRUE(reader->GetChild(NameHash(u"Movie"), movie));
  // The reader and the bytes end with this function while the callers go on reading the node, so
  // the tests also rely on a node outliving both.
  return movie;
}

// Each test gets a fresh device root and an unloaded locale with an empty code. The root is
// declared first, so it outlives the locale that reads files below it.
struct LocaleTest : ::testing::Test {
  t7test::TempDeviceRoot root;
  Locale locale;
};

TEST_F(LocaleTest, LoadsTheMoviesLanguageFileFromTheSceneFilesDirectory) {
  // The path is the movie's folder, the scene's directory ".\strings\", a folder named by the
  // code, then the movie's base name with the code and ".xml".
  root.Write("Program Files/Shell/strings/de-de/home.de-de.xml",
             LanguageFile({{u"hello", u"Hallo"}, {u"bye", u"Tsch\u00FCss"}}));
  SceneWriter scene;
  scene.Add(u"Movie").Add(u"Locale").Add(u"Directory").String(u"Value", u".\\strings\\");
  // The same scene goes through both readers, so the XML and the binary form must give the locale
  // the same directory value.
  for (bool xml : {true, false}) {
    SCOPED_TRACE(xml ? "xml" : "binary");
    Locale loaded;
    EXPECT_TRUE(loaded.Load(MovieElement(scene, xml), u"de-de", kMoviePath));
    EXPECT_EQ(Get(loaded, u"hello"), u"Hallo");
    EXPECT_EQ(Get(loaded, u"bye"), u"Tsch\u00FCss");
    EXPECT_EQ(Get(loaded, u"missing"), u"missing");
    EXPECT_EQ(U16(loaded.GetDirectory()), u".\\strings\\");
    EXPECT_EQ(U16(loaded.GetCode()), u"de-de");
  }
}

// The file in the default directory exists from the start, so a Load that read it by mistake would
// give "Hello" instead of the id.
TEST_F(LocaleTest, ASceneWithoutLocaleSettingsKeepsCodeAndPathButReadsNoFile) {
  root.Write("Program Files/Shell/locales/en-us/home.en-us.xml", LanguageFile({{u"hello", u"Hello"}}));
  SceneWriter noLocale;
  noLocale.Add(u"Movie");
  SceneWriter noDirectory;
  noDirectory.Add(u"Movie").Add(u"Locale");
  SceneWriter noValue;
  // The directory stands under "Path" here, and only "Value" is looked at, so this counts as a
  // scene without a directory.
  noValue.Add(u"Movie").Add(u"Locale").Add(u"Directory").String(u"Path", u".\\locales\\");
  const std::vector<std::pair<const char*, DeserializerNodePtr>> roots = {
      {"no Locale", MovieElement(noLocale, true)},
      {"no Directory", MovieElement(noDirectory, true)},
      {"no Value", MovieElement(noValue, true)},
      {"no root", nullptr},
  };
  for (const auto& [name, movie] : roots) {
    SCOPED_TRACE(name);
    Locale loaded;
    // False says that no strings were loaded, not that nothing changed: the code is stored all the
    // same, and so is the movie path, as the later Set shows.
    EXPECT_FALSE(loaded.Load(movie, u"en-us", kMoviePath));
    EXPECT_EQ(U16(loaded.GetCode()), u"en-us");
    EXPECT_EQ(Get(loaded, u"hello"), u"hello");
    // The movie path was kept: the default directory under the movie's folder is read.
    EXPECT_TRUE(loaded.Set(u"en-us"));
    EXPECT_EQ(Get(loaded, u"hello"), u"Hello");
  }

  // A null code or a null movie path is refused before anything is stored, so the code of this
  // never loaded locale stays empty.
  EXPECT_FALSE(locale.Load(MovieElement(noLocale, true), nullptr, kMoviePath));
  EXPECT_FALSE(locale.Load(MovieElement(noLocale, true), u"en-us", nullptr));
  EXPECT_EQ(U16(locale.GetCode()), u"");
}

TEST_F(LocaleTest, SetReloadsTheOwnTableAndAMissingFileLeavesItEmpty) {
  root.Write("Program Files/Shell/locales/en-us/home.en-us.xml", LanguageFile({{u"hello", u"Hello"}}));
  // Without a scene node Load fails but stores the code and the movie path, which Set needs to
  // find the file.
  ASSERT_FALSE(locale.Load(nullptr, u"en-us", kMoviePath));
  EXPECT_TRUE(locale.Set(u"en-us"));
  // Puts a string in the table that no file holds, so that the next Set shows that added strings
  // are dropped along with loaded ones.
  EXPECT_TRUE(locale.AddString(BString(u"added"), BString(u"Added")));
  EXPECT_EQ(Get(locale, u"hello"), u"Hello");

  // A missing file makes Set fail, yet the new code is kept and the table is emptied: strings of
  // the old language must not show under the new code.
  EXPECT_FALSE(locale.Set(u"fr-fr"));
  EXPECT_EQ(U16(locale.GetCode()), u"fr-fr");
  EXPECT_EQ(Get(locale, u"hello"), u"hello");
  EXPECT_EQ(Get(locale, u"added"), u"added");

  // A null code, unlike a missing file, changes nothing.
  EXPECT_FALSE(locale.Set(nullptr));
  EXPECT_EQ(U16(locale.GetCode()), u"fr-fr");

  // Another directory takes effect with the next Set.
  root.Write("Program Files/Shell/other/en-us/home.en-us.xml", LanguageFile({{u"hello", u"Other"}}));
  // SetDirectory only stores the directory. The table is still empty from the failed Set, so
  // "hello" gives its id until Set reads the file again.
  locale.SetDirectory(BString(u"other\\"));
  EXPECT_EQ(Get(locale, u"hello"), u"hello");
  EXPECT_TRUE(locale.Set(u"en-us"));
  EXPECT_EQ(Get(locale, u"hello"), u"Other");
}

TEST_F(LocaleTest, LanguagePaths) {
  struct Case {
    const char16_t* moviePath;
    const char16_t* expected;
  };
  // A path is the movie's folder, the directory, the code as a folder, then name.code.xml. The
  // directory is joined as it stands, which leaves the "\.\" in the result, and the extension is
  // dropped whatever its length. A movie path without a folder gives a relative path, and an empty
  // one an empty name: ".\locales\en-us\" and ".en-us.xml".
  for (const Case& c : {
           Case{kMoviePath, u"\\Program Files\\Shell\\.\\locales\\en-us\\home.en-us.xml"},
           Case{u"D:\\scenes\\main.tessel7", u"D:\\scenes\\.\\locales\\en-us\\main.en-us.xml"},
           Case{u"home", u".\\locales\\en-us\\home.en-us.xml"},
           Case{u"", u".\\locales\\en-us\\.en-us.xml"},
       }) {
    BString path;
    EXPECT_TRUE(locale.GetLanguagePath(u"en-us", c.moviePath, path));
    EXPECT_EQ(U16(path), c.expected);
  }
  // Starts with a known text, so the checks below show that a failing call leaves the output as it
  // was.
  BString untouched(u"untouched");
  EXPECT_FALSE(locale.GetLanguagePath(nullptr, kMoviePath, untouched));
  EXPECT_FALSE(locale.GetLanguagePath(u"en-us", nullptr, untouched));
  // A name too long to split gives no path rather than one under the wrong folder.
  const std::u16string longName = u"\\scenes\\" + std::u16string(300, u'n') + u".t7";
  EXPECT_FALSE(locale.GetLanguagePath(u"en-us", longName.c_str(), untouched));
  EXPECT_EQ(U16(untouched), u"untouched");

  // The one-argument form: another file of the movie's folder, in the kept code and directory.
  locale.Load(nullptr, u"ja-jp", kMoviePath);
  locale.SetDirectory(BString(u"lang\\"));
  EXPECT_EQ(U16(locale.GetLanguagePath(u"menu")), u"\\Program Files\\Shell\\lang\\ja-jp\\menu.ja-jp.xml");
  // A null name stands for the movie's own base name, "home" here.
  EXPECT_EQ(U16(locale.GetLanguagePath(nullptr)), u"\\Program Files\\Shell\\lang\\ja-jp\\home.ja-jp.xml");
  // Load keeps even a path that cannot be split; the failure shows later, as an empty language
  // path and a Set that returns false.
  locale.Load(nullptr, u"ja-jp", longName.c_str());
  EXPECT_EQ(U16(locale.GetLanguagePath(nullptr)), u"");
  EXPECT_FALSE(locale.Set(u"ja-jp"));
}

TEST_F(LocaleTest, GetStringSearchesTheOwnTableThenTheLinksInOrder) {
  // These pointers are the only owners of the tables, so resetting one ends its table and lets its
  // link lapse.
  auto first = boost::make_shared<Language>();
  auto second = boost::make_shared<Language>();
  // "shared" is in both links and shows their order, "own" is also in the locale's table and shows
  // that it goes first, and "late" is only in the second link and shows that the search goes on
  // past a miss.
  first->SetString(BString(u"shared"), BString(u"first"));
  first->SetString(BString(u"own"), BString(u"first"));
  second->SetString(BString(u"shared"), BString(u"second"));
  second->SetString(BString(u"late"), BString(u"second"));
  EXPECT_TRUE(locale.AddString(BString(u"own"), BString(u"own")));
  EXPECT_TRUE(locale.Link(first));
  EXPECT_TRUE(locale.Link(second));
  EXPECT_TRUE(locale.Link(first));  // linked already: stays ahead of the second
  // A null table is accepted and adds nothing to the search, whereas a null Locale pointer makes
  // Link return false.
  EXPECT_TRUE(locale.Link(boost::shared_ptr<Language>()));

  EXPECT_EQ(Get(locale, u"own"), u"own");
  EXPECT_EQ(Get(locale, u"shared"), u"first");
  EXPECT_EQ(Get(locale, u"late"), u"second");
  EXPECT_EQ(Get(locale, u"nowhere"), u"nowhere");

  // Links are weak: a table that ends drops out of the search.
  first.reset();
  EXPECT_EQ(Get(locale, u"shared"), u"second");
  // Linking goes on working while the list has held a table that ended.
  EXPECT_TRUE(locale.Link(second));
  EXPECT_EQ(Get(locale, u"shared"), u"second");

  // AddString replaces; an empty id is refused.
  EXPECT_TRUE(locale.AddString(BString(u"own"), BString(u"replaced")));
  EXPECT_EQ(Get(locale, u"own"), u"replaced");
  // An empty id is refused whether the string is empty or default constructed, so the lookup below
  // gives the empty id back and not "text".
  EXPECT_FALSE(locale.AddString(BString(u""), BString(u"text")));
  EXPECT_FALSE(locale.AddString(BString(), BString(u"text")));
  EXPECT_EQ(Get(locale, u""), u"");

  // Clear drops the links as well as the own strings: the second table is still alive here, yet
  // "late" is no longer found.
  locale.Clear();
  EXPECT_EQ(Get(locale, u"own"), u"own");
  EXPECT_EQ(Get(locale, u"late"), u"late");
}

TEST_F(LocaleTest, ALinkedLibraryLocaleIsSearchedWhileItLives) {
  root.Write("Program Files/Shell/locales/en-us/widgets.en-us.xml",
             LanguageFile({{u"clock", u"Clock"}, {u"title", u"Library title"}}));
  // The library's file holds "title" too, so the checks below show that the main locale's string
  // wins over a linked one.
  locale.AddString(BString(u"title"), BString(u"Main title"));
  auto library = std::make_unique<Locale>();
  // With no scene node only the code and path are stored, so the library is linked while its table
  // is still empty.
  library->Load(nullptr, u"en-us", u"\\Program Files\\Shell\\widgets.t7");
  // The cast picks the overload that takes a Locale pointer.
  EXPECT_FALSE(locale.Link(static_cast<Locale*>(nullptr)));
  EXPECT_TRUE(locale.Link(library.get()));

  // The link is the library's own table: strings it loads or adds later are found too.
  EXPECT_EQ(Get(locale, u"clock"), u"clock");
  ASSERT_TRUE(library->Set(u"en-us"));
  EXPECT_EQ(Get(locale, u"clock"), u"Clock");
  EXPECT_EQ(Get(locale, u"title"), u"Main title");
  library->AddString(BString(u"alarm"), BString(u"Alarm"));
  EXPECT_EQ(Process(locale, u"[[clock]] / [[alarm]] / [[title]]"), u"Clock / Alarm / Main title");

  // The library owned its table, so with its end the weak link finds nothing and the id comes
  // back.
  library.reset();
  EXPECT_EQ(Get(locale, u"clock"), u"clock");
}

// A copy shares the table itself, so a change through one locale shows in the others, but it gets
// its own list of links.
TEST_F(LocaleTest, CopiesShareTheOwnTableButNotTheLinks) {
  auto linked = boost::make_shared<Language>();
  linked->SetString(BString(u"linked"), BString(u"Linked"));
  locale.Load(nullptr, u"en-us", kMoviePath);
  locale.Link(linked);

  Locale copy(locale);
  Locale assigned;
  assigned = locale;
  // Added through the copy alone and then read through all three, which works only if they use one
  // table.
  copy.AddString(BString(u"id"), BString(u"Text"));
  for (const Locale* each : {&locale, &copy, &assigned}) {
    EXPECT_EQ(Get(*each, u"id"), u"Text");
    EXPECT_EQ(Get(*each, u"linked"), u"Linked");
    EXPECT_EQ(U16(each->GetCode()), u"en-us");
  }

  // Clearing the original empties the shared table, so the copy loses "id" too. Only the
  // original's list of links is cleared, so the copy still finds "linked".
  locale.Clear();
  EXPECT_EQ(Get(copy, u"id"), u"id");
  EXPECT_EQ(Get(copy, u"linked"), u"Linked");
  EXPECT_EQ(Get(locale, u"linked"), u"linked");
}

TEST_F(LocaleTest, ProcessStringReplacesReferences) {
  locale.AddString(BString(u"name"), BString(u"World"));
  locale.AddString(BString(u"greet"), BString(u"Hello [[name]]"));
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // A reference runs from the first "[[" to the next "]]", and an unknown id is replaced by
  // itself. So "[[na[[name]]" has the id "na[[name", and "[[[name]]]]" has the id "[name", which
  // leaves "[name]]". A "]]" before any "[[" is plain text, and so is a "[[" that is never closed.
  // Replaced text is searched too: "[[greet]]" becomes "Hello [[name]]" and then "Hello World".
  for (const Case& c : {
           Case{u"plain", u"plain"},
           Case{u"[[greet]], [[name]]!", u"Hello World, World!"},
           Case{u"[[unknown]] id", u"unknown id"},
           Case{u"open [[name", u"open [[name"},
           Case{u"]] [[name]] ]]", u"]] World ]]"},
           Case{u"[[na[[name]]", u"na[[name"},
           Case{u"[[]]x", u"x"},
           Case{u"[[[name]]]]", u"[name]]"},
       }) {
    EXPECT_EQ(Process(locale, c.text), c.expected);
  }

  // The empty id is found like any other when a table holds it.
  auto withEmptyId = boost::make_shared<Language>();
  withEmptyId->SetString(BString(u""), BString(u"E"));
  locale.Link(withEmptyId);
  EXPECT_EQ(Process(locale, u"[[]]x"), u"Ex");
}

// Covers a string that grows by one unit at each replacement and a pair that swap for ever at the
// same length, so only a count of replacements can end both.
TEST_F(LocaleTest, ProcessStringStopsOnReferencesThatNeverEnd) {
  locale.AddString(BString(u"self"), BString(u"x[[self]]"));
  locale.AddString(BString(u"ping"), BString(u"[[pong]]"));
  locale.AddString(BString(u"pong"), BString(u"[[ping]]"));
  locale.AddString(BString(u"ok"), BString(u"fine"));
  for (const char16_t* text : {u"[[self]]", u"a [[ping]] b"}) {
    // A new trace for each text, so the message of the first cannot satisfy the check of the
    // second.
    t7test::CapturedTrace trace;
    const std::u16string result = Process(locale, text);
    // The text is returned as it stands when the count runs out, with a reference still in it.
    EXPECT_NE(result.find(u"[["), std::u16string::npos);
    EXPECT_TRUE(trace.Contains("Locale::ProcessString - stopped after 1024 replacements")) << trace.Text();
  }
  EXPECT_EQ(Process(locale, u"[[self]]").substr(0, 4), u"xxxx");
  // The count belongs to one call: the calls above used it up, and this one still replaces.
  EXPECT_EQ(Process(locale, u"[[ok]]"), u"fine");
}

TEST_F(LocaleTest, ProcessStringStopsBeforeTheTextGrowsPastItsBound) {
  // A long string that holds itself: each replacement would double the text.
  const std::u16string title = std::u16string(50000, u'x') + u"[[Hello.Title]]";
  locale.AddString(BString(u"Hello.Title"), BString(title.c_str(), static_cast<int>(title.size())));
  t7test::CapturedTrace trace;
  EXPECT_EQ(Process(locale, u"[[Hello.Title]]"), title) << "the one replacement that fits";
  EXPECT_TRUE(trace.Contains("Locale::ProcessString - stopped before 100015 units")) << trace.Text();

  // A text already longer than the bound is not cut, and its references may still shrink it.
  locale.AddString(BString(u"short"), BString(u"s"));
  // The text is 9 units over the bound, and with "s" in place of the reference still 1 over. The
  // replacement is made all the same, because it shortens the text.
  const std::u16string longText = std::u16string(Locale::kMaxExpandedUnits, u'y') + u"[[short]]";
  EXPECT_EQ(Process(locale, longText), std::u16string(Locale::kMaxExpandedUnits, u'y') + u"s");
}

}  // namespace
