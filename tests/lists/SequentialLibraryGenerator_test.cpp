// SequentialLibraryGenerator_test.cpp - sequential items and group headers made from the components
// of a loaded movie's library: by the library generator (its header component bound by id or by
// name) and by the script-driven generator's CreateComponentFromLibrary.
#include <gtest/gtest.h>

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "ListTestDoubles.h"
#include "support/CapturedTrace.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "tessel7/lists/LUASequentialGenerator.h"
#include "tessel7/lists/SequentialLibraryGenerator.h"
#include "tessel7/lists/VectorNotify.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/Movie.h"

namespace {

using namespace tessel7;
using listtest::StandInHost;
using listtest::StandInPlatform;
using t7test::SceneWriter;
using t7test::SeededRegistry;

// Returns the new Property element rather than the object, so that the caller chains the value in
// the type it needs: a String for a name, an Int for a library id.
SceneWriter::Element& Property(SceneWriter::Element& object, const char16_t* name) {
  return object.Add(u"Property").String(u"Name", name);
}

// Library "main" with the component characters 1 "row" and 2 "header".
SceneWriter MovieFile() {
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& library = movie.Add(u"LibraryManager").Add(u"Library");
  // The ids and names here are what the tests look up later: id 1 must give "row", and id 2 and
  // the name "header" must lead to the same component.
  const struct {
    int id;
    const char16_t* name;
  } characters[] = {{1, u"row"}, {2, u"header"}};
  for (const auto& c : characters) {
    SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
    Property(character, u"LibraryID").Int(u"Value", c.id);
    Property(character, u"Name").String(u"Value", c.name);
    character.Add(u"Object").String(u"Type", u"MovieClip");
  }
  movie.Add(u"Scene");
  return writer;
}

// Loads the movie once per test and holds what a generator is bound to. A gtest ASSERT can't be
// used in a constructor, because it returns from the function, so the outcome is kept in `loaded`
// and each test asserts it first.
struct SequentialLibraryTest : ::testing::Test {
  SequentialLibraryTest() {
    // The file has to be in place before Load, which is asked for this very path.
    registry.Root().Write("Apps/main.t7", MovieFile().Xml());
    loaded = movie.Load(u"\\Apps\\main.t7", u"en-us", false);
    for (int i = 0; i < 4; ++i) entries->push_back(i);
    // The tests expect the same 77 on the items they get, which shows that an item's duration is
    // taken from the host's node.
    host.node.SetDuration(77);
  }
  // The name of the component character of the record's item, "" without one.
  template <class Generator>
  static std::string Character(Generator& generator, int r) {
    // A null item, an item of another class and an item without a character all end as "", so a
    // failed lookup shows up as a failed comparison and not as a crash.
    auto* item = dynamic_cast<ComponentListItem*>(generator.GetItem(r));
    ComponentClipCharacter* character = item ? item->GetCharacter() : nullptr;
    if (!character) return "";
    const std::u16string name = character->GetName().CStr();
    return std::string(name.begin(), name.end());  // ASCII names
  }

  t7test::CapturedTrace trace;
  SeededRegistry registry;
  Movie movie;
  bool loaded = false;
  StandInHost host;
  StandInPlatform platform;
  Library library;
  boost::intrusive_ptr<VectorNotify<int>> entries{new VectorNotify<int>};
};

TEST_F(SequentialLibraryTest, ItemsAndHeadersComeFromTheirComponents) {
  ASSERT_TRUE(loaded);
  SequentialLibraryGenerator<int> generator(entries.get(), &movie, u"main", 1);
  // Puts a group boundary wherever it is asked, so the lack of headers below can come only from
  // the missing header component.
  generator.ScriptGroupFunction.ConnectMember(&generator, +[](void*, int, int) { return true; });
  EXPECT_FALSE(generator.CanCreateHeaders());
  generator.Initialize(&host, &platform, &library);
  generator.SetStartIndex(0);
  generator.MoveNextTail();
  EXPECT_EQ(generator.GetRealizedItemCount(), 2);
  EXPECT_FALSE(generator.IsRealizedItemAHeader(0)) << "no header component, no headers";
  EXPECT_EQ(Character(generator, 0), "row");
  EXPECT_EQ(generator.GetItem(0)->GetDuration(), 77);
  EXPECT_EQ(generator.GetItem(0)->GetParent(), &host.node);

  // Both rounds name the same component, first by id 2 and then by name. Setting the start index
  // again makes the records anew: the header becomes record 0 and its row record 1.
  for (bool byName : {false, true}) {
    if (byName)
      generator.SetHeaderComponent(&movie, u"main", Bstrlib::BString(u"header"));
    else
      generator.SetHeaderComponent(&movie, u"main", 2);
    EXPECT_TRUE(generator.CanCreateHeaders());
    generator.SetStartIndex(1);
    generator.MoveNextTail();
    ASSERT_TRUE(generator.IsRealizedItemAHeader(0));
    EXPECT_EQ(Character(generator, 0), "header");
    EXPECT_EQ(Character(generator, 1), "row");
  }
  generator.Finalize();
}

TEST_F(SequentialLibraryTest, ScriptDrivenItemsOfALibraryComponent) {
  ASSERT_TRUE(loaded);
  LUASequentialGenerator<int> generator(entries.get());
  EXPECT_EQ(generator.CreateComponentFromLibrary(&movie, u"main", 1), nullptr) << "no host yet";
  EXPECT_TRUE(trace.Contains("not initialized, no item is made"));
  generator.Initialize(&host, &platform, &library);
  IListItem* made = generator.CreateComponentFromLibrary(&movie, u"main", 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), nullptr) << "neither hosted nor remembered";
  EXPECT_EQ(made->GetDuration(), 77);
  EXPECT_EQ(dynamic_cast<ComponentListItem*>(made)->GetCharacter()->GetLibraryID(), 2);
  // The generator keeps no record of this item, so the test owns it and deletes it.
  delete made;
  generator.Finalize();
}

}  // namespace
