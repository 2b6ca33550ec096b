// Tests of loading a movie from its scene file: the reader chosen by the file name, the scenes with
// their script states and globals in either encoding, the host's modules opened through the
// external-bindings event, the module search path, the locale and its fallbacks, types the platform
// does not make, referenced libraries read on first use as libraries-only movies, and what the XML
// reader does not know, named with its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "luart/limits.h"
#include "platform/files.h"
#include "support/CapturedTrace.h"
#include "support/LanguageFile.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "support/Utf16File.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/foundation/URL.h"
#include "tessel7/scene/Library.h"
#include "tessel7/scene/LibraryManager.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Node.h"
#include "tessel7/script/LuaStatePool.h"

namespace t7test {
namespace {

using Bstrlib::BString;
using tessel7::Movie;
using tessel7::MovieClip;

// The encoding decides three things that have to agree: whether the file is written with `Xml()`
// or `Binary()`, how `Script` stores a script, and the extension, since `Movie::Load` picks its
// reader by the file name.
enum class Encoding { Binary, Xml };

// Gives each instance of a parameterised test a readable suffix; without it GoogleTest would
// number them 0 and 1. The suffix may hold only letters, digits and underscores, and must differ
// for each encoding.
const char* EncodingName(const ::testing::TestParamInfo<Encoding>& info) {
  return info.param == Encoding::Binary ? "Binary" : "Xml";
}

// Returns the new element rather than its parent, so that the caller can chain the value in the
// form the property needs: `String`, `Int`, `Words` or `Blob`.
SceneWriter::Element& Property(SceneWriter::Element& object, const char16_t* name) {
  return object.Add(u"Property").String(u"Name", name);
}

// A script property: text in XML files, the script's bytes in binary ones.
void Script(SceneWriter::Element& object, Encoding encoding, const std::string& script) {
  // The XML branch widens the script one byte at a time and does no UTF-8 decoding, so scripts
  // passed here must be plain ASCII to mean the same in both encodings.
  SceneWriter::Element& property = Property(object, u"Script");
  if (encoding == Encoding::Xml)
    property.String(u"Value", std::u16string(script.begin(), script.end()));
  else
    property.Blob(u"Value", std::vector<uint8_t>(script.begin(), script.end()));
}

// A movie file: its properties, the locale directory, a library with one component character and
// one character of a type no platform makes, references to other files, and scenes with the
// scripts given (each scene also holds an object of a type the platform does not make, and a
// list view of each kind and one that lacks its component).
SceneWriter MovieFile(Encoding encoding, const std::vector<std::string>& scenes,
                      const std::vector<std::u16string>& references = {}) {
  // The elements added below are held by reference while `writer` is still being filled, so it has
  // to stay in place until the whole tree is built. Every caller gets a complete, loadable movie;
  // tests of refused files either damage its bytes or build a smaller tree of their own.
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  // Each word carries its number in the upper 16 bits: 240 << 16 is 15728640 and 320 << 16 is
  // 20971520.
  Property(movie, u"Dimensions").Words(u"Value", {240 << 16, 320 << 16});
  // The directory is relative to the scene file. For Apps/Demo/main.t7 and the locale en-us the
  // strings come from Apps/Demo/locales/en-us/main.en-us.xml, which is where `WriteStrings` puts
  // them.
  movie.Add(u"Locale").Add(u"Directory").String(u"Value", u".\\locales\\");
  SceneWriter::Element& manager = movie.Add(u"LibraryManager");
  SceneWriter::Element& library = manager.Add(u"Library");
  SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  Property(character, u"LibraryID").Int(u"Value", 1);
  Property(character, u"Name").String(u"Value", u"button");
  character.Add(u"Object").String(u"Type", u"Node");
  // This character must leave no trace in the library: the tests expect `GetCharacters()` to hold
  // one entry, the button, although the file lists two.
  library.Add(u"Character").String(u"Type", u"Sparkle");
  for (const std::u16string& path : references) manager.Add(u"LibraryReference").String(u"Path", path);
  int number = 0;
  for (const std::string& script : scenes) {
    SceneWriter::Element& scene = movie.Add(u"Scene");
    // The names count from 1 because `number` is added to the character '1': the first scene is
    // "scene1", the second "scene2". One digit is all this makes, so it suits at most nine scenes.
    Property(scene, u"Instance Name").String(u"Value", u"scene" + std::u16string(1, u'1' + number++));
    Script(scene, encoding, script);
    SceneWriter::Element& children = scene.Add(u"Children");
    // The instance name lets a scene script ask for the object by name; `kGlobalsScript` reads
    // `stranger` and the test expects nil.
    Property(children.Add(u"Object").String(u"Type", u"Frobnicator"), u"Instance Name").String(u"Value", u"stranger");
    // List views load their item component's reference first: the one without it is not made.
    const char16_t* const lists[] = {u"ListView", u"SequentialListView", u"ListView"};
    // With the stranger above, a scene lists four objects, of which two are made: the ListView at
    // i = 0 and the SequentialListView at i = 1. The child counts of 2 and 4 in the tests rest on
    // this, so a change here must be carried over to them.
    for (int i = 0; i < 3; ++i) {
      SceneWriter::Element& object = children.Add(u"Object").String(u"Type", lists[i]);
      Property(object, u"Instance Name").String(u"Value", lists[i]);
      // A scene file's own library is named after the file, so "main" means this file's library
      // when it is saved as main.t7 or main.tessel7. Saved under another name, such as home.t7,
      // the file still loads although it has no library called "main". The value 1 is the button's
      // LibraryID.
      if (i < 2) object.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
    }
  }
  return writer;
}

// GoogleTest makes a new fixture for each test, so files written by one test go to that test's own
// `m_registry`. Movies are locals of the test bodies and are therefore destroyed before the
// registry and the update context.
class MovieLoadTest : public ::testing::Test {
 protected:
  // Host paths use forward slashes and start below the registry's root, while `Movie::Load` takes
  // device paths: "Apps/Demo/main.t7" here is "\\Apps\\Demo\\main.t7" there. Pass the encoding
  // that `MovieFile` was given, or the scripts will be stored in the other form.
  void Write(const std::string& hostPath, const SceneWriter& writer, Encoding encoding) {
    m_registry.Root().Write(hostPath, encoding == Encoding::Xml ? writer.Xml() : writer.Binary());
  }
  // Only the en-us file is ever written, so a movie loaded for another locale finds no language
  // file.
  void WriteStrings(const std::vector<TransUnit>& units) {
    m_registry.Root().Write("Apps/Demo/locales/en-us/main.en-us.xml", LanguageFile(units));
  }
  // Reaches the active scene and no other; a test that wants a second scene to run must begin a
  // pass and update that scene itself. A movie loaded for its libraries only has a null active
  // scene, so this must not be called for one.
  void Update(Movie& movie) {
    m_update.BeginPass();
    movie.GetActiveScene()->Update(m_update);
  }

  // The global of a scene's state as text ("nil" when absent).
  static std::string Global(MovieClip* scene, const char* name) {
    // The scene needs a state of its own here, as a null state would crash in `lua_getglobal`;
    // that is why the tests assert on the state or on the load first.
    lua_State* L = scene->GetLuaState();
    lua_getglobal(L, name);
    // `lua_tostring` gives text for strings and numbers, so a global of 42 reads as "42". The
    // conversion changes the copy on the stack and not the global itself. Booleans, tables and
    // functions give a null pointer and come back as "?", which is why the scripts wrap such
    // values in `tostring`.
    std::string text = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_pop(L, 1);
    return text;
  }

  SeededRegistry m_registry;
  tessel7::UpdateContext m_update;
};

// Tests written with TEST_P on this class run once per encoding; those written with TEST_F on the
// base run once, with the encoding they name themselves.
class EncodedMovieLoadTest : public MovieLoadTest, public ::testing::WithParamInterface<Encoding> {};

// Each statement leaves its finding in a global that the test reads back through `Global`. `runs`
// would reach 2 if the script ran again. `tostring` is needed around booleans and nil because
// Lua's `..` raises an error on them. The pieces join into one line, so the space that ends a
// statement separates it from the next.
constexpr char kGlobalsScript[] =
    "runs = (runs or 0) + 1 "
    "root = _root.Type .. ' ' .. tostring(_root:TypeOf('MovieClip')) .. ' ' .. _root.InstanceName "
    "greeting = Locale:GetString('greeting') .. '|' .. Locale:GetString('missing') "
    "input = tostring(Mouse.x) .. ' ' .. tostring(Keyboard.onKeyDown ~= nil) .. ' ' .. "
    "tostring(Selection:GetFocus()) "
    "stranger_seen = tostring(stranger)";

// Nodes that a scene script makes stay the script's, attached or not: they are deleted when the
// scene's state closes, and only then.
TEST_F(MovieLoadTest, NodesThatSceneScriptsMakeAndAttachAreDeletedOnceWithTheMovie) {
  // Three ways of attaching are covered: `dot` hangs directly from the scene, `inner` hangs from
  // another script-made node, and `kept` leaves and returns. The first two are locals, so once the
  // script ends no Lua variable names them, while `kept` stays reachable as a global.
  Write("Apps/Demo/main.t7",
        MovieFile(Encoding::Xml, {"local dot = Node() _root:Attach(dot) "
                                  "local inner = Node() dot:Attach(inner) "
                                  "kept = Node() _root:Attach(kept) _root:Detach(kept) _root:Attach(kept)"}),
        Encoding::Xml);
  // Held by pointer so that the test itself chooses when the movie goes, while the fixture is
  // still whole.
  auto movie = std::make_unique<Movie>();
  ASSERT_TRUE(movie->Load(u"\\Apps\\Demo\\main.t7", u"en-us", false));
  // The first update loads the scene's objects and so runs the script; the second shows that
  // updating again attaches nothing more. `inner` is a child of `dot` and so does not count among
  // the scene's four children.
  Update(*movie);
  Update(*movie);
  EXPECT_EQ(movie->GetActiveScene()->GetChildren().size(), 4u) << "the scene's two list views and the script's two";
  movie.reset();  // a second deletion would fail here (run under the address sanitizer to see it)
}

// Loading attaches the scenes and gives them their states, but a script waits for the first update
// of its scene. The test therefore looks at the globals before any update, after two updates of
// the active scene, and after updating the second scene by hand.
TEST_P(EncodedMovieLoadTest, ScenesLoadAttachAndRunTheirScriptsOnceWithTheSceneGlobals) {
  const std::string path = GetParam() == Encoding::Xml ? "Apps/Demo/main.t7" : "Apps/Demo/main.tessel7";
  const std::u16string device = GetParam() == Encoding::Xml ? u"\\Apps\\Demo\\main.t7" : u"\\Apps\\Demo\\main.tessel7";
  Write(path, MovieFile(GetParam(), {kGlobalsScript, "second = 'yes'"}), GetParam());
  WriteStrings({{u"greeting", u"Hello"}});

  Movie movie;
  ASSERT_TRUE(movie.Load(device.c_str(), u"en-us", false));
  ASSERT_EQ(movie.GetScenes()->size(), 2u);
  MovieClip* first = movie.GetScenes()->at(0);
  MovieClip* second = movie.GetScenes()->at(1);
  EXPECT_EQ(movie.GetActiveScene(), first);
  EXPECT_TRUE(first->TypeOf(u"Scene"));
  EXPECT_EQ(std::u16string(first->GetTypeName()), u"Scene");
  ASSERT_EQ(first->GetChildren().size(), 2u) << "objects of types the platform does not make are skipped";
  EXPECT_TRUE(first->GetChildren()[0]->TypeOf(u"ListView"));
  EXPECT_TRUE(first->GetChildren()[1]->TypeOf(u"SequentialListView"));
  // These two are asserted, not just expected, because `Global` uses the states below without
  // checking them.
  ASSERT_NE(first->GetLuaState(), nullptr);
  ASSERT_NE(second->GetLuaState(), nullptr);
  EXPECT_NE(first->GetLuaState(), second->GetLuaState()) << "every scene has a state of its own";
  EXPECT_EQ(movie.GetLocaleCode(), BString(u"en-us"));

  EXPECT_EQ(Global(first, "runs"), "nil") << "scripts run when their objects load";
  Update(movie);
  Update(movie);
  EXPECT_EQ(Global(first, "runs"), "1");
  EXPECT_EQ(Global(first, "root"), "Scene true scene1");
  EXPECT_EQ(Global(first, "greeting"), "Hello|missing") << "a missing string falls back to its id";
  EXPECT_EQ(Global(first, "input"), "0 true nil");
  EXPECT_EQ(Global(first, "stranger_seen"), "nil");
  EXPECT_EQ(Global(second, "second"), "nil") << "the second scene is not active: it does not update";
  // The second scene is updated directly because the fixture's `Update` goes to the active scene.
  // Its script then runs for the first time and sets `second` in its own state alone.
  m_update.BeginPass();
  second->Update(m_update);
  EXPECT_EQ(Global(second, "second"), "yes");
  EXPECT_EQ(Global(first, "second"), "nil") << "a global of one scene is not seen by the other";

  tessel7::Library* library = movie.GetLibrary();
  ASSERT_NE(library, nullptr);
  ASSERT_EQ(library->GetCharacters().size(), 1u) << "the character of an unknown type is skipped";
  EXPECT_TRUE(library->GetCharacters()[0]->TypeOf(u"ComponentClipCharacter"));
}

// What a scene file makes counts against the memory ceiling: a file of more objects than it leaves
// room for does not load, and the trace says why; under the default ceiling the same file loads.
TEST_P(EncodedMovieLoadTest, AFileWhoseObjectsWouldPassTheMemoryCeilingDoesNotLoad) {
  // The tree has all that a load needs, including an empty library, so the only ground for
  // refusing it is the number of its objects.
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  movie.Add(u"LibraryManager").Add(u"Library");
  SceneWriter::Element& children = movie.Add(u"Scene").Add(u"Children");
  for (int i = 0; i < 4000; ++i) children.Add(u"Object").String(u"Type", u"GLESSprite2D");
  const bool binary = GetParam() == Encoding::Binary;
  Write(binary ? "Apps/Many/main.tessel7" : "Apps/Many/main.t7", writer, GetParam());
  const char16_t* path = binary ? u"\\Apps\\Many\\main.tessel7" : u"\\Apps\\Many\\main.t7";

  // The limit is shared by the whole process, so it is saved here and put back below. The checks
  // made while it is lowered are EXPECTs: a failing ASSERT would return early and leave the low
  // limit in force for later tests.
  const size_t limit = luart::MemoryLimit();
  // Leaves 2 MiB, or 2097152 bytes, above what is in use now. The 4000 sprites pass it if they
  // count for more than about 524 bytes each on average; if sprites are ever counted as smaller
  // than that, raise the number of objects.
  luart::SetMemoryLimit(luart::MemoryInUse() + (size_t(2) << 20));
  {
    // The inner block ends the refused movie and the trace capture before the limit is restored
    // and the same file is loaded again.
    CapturedTrace trace;
    Movie refused;
    EXPECT_FALSE(refused.Load(path, u"en-us", false));
    EXPECT_NE(trace.Text().find("Not enough memory: the scene's objects would take it past the memory limit"),
              std::string::npos)
        << trace.Text();
  }
  luart::SetMemoryLimit(limit);
  Movie loaded;
  EXPECT_TRUE(loaded.Load(path, u"en-us", false));
}

// TEST_P bodies do not run until they are instantiated; this line makes both runs of each, with
// names ending in Binary and Xml.
INSTANTIATE_TEST_SUITE_P(BothEncodings, EncodedMovieLoadTest, ::testing::Values(Encoding::Binary, Encoding::Xml),
                         EncodingName);

TEST_F(MovieLoadTest, TheReaderFollowsTheFileNameAndBadArgumentsFailEarly) {
  const SceneWriter writer = MovieFile(Encoding::Xml, {""});
  // The same good XML is stored under every name, so when main.xml or main.T7 is refused the cause
  // is the name and not a missing or damaged file.
  for (const char* name : {"main.t7", "main.xml", ".t7", "main.T7", "main.t7x"})
    m_registry.Root().Write(std::string("Apps/") + name, writer.Xml());
  m_registry.Root().Write("Apps/main.tessel7", writer.Binary());
  m_registry.Root().Write("Apps/both.t7.tessel7", writer.Binary());
  struct Case {
    const char16_t* path;
    bool loads;
  };
  // The extension is searched for anywhere in the name, with case respected: main.t7x holds ".t7"
  // and loads, main.T7 does not. both.t7.tessel7 holds both extensions and was written as binary,
  // so its loading shows that ".tessel7" takes precedence.
  const Case cases[] = {
      {u"\\Apps\\main.t7", true},        {u"\\Apps\\main.tessel7", true}, {u"\\Apps\\both.t7.tessel7", true},
      {u"\\Apps\\main.xml", false},      {u"\\Apps\\main.T7", false},     {u".t7", false},
      {u"\\Apps\\main.t7x", true},       {u"\\Apps\\absent.t7", false},
  };
  for (const Case& c : cases) {
    Movie movie;
    EXPECT_EQ(movie.Load(c.path, u"en-us", false), c.loads) << std::string(c.path, c.path + 20);
  }
  Movie movie;
  EXPECT_FALSE(movie.Load(nullptr, u"en-us", false));
  EXPECT_FALSE(movie.Load(u"\\Apps\\main.t7", nullptr, false));
  EXPECT_EQ(movie.GetPath(), BString()) << "nothing is kept before the arguments are checked";
}

TEST_F(MovieLoadTest, AFileWithoutItsRootOrPlatformFails) {
  SceneWriter noRoot;
  noRoot.Add(u"Scene");
  m_registry.Root().Write("Apps/noroot.t7", noRoot.Xml());
  // Apart from the lower-case platform name this file is complete, with a library and a scene, so
  // the refusal can only come from the name. The checks below also show that no platform or scene
  // is left behind.
  m_registry.Root().Write("Apps/other.t7",
                          [] {
                            SceneWriter writer;
                            SceneWriter::Element& movie = writer.Add(u"Movie");
                            Property(movie, u"Platform").String(u"Value", u"glesplatform");
                            movie.Add(u"LibraryManager").Add(u"Library");
                            movie.Add(u"Scene");
                            return writer;
                          }()
                              .Xml());
  Movie noRootMovie;
  EXPECT_FALSE(noRootMovie.Load(u"\\Apps\\noroot.t7", u"en-us", false));
  Movie otherMovie;
  EXPECT_FALSE(otherMovie.Load(u"\\Apps\\other.t7", u"en-us", false)) << "platform names are matched exactly";
  EXPECT_EQ(otherMovie.GetPlatform(), nullptr);
  EXPECT_TRUE(otherMovie.GetScenes()->empty());
}

// A scene file that does not load, and what the trace says about it.
struct Refusal {
  // One row of the table below. An empty `hostPath` means that nothing is written for the row,
  // either because the path is meant to be absent or because the test prepared it beforehand. The
  // reasons are plain substrings of the trace, matched in any order.
  const char* what;
  std::string hostPath;  // the file written, or none
  std::string bytes;
  const char16_t* path;  // the device path loaded
  std::vector<std::string> reasons;  // parts of the trace, each expected once
};

TEST_F(MovieLoadTest, EveryFileThatDoesNotLoadIsTracedWithTheReaderAndItsReason) {
  const SceneWriter writer = MovieFile(Encoding::Xml, {""});
  const std::string xml = writer.Xml();
  std::string bigEndian = xml;
  // Swapping the bytes of every pair turns little-endian UTF-16 into big-endian, byte-order mark
  // included: FF FE becomes FE FF. The bound i + 1 keeps the swap inside the string if its length
  // is odd.
  for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  const std::string binary = MovieFile(Encoding::Binary, {""}).Binary();
  // Half the file keeps the outermost record's 12-byte header whole but not its payload. If the
  // full file had 1000 bytes, the header would claim 988 bytes of payload while the cut file held
  // 488 after it; the expected message is built from the same subtraction.
  const std::string cut = binary.substr(0, binary.size() / 2);
  // Writing a file inside it is what creates the folder scenes.t7, whose name alone would pass for
  // a scene file.
  m_registry.Root().Write("Apps/scenes.t7/inside.txt", "");
  SceneWriter noMovie;
  noMovie.Add(u"Scene");
  SceneWriter otherPlatform;
  Property(otherPlatform.Add(u"Movie"), u"Platform").String(u"Value", u"Vellum");
  SceneWriter noLibraries;
  SceneWriter::Element& noLibrariesMovie = noLibraries.Add(u"Movie");
  Property(noLibrariesMovie, u"Platform").String(u"Value", u"GLESPlatform");
  noLibrariesMovie.Add(u"Scene");

  // What is no regular file inside the root, or too large for a scene file, is not read.
  const std::string apps = m_registry.Root().HostFolder() + "/Apps";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a loader that simply opened it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((apps + "/waiting.t7").c_str(), 0600), 0);
  std::ofstream(apps + "/huge.tessel7").close();
  const off_t huge = static_cast<off_t>(platform::files::kDocumentLimit) + 1;
  // `truncate` stretches the empty file to one byte past the limit without writing any data. The
  // file must exist first, hence the stream opened and closed above.
  ASSERT_EQ(::truncate((apps + "/huge.tessel7").c_str(), huge), 0);
  // The name is appended to the root's own path, so the file lies beside the root folder and not
  // in it. It holds a valid scene, so its refusal through the link is due to where the link leads.
  const std::string outside = m_registry.Root().HostFolder() + ".outside.t7";
  std::ofstream(outside) << xml;
  std::filesystem::create_symlink(outside, apps + "/linked.t7");

  const char xmlReader[] = "the XML reader (chosen for \".t7\" in the name)";
  const char binaryReader[] = "the binary reader (chosen for \".tessel7\" in the name)";
  const std::vector<Refusal> refusals = {
      {"missing file", "", "", u"\\Apps\\absent.t7",
       {"XmlDeserializer::Load - \\Apps\\absent.t7 could not be opened: no such file",
        std::string("Movie::Load - ") + xmlReader + " refused \\Apps\\absent.t7"}},
      {"missing folder", "", "", u"\\Nowhere\\main.tessel7",
       {"BinaryDeserializer::Load - \\Nowhere\\main.tessel7 could not be opened: a folder on its path does not exist",
        std::string("Movie::Load - ") + binaryReader + " refused"}},
      {"a folder", "", "", u"\\Apps",
       {"Movie::Load - no reader for \\Apps: it is a folder; the name holds neither \".tessel7\" (binary) nor "
        "\".t7\" (XML), and the search is case-sensitive"}},
      {"a folder named as a scene", "", "", u"\\Apps\\scenes.t7",
       {"XmlDeserializer::Load - \\Apps\\scenes.t7 could not be opened: it is a folder, not a file"}},
      {"a FIFO", "", "", u"\\Apps\\waiting.t7",
       {"XmlDeserializer::Load - \\Apps\\waiting.t7 could not be opened: it is not a regular file"}},
      {"too large", "", "", u"\\Apps\\huge.tessel7",
       {"BinaryDeserializer::Load - \\Apps\\huge.tessel7 could not be opened: it is larger than a scene file "
        "may be"}},
      {"a link out of the root", "", "", u"\\Apps\\linked.t7",
       {"XmlDeserializer::Load - \\Apps\\linked.t7 could not be opened: no such file"}},
      {"extension of the wrong case", "Apps/main.T7", xml, u"\\Apps\\main.T7",
       {"Movie::Load - no reader for \\Apps\\main.T7: the name holds neither"}},
      {"no byte-order mark", "Apps/plain.t7", xml.substr(2), u"\\Apps\\plain.t7",
       {"Tessel7DeserializerXml::Load - \\Apps\\plain.t7: no byte-order mark: the file must be UTF-16 "
        "little-endian text beginning with the bytes FF FE",
        std::string("Movie::Load - ") + xmlReader + " refused \\Apps\\plain.t7"}},
      {"big-endian", "Apps/big.t7", bigEndian, u"\\Apps\\big.t7",
       {"Tessel7DeserializerXml::Load - \\Apps\\big.t7: big-endian UTF-16 text (it begins with FE FF) is not read"}},
      {"empty XML", "Apps/empty.t7", "", u"\\Apps\\empty.t7",
       {"XmlDeserializer::Load - \\Apps\\empty.t7 is empty"}},
      {"empty binary", "Apps/empty.tessel7", "", u"\\Apps\\empty.tessel7",
       {"BinaryDeserializer::Load - \\Apps\\empty.tessel7 is empty",
        std::string("Movie::Load - ") + binaryReader + " refused \\Apps\\empty.tessel7"}},
      {"only a byte-order mark", "Apps/mark.t7", "\xFF\xFE", u"\\Apps\\mark.t7",
       {"\\Apps\\mark.t7: no text: the file is empty or holds only its byte-order mark"}},
      {"malformed XML", "Apps/bad.t7", Utf16File(u"<Movie>\n  <Scene =\"1\"/>\n</Movie>"), u"\\Apps\\bad.t7",
       {"Tessel7DeserializerXml::Load - rapidxml::parse_error caught what = expected > at line 2, column 10 in "
        "\\Apps\\bad.t7",
        std::string("Movie::Load - ") + xmlReader + " refused \\Apps\\bad.t7"}},
      {"truncated binary", "Apps/cut.tessel7", cut, u"\\Apps\\cut.tessel7",
       {"BinaryDeserializer::Load - \\Apps\\cut.tessel7: the record at byte offset 0 overruns its parent: it claims " +
            std::to_string(binary.size() - 12) + " bytes of payload, the file holds " +
            std::to_string(cut.size() - 12) + " after its header",
        std::string("Movie::Load - ") + binaryReader + " found no top-level \"Movie\" element in \\Apps\\cut.tessel7"}},
      {"no Movie element", "Apps/nomovie.t7", noMovie.Xml(), u"\\Apps\\nomovie.t7",
       {std::string("Movie::Load - ") + xmlReader + " found no top-level \"Movie\" element in \\Apps\\nomovie.t7"}},
      {"unknown platform", "Apps/vellum.t7", otherPlatform.Xml(), u"\\Apps\\vellum.t7",
       {"Movie::Load - no platform is named \"Vellum\" (the \"Platform\" of \\Apps\\vellum.t7)"}},

      {"no LibraryManager element", "Apps/nolibs.t7", noLibraries.Xml(), u"\\Apps\\nolibs.t7",
       {"Movie::Load - \\Apps\\nolibs.t7 has no \"LibraryManager\" element: a scene file needs one for its own "
        "library, even an empty one (<LibraryManager><Library/></LibraryManager>)"}},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    if (!refusal.hostPath.empty()) m_registry.Root().Write(refusal.hostPath, refusal.bytes);
    // A fresh capture for each row keeps messages of earlier rows out of the count. The checks are
    // EXPECTs, so one failing row does not hide the rest.
    CapturedTrace trace;
    Movie movie;
    EXPECT_FALSE(movie.Load(refusal.path, u"en-us", false));
    const std::string text = trace.Text();
    for (const std::string& reason : refusal.reasons) {
      const size_t at = text.find(reason);
      EXPECT_NE(at, std::string::npos) << reason << "\nin\n" << text;
      if (at != std::string::npos) {
        // Searching again from one character past the first match finds any repeat; a reason
        // traced twice is as much a failure as one not traced.
        EXPECT_EQ(text.find(reason, at + 1), std::string::npos) << "twice: " << reason;
      }
    }
  }
  // Removed by hand because it lies outside the registry's root folder.
  std::filesystem::remove(outside);
}

TEST_F(MovieLoadTest, LibrariesOnlyBuildsTheLibrariesAndNoSceneOrState) {
  Write("Apps/Demo/main.t7", MovieFile(Encoding::Xml, {"runs = 1"}), Encoding::Xml);
  // The pool is shared by the process and may already hold states from earlier tests, so its size
  // is compared with this reading and not with zero.
  const size_t pooled = LuaStatePool::Instance()->Size();
  Movie movie;
  ASSERT_TRUE(movie.Load(u"\\Apps\\Demo\\main.t7", u"en-us", true));
  EXPECT_TRUE(movie.GetScenes()->empty());
  EXPECT_EQ(movie.GetActiveScene(), nullptr);
  EXPECT_NE(movie.GetPlatform(), nullptr);
  ASSERT_NE(movie.GetLibrary(), nullptr);
  EXPECT_EQ(movie.GetLibrary()->GetCharacters().size(), 1u);
  EXPECT_EQ(LuaStatePool::Instance()->Size(), pooled) << "no state was taken";
}

TEST_F(MovieLoadTest, AMissingLanguageFileLeavesEveryStringItsId) {
  Write("Apps/Demo/main.t7", MovieFile(Encoding::Xml, {"greeting = Locale:GetString('greeting')"}), Encoding::Xml);
  WriteStrings({{u"greeting", u"Hello"}});
  Movie movie;
  // The en-us strings do exist, so getting "greeting" back, and not "Hello", also shows that
  // another locale's file does not stand in for the missing one.
  ASSERT_TRUE(movie.Load(u"\\Apps\\Demo\\main.t7", u"fr-fr", false)) << "loading goes on without the file";
  Update(movie);
  EXPECT_EQ(Global(movie.GetActiveScene(), "greeting"), "greeting");
  EXPECT_EQ(movie.GetLocaleCode(), BString(u"fr-fr"));
}

// A host module, opened in every scene state through the movie's external-bindings event.
int HostAnswer(lua_State* L) {
  // The return value tells Lua how many of the pushed values are results: one, the 42.
  lua_pushnumber(L, 42);
  return 1;
}

// Stands in for an application that embeds the engine. It notes the states in the order the event
// hands them over, which lets the test match them with the scenes.
struct Host {
  void Open(lua_State* L) {
    states.push_back(L);
    // The table is at the top of the stack until the function goes above it, hence index -2.
    // `lua_setfield` then pops the function and `lua_setglobal` the table, so the stack is left as
    // it was found.
    lua_newtable(L);
    lua_pushcfunction(L, &HostAnswer);
    lua_setfield(L, -2, "answer");
    lua_setglobal(L, "host");
  }
  std::vector<lua_State*> states;
};

TEST_F(MovieLoadTest, TheExternalBindingsEventLetsTheHostOpenItsModulesInEveryScene) {
  Write("Apps/Demo/main.t7", MovieFile(Encoding::Xml, {"answer = host.answer()", ""}), Encoding::Xml);
  Movie movie;
  Host host;
  // Must come before `Load`, which raises the event as the scenes get their states; connected
  // later, the host would be missing when the first script calls it. The second scene has an empty
  // script and still gets the event.
  movie.OnConnectExternalLuaBindings.ConnectMember(&host, &Host::Open);
  ASSERT_TRUE(movie.Load(u"\\Apps\\Demo\\main.t7", u"en-us", false));
  ASSERT_EQ(host.states.size(), 2u);
  EXPECT_EQ(host.states[0], movie.GetScenes()->at(0)->GetLuaState());
  EXPECT_EQ(host.states[1], movie.GetScenes()->at(1)->GetLuaState());
  Update(movie);
  EXPECT_EQ(Global(movie.GetActiveScene(), "answer"), "42");
}

TEST_F(MovieLoadTest, TheModuleSearchPathTriesTheEnginesAndTheMoviesFoldersBeforeTheRuntimes) {
  Write("Apps/Home/home.t7", MovieFile(Encoding::Xml, {""}), Encoding::Xml);
  Movie movie;
  ASSERT_TRUE(movie.Load(u"\\Apps\\Home\\home.t7", u"en-us", false));
  // Cuts the module's path after its last backslash, keeping the backslash. With none in the text,
  // `rfind` gives npos, npos + 1 wraps to 0 and the folder is empty, which the check below would
  // catch.
  const std::string engine = [] {
    const BString text = ostrim::URL::GetCurrentModuleUrl().GetText();
    std::string folder(text.CStr(), text.CStr() + text.length());
    return folder.substr(0, folder.rfind('\\') + 1);
  }();
  EXPECT_EQ(engine, "\\windows\\");
  lua_State* L = movie.GetActiveScene()->GetLuaState();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  // Copied into a string before the pop, as the characters belong to Lua. The pop takes two
  // values, the path and the `package` table.
  const std::string path = lua_tostring(L, -1);
  lua_pop(L, 2);
  const std::string S = "\\Apps\\Home\\";
  // Lua puts the module's name in place of each "?" and takes the first file that exists. All four
  // .luac places come before the .lua ones, so a compiled module in any of them wins over a source
  // file of the same name.
  EXPECT_EQ(path, engine + "Quenro\\Common\\Scripts\\?.luac;" + S + "Scripts\\?.luac;" + S + "Quenro\\?.luac;" + engine +
                      "Quenro\\?.luac;" + engine + "Quenro\\Common\\Scripts\\?.lua;" + engine + "Scripts\\?.lua;" + S +
                      "Quenro\\?.lua;" + engine + "Quenro\\?.lua;\\?.lua");
}

TEST_F(MovieLoadTest, AReferencedLibraryIsReadOnItsFirstRequestAndThenShared) {
  // The reference is relative to the scene file's folder, so it leads to
  // Apps/Demo/Shared/Widgets.t7. It is filed at load as "widgets", without folder or extension and
  // in lower case, though no such file exists yet.
  Write("Apps/Demo/main.t7", MovieFile(Encoding::Xml, {""}, {u"Shared\\Widgets.t7"}), Encoding::Xml);
  Movie movie;
  ASSERT_TRUE(movie.Load(u"\\Apps\\Demo\\main.t7", u"en-us", false));
  EXPECT_TRUE(movie.GetLibraryManager()->IsFiled(BString(u"widgets")));

  // The referenced file appears only now: nothing read it while the movie loaded.
  Write("Apps/Demo/Shared/Widgets.t7", MovieFile(Encoding::Xml, {"never = true"}), Encoding::Xml);
  tessel7::Library* library = movie.GetLibraryManager()->GetLibrary(BString(u"widgets"), false);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->GetCharacters().size(), 1u);
  // A referenced library belongs to a movie of its own, separate from the one that asked for it;
  // its characters lead back to that owner.
  tessel7::Movie* owner = library->GetCharacters()[0]->GetMovie();
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(owner, &movie);
  EXPECT_TRUE(owner->GetScenes()->empty()) << "a library's movie is loaded for its libraries only";

  // Emptying the file makes a second read fail, so getting the same pointer afterwards proves that
  // the file was not read again. The request below also shows that folder, extension and case do
  // not matter in the name.
  m_registry.Root().Write("Apps/Demo/Shared/Widgets.t7", "");
  EXPECT_EQ(movie.GetLibraryManager()->GetLibrary(BString(u"\\elsewhere\\WIDGETS.t7"), false), library)
      << "later requests share the movie read first";
}

// Character references of a scene that find nothing each say, in one line, which object named what
// and why: a library the movie does not have (with the names it has, the scene file's own being
// named after the file, as a copied or renamed scene shows), a referenced file that is not there
// (where it was looked for), a character the library lacks. The run's summary names them, a library
// the movie lacks with the one meant (the scene file's own when none is near), and an object of a
// misspelt type with the type meant.
TEST_F(MovieLoadTest, ReferencesThatFindNothingSayWhatTheyNamedAndWhy) {
  // Three references fail in three ways: "lists" is not a library of this movie, "widgets" is
  // referenced but its file is never written, and "mine" exists but has only character 1, not 7.
  // None of them makes the load itself fail.
  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  Property(movie, u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& manager = movie.Add(u"LibraryManager");
  SceneWriter::Element& character = manager.Add(u"Library").Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  Property(character, u"LibraryID").Int(u"Value", 1);
  character.Add(u"Object").String(u"Type", u"MovieClip");
  manager.Add(u"LibraryReference").String(u"Path", u"Shared\\Widgets.t7");
  SceneWriter::Element& children = movie.Add(u"Scene").Add(u"Children");
  const struct {
    const char16_t* type;
    const char16_t* name;
    const char16_t* library;
    int id;
  } references[] = {
      {u"ListView", u"Rows", u"lists", 1}, {u"Component", u"Button", u"widgets", 1}, {u"ListView", u"More", u"mine", 7}};
  for (const auto& reference : references) {
    SceneWriter::Element& object = children.Add(u"Object").String(u"Type", reference.type);
    object.Add(u"CharacterReference").String(u"LibraryName", reference.library).Int(u"Value", reference.id);
    Property(object, u"Instance Name").String(u"Value", reference.name);
  }
  // The two unknown types differ in what the summary can offer: "ListVeiw" is close enough to a
  // real type for a suggestion, "Frobnicator" is not.
  children.Add(u"Object").String(u"Type", u"ListVeiw");
  children.Add(u"Object").String(u"Type", u"Frobnicator");
  // The file name matters here: saving as Mine.t7 is what makes the scene file's own library
  // "mine".
  Write("Apps/Copy/Mine.t7", writer, Encoding::Xml);

  CapturedTrace trace;
  // The tally is shared by the process, so it is cleared before the load and again after the
  // check; otherwise counts from other tests would mix with these.
  ProblemTally::Reset();
  Movie loaded;
  ASSERT_TRUE(loaded.Load(u"\\Apps\\Copy\\Mine.t7", u"en-us", false));
  EXPECT_EQ(ProblemTally::Summary(),
            "2 objects skipped (types the engine does not make): \"ListVeiw\" (did you mean \"ListView\"?), "
            "\"Frobnicator\"; 3 library characters not found: \"lists\" 1 (for ListView \"Rows\") (did you mean "
            "\"mine\"?), \"widgets\" 1 (for Component \"Button\"), \"mine\" 7 (for ListView \"More\")");
  ProblemTally::Reset();
  const std::string lines[] = {
      "CharacterReference - the ListView \"Rows\" names character 1 of the library \"lists\", which gives nothing: "
      "this movie has no library \"lists\"; it has \"mine\", \"widgets\" (a scene file's own library is named after "
      "the file: \\Apps\\Copy\\Mine.t7 is \"mine\")",
      "LibraryManager - the library \"widgets\" did not load: its scene file \\Apps\\Copy\\Shared\\Widgets.t7 (looked for "
      "at " + m_registry.Root().HostFolder() + "/Apps/Copy/Shared/Widgets.t7) gave none",
      "CharacterReference - the Component \"Button\" names character 1 of the library \"widgets\", which gives "
      "nothing: that library did not load",
      "CharacterReference - the ListView \"More\" names character 7 of the library \"mine\", which gives nothing: "
      "the library has no character whose \"LibraryID\" is 7",
  };
  for (const std::string& line : lines) EXPECT_TRUE(trace.Contains(line)) << line << "\nin:\n" << trace.Text();
}

// An attribute or element of an XML scene file that the reader does not know is named in the run's
// summary with its file and line, once, with the name it may have meant; what the engine skips and
// names itself (an object of a type it does not make, a property its object does not have) is not
// named again, nor what a component holds until the component is first made.
TEST_F(MovieLoadTest, WhatTheXmlReaderDoesNotKnowIsNamedWithItsFileAndLine) {
  // Line 8 of the file is the case's; the library's component, made twice by the scene's line 10,
  // holds line 14.
  const auto file = [](const std::u16string& line, const std::u16string& componentLine) {
    return u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
           u"<Movie>\n"
           u"  <Property Name=\"Platform\" Value=\"GLESPlatform\"/>\n"
           u"  <Scene>\n"
           u"    <Children>\n"
           u"      <Object Type=\"GLESSprite2D\">\n"
           u"        <Property Name=\"Instance Name\" Value=\"Dot\"/>\n" +
           line +
           u"\n"
           u"      </Object>\n"
           u"      <Object Type=\"Component\"><CharacterReference LibraryName=\"main\" Value=\"1\"/></Object>"
           u"<Object Type=\"Component\"><CharacterReference LibraryName=\"main\" Value=\"1\"/></Object>\n"
           u"    </Children>\n"
           u"  </Scene>\n"
           u"  <LibraryManager><Library><Character Type=\"ComponentClipCharacter\">\n"
           u"    <Property Name=\"LibraryID\" Value=\"1\"/><Object Type=\"MovieClip\">" +
           componentLine +
           u"</Object>\n"
           u"  </Character></Library></LibraryManager>\n"
           u"</Movie>\n";
  };
  // The summary is compared whole, so anything named twice or needlessly fails the case. The first
  // row proves that a correct file gives no report. Two unknown attributes on one element count as
  // one line, and an unknown element is named without the elements inside it.
  const struct {
    std::u16string line;
    std::u16string componentLine;
    std::string summary;
  } cases[] = {
      {u"", u"", ""},
      {u"        <Property name=\"Color\" Value=\"255, 0, 0, 255\"/>", u"",
       "1 scene file line skipped (an attribute or element the reader does not know): \\Apps\\Lines\\main.t7:8: "
       "\"name\" (did you mean \"Name\"?) of <Property>"},
      {u"        <Property Name=\"Color\" Vaule=\"255, 0, 0, 255\" Tint=\"1\"/>", u"",
       "1 scene file line skipped (an attribute or element the reader does not know): \\Apps\\Lines\\main.t7:8: "
       "\"Vaule\" (did you mean \"Value\"?), \"Tint\" of <Property>"},
      {u"        <Propety Name=\"Color\" Value=\"255, 0, 0, 255\"><Keyframes/></Propety>", u"",
       "1 scene file line skipped (an attribute or element the reader does not know): \\Apps\\Lines\\main.t7:8: "
       "<Propety>"},
      // In the component's content, named once however many clips are made of it.
      {u"", u"<Property Nmae=\"Opacity\" Value=\"0\"/>",
       "1 scene file line skipped (an attribute or element the reader does not know): \\Apps\\Lines\\main.t7:14: "
       "\"Nmae\" (did you mean \"Name\"?) of <Property>"},
      // Skipped and named as such: not named again.
      {u"        <Property Name=\"Colour\" Vaule=\"1\"/><Children><Object Type=\"Sparkle\" Glow=\"1\"/></Children>", u"",
       "1 object skipped (a type the engine does not make): \"Sparkle\"; 1 property skipped (a name its object does "
       "not have): \"Colour\" (did you mean \"Color\"?) in GLESSprite2D \"Dot\""},
  };
  for (const auto& c : cases) {
    m_registry.Root().Write("Apps/Lines/main.t7", Utf16File(file(c.line, c.componentLine)));
    // Cleared for each case, since the same path is written and loaded again every time and
    // earlier findings would otherwise add up.
    ProblemTally::Reset();
    {
      // The movie is gone by the end of this block, so the summary covers its whole life, from
      // loading through both updates to its destruction.
      Movie movie;
      ASSERT_TRUE(movie.Load(u"\\Apps\\Lines\\main.t7", u"en-us", false));
      Update(movie);
      Update(movie);
    }
    EXPECT_EQ(ProblemTally::Summary(), c.summary) << std::string(c.line.begin(), c.line.end());
  }
  ProblemTally::Reset();
}

}  // namespace
}  // namespace t7test
