// Tests of what both scene readers share: one tree written in both encodings reads back as the
// same nodes and values, non-ASCII names and text included, and the lookups behave alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/SceneWriter.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/XmlDeserializer.h"

namespace {

using t7test::SceneWriter;

// The readers look names up by hash, so the tests pass each name through here, both to ask for an
// item and to check GetNameHash().
constexpr uint32_t H(const char16_t* name) { return NameHash(name); }

// The shared fixture: a "Movie" with attributes of every type, children with repeated names,
// an attribute and a child of the same name, and Cyrillic, CJK and Hangul text in names and values
// (U+AC00, U+AC22 and U+AC3C end in bytes an 8-bit XML parser takes for markup or the end).
SceneWriter FixtureTree() {
  // The order of the Add calls is the document order that the child and top-level tests check, so
  // moving one changes what they expect.
  SceneWriter writer;
  auto& movie = writer.Add(u"Movie");
  // Words takes raw fixed-point numbers with 16 fraction bits: 655360 is 10 * 65536, so 10.0, and
  // 98304 is 1.5. The blob has a zero byte in its middle, so a reader that took it for a
  // terminated string would cut it to four bytes.
  movie.Int(u"Count", -42)
      .Bool(u"Enabled", true)
      .Bool(u"Hidden", false)
      .String(u"Title", u"Главная 主屏幕 가갢갼 <&\"quoted\">")
      .String(u"Empty", u"")
      .Words(u"Position", {655360, -1310720, 0})
      .Words(u"Offset", {65536, 98304})
      .Words(u"Viewport", {0, 0, 240 << 16, 320 << 16})
      .Color(u"Tint", 255, 128, 0, 44)
      .Blob(u"Script", {0x1B, 'L', 'u', 'a', 0x00, 0xFF, 0x80})
      .String(u"Имя", u"значение");
  auto& scenes = movie.Add(u"Scenes");
  // "Other" stands between the two "Scene" elements, so a lookup by name has to step over a
  // sibling to reach the second one.
  scenes.Add(u"Scene").String(u"Name", u"first");
  scenes.Add(u"Other").Int(u"Count", 7);
  scenes.Add(u"Scene").String(u"Name", u"second");
  scenes.Add(u"场景").String(u"标题", u"内容");
  movie.Add(u"Count").Int(u"Count", 99);  // an element named like an attribute
  // GetChild has to pick the first of two elements with the same name: this one has no "Count"
  // attribute, so the checks for -42 would fail on it.
  writer.Add(u"Movie").String(u"Name", u"second movie");
  return writer;
}

// This is the test parameter only; the nodes report their own SceneEncoding, which
// ReadsEveryValueType compares with it.
enum class Encoding { Binary, Xml };

// WriteBoth gets this name without an extension; Path() spells the same files with backslashes and
// the extension of each encoding, so the two must change together.
std::string Stem() { return "scenes/main"; }

// Each test runs once per encoding, against files written afresh, with the first "Movie" already
// in m_movie.
class BothEncodings : public ::testing::TestWithParam<Encoding> {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests use m_movie without
  // checking it.
  void SetUp() override {
    FixtureTree().WriteBoth(m_root, Stem());
    m_reader = MakeReader();
    ASSERT_TRUE(m_reader->Load(Path().c_str()));
    ASSERT_TRUE(m_reader->GetChild(H(u"Movie"), m_movie));
  }

  // The reader comes back with nothing loaded, for tests that need one apart from m_reader.
  std::unique_ptr<IDeserializer> MakeReader() const {
    if (GetParam() == Encoding::Binary) return std::make_unique<BinaryDeserializer>();
    return std::make_unique<XmlDeserializer>();
  }
  std::u16string Path() const {
    return GetParam() == Encoding::Binary ? u"\\scenes\\main.tessel7" : u"\\scenes\\main.t7";
  }

  // Members are destroyed in reverse order, so the node and the reader go before the directory
  // their files were written to.
  t7test::TempDeviceRoot m_root;
  std::unique_ptr<IDeserializer> m_reader;
  DeserializerNodePtr m_movie;
};

TEST_P(BothEncodings, ReadsEveryValueType) {
  EXPECT_EQ(m_movie->GetNameHash(), H(u"Movie"));
  EXPECT_EQ(m_movie->GetEncoding(), GetParam() == Encoding::Binary ? SceneEncoding::Binary : SceneEncoding::Xml);

  int32_t count = 0;
  EXPECT_TRUE(m_movie->GetInt(H(u"Count"), count));
  EXPECT_EQ(count, -42);
  bool flag = false;
  EXPECT_TRUE(m_movie->GetBool(H(u"Enabled"), flag));
  EXPECT_TRUE(flag);
  // The flag is still true from "Enabled", so this passes only if the reader really writes false.
  EXPECT_TRUE(m_movie->GetBool(H(u"Hidden"), flag));
  EXPECT_FALSE(flag);

  Bstrlib::BString title;
  EXPECT_TRUE(m_movie->GetString(H(u"Title"), title));
  EXPECT_EQ(std::u16string(title.CStr()), u"Главная 主屏幕 가갢갼 <&\"quoted\">");
  const char16_t* text = nullptr;
  EXPECT_TRUE(m_movie->GetAttributeText(H(u"Title"), text));
  EXPECT_EQ(std::u16string(text), u"Главная 主屏幕 가갢갼 <&\"quoted\">");
  // An attribute that is present but empty succeeds with empty text, unlike a missing one, which
  // fails.
  EXPECT_TRUE(m_movie->GetAttributeText(H(u"Empty"), text));
  EXPECT_EQ(std::u16string(text), u"");
  EXPECT_TRUE(m_movie->GetAttributeText(H(u"Имя"), text));
  EXPECT_EQ(std::u16string(text), u"значение");

  Vector3 position;
  EXPECT_TRUE(m_movie->GetVector3(H(u"Position"), position));
  EXPECT_EQ(position.x.raw(), 655360);
  EXPECT_EQ(position.y.raw(), -1310720);
  EXPECT_EQ(position.z.raw(), 0);
  Vector2 offset;
  EXPECT_TRUE(m_movie->GetVector2(H(u"Offset"), offset));
  EXPECT_EQ(offset, (Vector2{ostrim::fixed::FromInt(1), ostrim::fixed::FromRaw(98304)}));
  Size size;
  // The type is the caller's choice: the two numbers just read as a Vector2 are read again as a
  // Size, the second one as the height.
  EXPECT_TRUE(m_movie->GetSize(H(u"Offset"), size));
  EXPECT_EQ(size.height.raw(), 98304);
  RectF viewport;
  EXPECT_TRUE(m_movie->GetRectF(H(u"Viewport"), viewport));
  EXPECT_EQ(viewport, (RectF{{}, {}, ostrim::fixed::FromInt(240), ostrim::fixed::FromInt(320)}));
  // Rect holds the stored numbers as plain integers, 240 << 16 = 15728640, where RectF above takes
  // the same number as 240.0.
  tessel7::Rect rect;
  EXPECT_TRUE(m_movie->GetRect(H(u"Viewport"), rect));
  EXPECT_EQ(rect, (tessel7::Rect{0, 0, 240 << 16, 320 << 16}));
  Color tint;
  EXPECT_TRUE(m_movie->GetColor(H(u"Tint"), tint));
  EXPECT_EQ(tint, (Color{255, 128, 0, 44}));

  Blob script;
  EXPECT_TRUE(m_movie->GetBlob(H(u"Script"), script));
  // This has to stop the test on a mismatch, because the next check reads seven bytes from the
  // blob.
  ASSERT_EQ(script.Length(), 7u);
  // The explicit length keeps the bytes after the embedded zero; without it the expected string
  // would end after four.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(script.Bytes()), 7), std::string("\x1BLua\0\xFF\x80", 7));
}

TEST_P(BothEncodings, MissingItemsLeaveTheOutputAlone) {
  // The outputs start with recognizable values, so a lookup that fails but still writes a default
  // is caught.
  int32_t count = 5;
  EXPECT_FALSE(m_movie->GetInt(H(u"Nothing"), count));
  EXPECT_EQ(count, 5);
  Vector3 position(1, 2, 3);
  EXPECT_FALSE(m_movie->GetVector3(H(u"Nothing"), position));
  EXPECT_EQ(position.y.raw(), 2);
  Bstrlib::BString text(u"kept");
  EXPECT_FALSE(m_movie->GetString(H(u"Nothing"), text));
  EXPECT_EQ(std::u16string(text.CStr()), u"kept");
  DeserializerNodePtr child;
  EXPECT_FALSE(m_movie->GetChild(H(u"Nothing"), child));
  EXPECT_FALSE(child);
  DeserializerNodeList children;
  // Finding no children is a success with an empty list here, while GetChild reports a missing
  // child as false.
  EXPECT_TRUE(m_movie->GetChildren(H(u"Nothing"), children));
  EXPECT_TRUE(children.empty());
}

TEST_P(BothEncodings, ChildrenComeInDocumentOrder) {
  DeserializerNodePtr scenes;
  ASSERT_TRUE(m_movie->GetChild(H(u"Scenes"), scenes));

  DeserializerNodePtr first;
  ASSERT_TRUE(scenes->GetChild(H(u"Scene"), first));
  Bstrlib::BString name;
  EXPECT_TRUE(first->GetString(H(u"Name"), name));
  EXPECT_EQ(std::u16string(name.CStr()), u"first");

  DeserializerNodeList same;
  EXPECT_TRUE(scenes->GetChildren(H(u"Scene"), same));
  ASSERT_EQ(same.size(), 2u);
  EXPECT_TRUE(same[1]->GetString(H(u"Name"), name));
  EXPECT_EQ(std::u16string(name.CStr()), u"second");

  DeserializerNodeList all(1);  // appended after what is there
  EXPECT_TRUE(scenes->GetAllChildren(all));
  // One null node was there and four children follow, so they sit at 1 to 4; a reader that cleared
  // the list first would give four.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1]->GetNameHash(), H(u"Scene"));
  EXPECT_EQ(all[2]->GetNameHash(), H(u"Other"));
  EXPECT_EQ(all[3]->GetNameHash(), H(u"Scene"));
  EXPECT_EQ(all[4]->GetNameHash(), H(u"场景"));
  EXPECT_TRUE(all[4]->GetString(H(u"标题"), name));
  EXPECT_EQ(std::u16string(name.CStr()), u"内容");
}

// A visitor sees the children of the name in order and can stop the walk; a node it keeps stays
// on its own child while the walk goes on to the next.
TEST_P(BothEncodings, ForEachChildVisitsInOrderAndKeptNodesStayPut) {
  DeserializerNodePtr scenes;
  ASSERT_TRUE(m_movie->GetChild(H(u"Scenes"), scenes));
  auto nameOf = [](const DeserializerNodePtr& node) {
    Bstrlib::BString name;
    node->GetString(H(u"Name"), name);
    return std::u16string(name.CStr());
  };

  std::vector<std::u16string> seen;
  std::vector<DeserializerNodePtr> kept;
  EXPECT_TRUE(scenes->ForEachChild(H(u"Scene"), [&](DeserializerNodePtr& scene) {
    seen.push_back(nameOf(scene));
    kept.push_back(scene);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"first", u"second"}));
  ASSERT_EQ(kept.size(), 2u);
  // The names are read after the walk has ended: had it moved one shared node along, both entries
  // would say "second".
  EXPECT_EQ(nameOf(kept[0]), u"first");
  EXPECT_EQ(nameOf(kept[1]), u"second");

  seen.clear();
  // Returning false ends the walk after the first child and becomes the result of ForEachChild.
  EXPECT_FALSE(scenes->ForEachChild(H(u"Scene"), [&](DeserializerNodePtr& scene) {
    seen.push_back(nameOf(scene));
    return false;
  }));
  EXPECT_EQ(seen, std::vector<std::u16string>{u"first"});
  // With no match the visitor isn't called, so its false can't stop anything and the walk counts
  // as complete.
  EXPECT_TRUE(scenes->ForEachChild(H(u"Missing"), [](DeserializerNodePtr&) { return false; }));

  // A visitor may drop the node it was handed or put another in its place: the walk goes on
  // with a node of its own and leaves the one put there as it was.
  for (const DeserializerNodePtr& replacement : {DeserializerNodePtr(), m_movie}) {
    seen.clear();
    EXPECT_TRUE(scenes->ForEachChild(H(u"Scene"), [&](DeserializerNodePtr& scene) {
      seen.push_back(nameOf(scene));
      // The first round leaves a null pointer in the walk's hands, the second a live node from
      // elsewhere in the tree; both must still reach "second".
      scene = replacement;
      return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"first", u"second"}));
  }
  // Had the walk stepped the node put in its place, m_movie would now stand on another element and
  // lose its -42.
  int32_t count = 0;
  EXPECT_TRUE(m_movie->GetInt(H(u"Count"), count));
  EXPECT_EQ(count, -42);
}

TEST_P(BothEncodings, AttributesAndElementsOfOneNameStayApart) {
  int32_t count = 0;
  EXPECT_TRUE(m_movie->GetInt(H(u"Count"), count));
  EXPECT_EQ(count, -42);
  DeserializerNodePtr element;
  ASSERT_TRUE(m_movie->GetChild(H(u"Count"), element));
  EXPECT_TRUE(element->GetInt(H(u"Count"), count));
  EXPECT_EQ(count, 99);
  EXPECT_FALSE(m_movie->GetChild(H(u"Title"), element));  // an attribute only
}

TEST_P(BothEncodings, TopLevelElementsAndTheRoot) {
  DeserializerNodeList movies;
  EXPECT_TRUE(m_reader->GetChildren(H(u"Movie"), movies));
  ASSERT_EQ(movies.size(), 2u);
  Bstrlib::BString name;
  EXPECT_TRUE(movies[1]->GetString(H(u"Name"), name));
  EXPECT_EQ(std::u16string(name.CStr()), u"second movie");
  DeserializerNodeList all;
  EXPECT_TRUE(m_reader->GetAllChildren(all));
  EXPECT_EQ(all.size(), 2u);

  DeserializerNodePtr root;
  // Only the XML reader has a root node above the top-level elements; its children are the same
  // two movies.
  if (GetParam() == Encoding::Binary) {
    EXPECT_FALSE(m_reader->GetRoot(root));
  } else {
    ASSERT_TRUE(m_reader->GetRoot(root));
    DeserializerNodeList top;
    EXPECT_TRUE(root->GetAllChildren(top));
    EXPECT_EQ(top.size(), 2u);
  }
}

TEST_P(BothEncodings, NodesKnowTheirFolderAndOutliveTheReader) {
  // The folder is the loaded path up to and including its last backslash, and child nodes carry
  // the same one.
  EXPECT_EQ(std::u16string(m_movie->folder.CStr()), u"\\scenes\\");
  DeserializerNodePtr scenes;
  ASSERT_TRUE(m_movie->GetChild(H(u"Scenes"), scenes));
  EXPECT_EQ(std::u16string(scenes->folder.CStr()), u"\\scenes\\");

  // With the reader and the parent node released, the remaining node alone must keep alive what
  // its lookups and the returned text pointer need.
  m_reader.reset();
  m_movie.reset();
  DeserializerNodePtr scene;
  ASSERT_TRUE(scenes->GetChild(H(u"Scene"), scene));
  const char16_t* text = nullptr;
  EXPECT_TRUE(scene->GetAttributeText(H(u"Name"), text));
  EXPECT_EQ(std::u16string(text), u"first");
}

TEST_P(BothEncodings, AnEmptyMovieLoads) {
  SceneWriter writer;
  writer.Add(u"Movie");
  writer.WriteBoth(m_root, "empty");
  auto reader = MakeReader();
  ASSERT_TRUE(reader->Load(GetParam() == Encoding::Binary ? u"\\empty.tessel7" : u"\\empty.t7"));
  DeserializerNodePtr movie;
  ASSERT_TRUE(reader->GetChild(H(u"Movie"), movie));
  DeserializerNodeList children;
  EXPECT_TRUE(movie->GetAllChildren(children));
  EXPECT_TRUE(children.empty());
  int32_t value = 1;
  EXPECT_FALSE(movie->GetInt(H(u"Count"), value));
}

TEST_P(BothEncodings, FilesThatCannotBeReadFailToLoad) {
  // One reader goes through all the failures in turn and must still answer the final query with an
  // empty list.
  auto reader = MakeReader();
  EXPECT_FALSE(reader->Load(nullptr));
  EXPECT_FALSE(reader->Load(u"\\scenes\\missing.t7"));
  // This file exists but has no bytes, so the load gets past finding it and must fail on its
  // content.
  m_root.Write("zero.bin", "");
  EXPECT_FALSE(reader->Load(u"\\zero.bin"));
  EXPECT_FALSE(reader->LoadMemory(nullptr, 4));
  DeserializerNodeList all;
  EXPECT_TRUE(reader->GetAllChildren(all));
  EXPECT_TRUE(all.empty());
}

// The lambda ends the test names in Binary or Xml in place of gtest's default index, so a failure
// shows its encoding.
INSTANTIATE_TEST_SUITE_P(Scene, BothEncodings, ::testing::Values(Encoding::Binary, Encoding::Xml),
                         [](const auto& info) { return info.param == Encoding::Binary ? "Binary" : "Xml"; });

}  // namespace
