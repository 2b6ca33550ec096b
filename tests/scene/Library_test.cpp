// Tests of type tags, libraries and the library manager: type queries along a constructor chain,
// characters loaded from a written library and found by id or name, library names of paths and
// URLs, and referenced libraries loaded once, shared, counted and removed without pulling a movie
// from under the characters still in use.
#include <gtest/gtest.h>

#include "SceneTreeTest.h"
#include "support/CapturedTrace.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/LibraryManager.h"

namespace t7test {
namespace {

using Bstrlib::BString;
using tessel7::Library;
using tessel7::LibraryManager;

// Tags add up along a constructor chain, so one object answers to several names at once: the clip
// is a SceneGraphObject as well as a MovieClip, but not a Node, which is a separate branch. Names
// match exactly, so "node" fails where "Node" passes, and an empty or null name matches nothing.
TEST(TypeTags, AnObjectIsOfEveryClassOfItsConstructorChainAndNoOther) {
  tessel7::Node node;
  tessel7::MovieClip clip;
  tessel7::ComponentClipCharacter character;
  struct Case {
    const tessel7::TypeTagged* object;
    const char16_t* name;
    bool expected;
  };
  const Case cases[] = {
      {&node, u"Asset", true},        {&node, u"SceneGraphObject", true},
      {&node, u"Node", true},         {&node, u"node", false},
      {&node, u"MovieClip", false},   {&node, u"", false},
      {&node, nullptr, false},        {&clip, u"MovieClip", true},
      {&clip, u"SceneGraphObject", true}, {&clip, u"Node", false},
      {&character, u"BaseCharacter", true}, {&character, u"ComponentClipCharacter", true},
      {&character, u"Asset", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.object->TypeOf(c.name), c.expected) << (c.name ? "named" : "null");
  // GetTypeName gives just one name of the chain, and for a Node that is "Asset", not "Node". To
  // ask whether an object is of some class, use TypeOf.
  EXPECT_EQ(std::u16string(node.GetTypeName()), u"Asset");
  EXPECT_EQ(std::u16string(clip.GetTypeName()), u"MovieClip");
  EXPECT_FALSE(tessel7::AddTypeTag(node, u""));
}

// Builds Scene > LibraryManager, which holds one Library of characters followed by the
// LibraryReference elements as its siblings. Ids and names go in as given, duplicates included, so
// callers can set up clashes.
SceneWriter LibraryFile(std::initializer_list<std::pair<int, const char16_t*>> characters,
                        std::initializer_list<const char16_t*> references = {}) {
  SceneWriter writer;
  auto& manager = writer.Add(u"Scene").Add(u"LibraryManager");
  auto& library = manager.Add(u"Library");
  for (const auto& [id, name] : characters) {
    auto& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
    Property(character, u"LibraryID").Int(u"Value", id);
    Property(character, u"Name").String(u"Value", name);
    character.Add(u"Object").String(u"Type", u"Node");
  }
  library.Add(u"Character").String(u"Type", u"Sparkle");  // not made by the platform: passed over
  for (const char16_t* path : references) manager.Add(u"LibraryReference").String(u"Path", path);
  return writer;
}

class LibraryTest : public SceneTreeTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(LibraryTest, CharactersAreFoundByIdOrNameFirstInLoadOrder) {
  // Ids and names both repeat: 5 belongs to "first" and to the second "twin", and "twin" to ids 3
  // and 5. A lookup that took the last match, or sorted by id, would give a different character
  // below.
  DeserializerNodePtr scene = ReadTop(LibraryFile({{5, u"first"}, {3, u"twin"}, {5, u"twin"}}), GetParam(), u"Scene");
  DeserializerNodePtr element;
  ASSERT_TRUE(scene->GetChild(NameHash(u"LibraryManager"), element));
  Library library;
  EXPECT_EQ(library.GetNextID(), 0);
  ASSERT_TRUE(library.Load(element, &m_movie));
  ASSERT_EQ(library.GetCharacters().size(), 3u);
  // The next id is one above the highest in use (5 + 1), not the number of characters, which is 3.
  EXPECT_EQ(library.GetNextID(), 6);
  Library::CharacterPtr found;
  ASSERT_TRUE(library.GetCharacter(5, found));
  EXPECT_EQ(found->GetName(), BString(u"first"));
  ASSERT_TRUE(library.GetCharacter(BString(u"twin"), found));
  EXPECT_EQ(found->GetLibraryID(), 3);
  EXPECT_FALSE(library.GetCharacter(BString(u"Twin"), found));
  EXPECT_EQ(found->GetLibraryID(), 3) << "a miss leaves the out pointer alone";
  EXPECT_TRUE(static_cast<tessel7::ComponentClipCharacter&>(*found).GetContent());
  EXPECT_EQ(found->GetMovie(), &m_movie);
  EXPECT_EQ(library.GetName(), BString(u"main"));

  CapturedTrace trace;
  // Loading into a library that already has characters traces the failed check but still succeeds,
  // so the same three characters are there twice: 3 + 3 = 6.
  ASSERT_TRUE(library.Load(element, &m_movie));
  EXPECT_EQ(library.GetCharacters().size(), 6u) << "a second load appends";
  EXPECT_TRUE(trace.Contains("m_vCharacters.empty()"));
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, LibraryTest, ::testing::Values(Encoding::Binary, Encoding::Xml),
                         EncodingName);

// Both forms drop the folders and lower the case, and an empty one becomes "local". They part on
// names with several dots: x.y.t7 is "x.y" as a path but "x" as a URL, so the same file can get
// two names depending on the overload called.
TEST(LibraryNames, PathsLoseTheirLastExtensionAndUrlsEverythingFromTheFirstDot) {
  EXPECT_EQ(LibraryManager::ConvertPathToLibraryName(BString(u".\\scenes\\Main.t7")), BString(u"main"));
  EXPECT_EQ(LibraryManager::ConvertPathToLibraryName(BString(u"x.y.t7")), BString(u"x.y"));
  EXPECT_EQ(LibraryManager::ConvertPathToLibraryName(BString()), BString(u"local"));
  EXPECT_EQ(LibraryManager::ConvertPathToLibraryName(ostrim::URL(BString(u"\\lib\\x.y.t7"))), BString(u"x"));
  EXPECT_EQ(LibraryManager::ConvertPathToLibraryName(ostrim::URL()), BString(u"local"));
}

// The movie loader of referenced scene files for these tests: each load makes a movie whose own
// library holds one character, and is counted.
int g_loads = 0;
// Unlike g_loads, this is not reset by the fixture. The tests compare it with exact numbers, so a
// movie that outlived one test would upset the next.
int g_moviesAlive = 0;

class LibraryMovie : public TreeMovie {
 public:
  explicit LibraryMovie(const BString& path) : TreeMovie(path.CStr()) { ++g_moviesAlive; }
  ~LibraryMovie() override { --g_moviesAlive; }
};

// The locale check shows that the loader is handed the locale code which the fixture set on the
// referring movie.
boost::intrusive_ptr<tessel7::Movie> LoadStandIn(const BString& path, const BString& localeCode) {
  ++g_loads;
  EXPECT_EQ(localeCode, BString(u"fr-FR"));
  // Held by a counted pointer before Load receives the raw one, so a reference taken and dropped
  // during loading can't bring the count to zero and destroy the movie.
  boost::intrusive_ptr<tessel7::Movie> movie(new LibraryMovie(path));
  DeserializerNodePtr scene = ReadTop(LibraryFile({{1, u"shared"}}), Encoding::Xml, u"Scene");
  movie->GetLibraryManager()->Load(scene, movie.get());
  return movie;
}

// The movie loader is static and shared by all managers, so the constructor saves the previous one
// and the destructor puts it back. The loader, the locale and the zeroed count are in place before
// the scene loads, so that any load caused by merely filing references would be counted.
class LibraryManagerTest : public SceneTreeTest {
 protected:
  LibraryManagerTest() {
    g_loads = 0;
    m_previous = LibraryManager::SetMovieLoader(&LoadStandIn);
    m_movie.SetLocaleCode(u"fr-FR");
    // The first two references differ in folder and case but both reduce to the name "widgets", so
    // they compete for one entry.
    DeserializerNodePtr scene =
        ReadTop(LibraryFile({{1, u"own"}}, {u"lib\\Widgets.t7", u"\\other\\widgets.t7", u"Extra.t7"}), Encoding::Xml,
                u"Scene");
    EXPECT_TRUE(Manager().Load(scene, &m_movie));
  }
  ~LibraryManagerTest() override { LibraryManager::SetMovieLoader(m_previous); }
  LibraryManager& Manager() { return *m_movie.GetLibraryManager(); }

  LibraryManager::MovieLoader m_previous;
};

TEST_F(LibraryManagerTest, TheMoviesOwnLibraryIsFoundByNamePathAndMovie) {
  Library* local = Manager().GetLibrary(&m_movie, false);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(Manager().GetLibrary(BString(u"main"), false), local);
  EXPECT_EQ(Manager().GetLibrary(BString(u".\\other\\MAIN.t7"), false), local);
  // The query needs no handling of its own here: cutting at the first dot leaves "main" from
  // main.t7?x=1.
  EXPECT_EQ(Manager().GetLibrary(ostrim::URL(BString(u"\\a\\main.t7?x=1")), false), local);
  CapturedTrace trace;
  EXPECT_EQ(Manager().GetLibrary(BString(u"main"), true), local);
  EXPECT_TRUE(trace.Contains("false in .\\src\\LibraryManager at line 38"));
  EXPECT_FALSE(Manager().RemoveReferencedLibrary(&m_movie)) << "the own library has no users to remove";
  EXPECT_EQ(Manager().GetLibrary(BString(u"nothing"), false), nullptr);
}

// The count goes from 0 after filing to 1 at the first GetLibrary, and stays 1 when a path in
// another folder reduces to the same name.
TEST_F(LibraryManagerTest, AReferencedLibraryIsLoadedOnceAndShared) {
  EXPECT_EQ(g_loads, 0) << "nothing is read when the reference is filed";
  Library* widgets = Manager().GetLibrary(BString(u"widgets"), false);
  ASSERT_NE(widgets, nullptr);
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(widgets->GetName(), BString(u"widgets"));
  EXPECT_EQ(widgets->GetMovie()->GetPath(), BString(u"\\scenes\\lib\\Widgets.t7")) << "resolved, first one kept";
  EXPECT_EQ(Manager().GetLibrary(BString(u"\\elsewhere\\Widgets.t7"), false), widgets);
  EXPECT_EQ(g_loads, 1);
  Library::CharacterPtr shared;
  EXPECT_TRUE(widgets->GetCharacter(BString(u"shared"), shared));
}

// Two adds of one path need two removals: the first leaves the entry filed, the second takes it
// out, and a third returns false. An entry filed by loading the scene has no such user, so
// removing it fails and leaves it in place.
TEST_F(LibraryManagerTest, UsersCountAndTheLastRemovalKeepsWhatCharactersStillUse) {
  CapturedTrace trace;
  EXPECT_FALSE(Manager().RemoveReferencedLibrary(BString(u"extra"))) << "filed by the load, never added";
  EXPECT_TRUE(trace.Contains("_referenceCount > -1"));
  EXPECT_TRUE(Manager().IsFiled(BString(u"extra")));

  ASSERT_TRUE(Manager().AddReferencedLibrary(BString(u"\\lib\\Fresh.t7")));
  ASSERT_TRUE(Manager().AddReferencedLibrary(BString(u"\\lib\\Fresh.t7")));
  Library* fresh = Manager().GetLibrary(BString(u"fresh"), false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(g_moviesAlive, 1);
  Library::CharacterPtr kept;
  // This pointer is the one use of the library outside the manager, and it is what keeps the movie
  // alive after the last removal.
  ASSERT_TRUE(fresh->GetCharacter(1, kept));
  EXPECT_TRUE(Manager().RemoveReferencedLibrary(BString(u"fresh")));
  EXPECT_TRUE(Manager().IsFiled(BString(u"fresh")));
  EXPECT_TRUE(Manager().RemoveReferencedLibrary(BString(u"fresh")));
  EXPECT_FALSE(Manager().IsFiled(BString(u"fresh")));
  EXPECT_FALSE(Manager().RemoveReferencedLibrary(BString(u"fresh")));
  EXPECT_EQ(g_moviesAlive, 1) << "a character still in use keeps its movie";
  EXPECT_EQ(kept->GetMovie()->GetPath(), BString(u"\\lib\\Fresh.t7"));

  // The count is next checked after the other library's removal, so the test doesn't fix the
  // moment at which the first movie goes.
  kept.reset();
  ASSERT_TRUE(Manager().AddReferencedLibrary(BString(u"\\lib\\Other.t7")));
  // Fetching the library makes sure that its movie has been loaded, so the final zero shows a
  // movie destroyed and not one that was never made.
  ASSERT_NE(Manager().GetLibrary(BString(u"other"), false), nullptr);
  EXPECT_TRUE(Manager().RemoveReferencedLibrary(BString(u"other")));
  EXPECT_EQ(g_moviesAlive, 0) << "unused movies go with their entries, and the kept one once unused";
}

}  // namespace
}  // namespace t7test
