// FuzzScene.cpp - the script fuzzer's scene and its files.
#include "FuzzScene.h"

#include <string>

#include "support/WaveFile.h"

namespace scriptfuzz {
namespace {

using t7test::SceneWriter;

// A component character: a clip of a focusable sprite and a text.
void Character(SceneWriter::Element& library, int id, const char16_t* name) {
  SceneWriter::Element& character = library.Add(u"Character").String(u"Type", u"ComponentClipCharacter");
  // Scripts pick a character both ways: the generators of StatementMaker's prologue take their
  // rows by number, 1 or 2, and the header by the name 'other'.
  character.Property(u"LibraryID").Int(u"Value", id);
  character.Property(u"Name").String(u"Value", name);
  SceneWriter::Element& children = character.Add(u"Object").String(u"Type", u"MovieClip").Add(u"Children");
  SceneWriter::Element& sprite = children.ShownObject(u"GLESSprite2D", u"label");
  sprite.Property(u"Focusable").Bool(u"Value", true);
  // Sizes are in 16.16 fixed point: 40 << 16 is 40.0.
  sprite.Property(u"Size").Words(u"Value", {40 << 16, 20 << 16});
  children.Object(u"GLESText", u"caption").Property(u"String").String(u"Value", u"row");
}

// Leaves the list without a generator or layout; the prologue's script looks it up by name and
// gives it both.
void ListView(SceneWriter::Element& children, const char16_t* type, const char16_t* name) {
  SceneWriter::Element& list = children.ShownObject(type, name);
  list.Add(u"CharacterReference").String(u"LibraryName", u"main").Int(u"Value", 1);
  list.Property(u"Viewport").Words(u"Value", {200 << 16, 160 << 16, 0});
}

}  // namespace

// The index matters: name i goes into pool slot kFirstSceneSlot + i, and each name must match a
// node made in FuzzScene. A static_assert in StatementMaker.cpp counts on fifteen names, so it
// changes with this list.
const char* const kSceneNames[] = {"sprite", "text",  "mask",  "group", "inner", "caption", "badge", "sound",
                                   "flat",   "deep",  "list",  "groups", "window", "texture", "driver"};
const int kSceneNameCount = static_cast<int>(sizeof kSceneNames / sizeof kSceneNames[0]);

SceneWriter FuzzScene(const t7test::TempDeviceRoot& root) {
  // A 2 x 2 PNG made by hand would need zlib here; a 24-bit BMP of 2 x 2 needs nothing.
  std::string bmp = {'B', 'M'};
  // Appends the low bytes of the value, lowest first: word(70, 4) gives 46 00 00 00 in hex.
  const auto word = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(value >> (8 * i));
  };
  // The file is 70 bytes: 54 of headers, then 16 of pixels starting at offset 54.
  word(54 + 16, 4), word(0, 4), word(54, 4), word(40, 4), word(2, 4), word(2, 4), word(1, 2), word(24, 2);
  word(0, 4), word(16, 4), word(0, 4), word(0, 4), word(0, 4), word(0, 4);
  // Two pixels take 6 bytes and rows are padded to a multiple of 4, hence the 2 zero bytes: 8 a
  // row, 16 in all, as the headers say.
  for (int row = 0; row < 2; ++row) word(0x0000FF, 3), word(0x00FF00, 3), word(0, 2);
  root.Write("pictures/dots.bmp", bmp);
  root.Write("sounds/chime.wav", t7test::WaveFile(80));

  SceneWriter writer;
  SceneWriter::Element& movie = writer.Add(u"Movie");
  movie.Property(u"Platform").String(u"Value", u"GLESPlatform");
  SceneWriter::Element& library = movie.Add(u"LibraryManager").Add(u"Library");
  Character(library, 1, u"badge");
  Character(library, 2, u"other");
  SceneWriter::Element& picture = library.Add(u"Character").String(u"Type", u"GLESTextureCharacter");
  picture.Property(u"LibraryID").Int(u"Value", 3);
  picture.Property(u"Name").String(u"Value", u"picture");
  // Names the picture written above, with backslashes from the device root.
  picture.Property(u"Path").String(u"Value", u"\\pictures\\dots.bmp");

  SceneWriter::Element& children = movie.Add(u"Scene").Add(u"Children");
  children.ShownObject(u"2D Camera", u"flat");
  SceneWriter::Element& sprite = children.ShownObject(u"GLESSprite2D", u"sprite");
  sprite.Property(u"Focusable").Bool(u"Value", true);
  sprite.Property(u"Size").Words(u"Value", {60 << 16, 60 << 16});
  children.Object(u"GLESText", u"text").Property(u"String").String(u"Value", u"Hello www.example.com 555-0100");
  SceneWriter::Element& mask = children.ShownObject(u"GLESMask", u"mask");
  mask.Property(u"Rectangle").String(u"Value", u"0, 0, 200, 160");
  ListView(mask.Add(u"Children"), u"ListView", u"list");
  // This is the group's Children element, so the nodes added through it land inside the group.
  SceneWriter::Element& group = children.ShownObject(u"Group", u"group").Add(u"Children");
  group.ShownObject(u"GLESSprite2D", u"inner");
  group.Object(u"GLESText", u"caption").Property(u"String").String(u"Value", u"inside");
  children.ShownObject(u"Component", u"badge")
      .Add(u"CharacterReference")
      .String(u"LibraryName", u"main")
      .Int(u"Value", 1);
  // Unlike "list", which sits inside the mask, this one hangs straight under the scene.
  ListView(children, u"SequentialListView", u"groups");
  children.Object(u"Sound", u"sound").Property(u"Sound File").String(u"Value", u"\\sounds\\chime.wav");
  children.ShownObject(u"WindowSprite", u"window");
  children.ShownObject(u"GLESTexture", u"texture");
  children.ShownObject(u"3D Camera", u"deep");
  children.ShownObject(u"Behavior", u"driver");
  return writer;
}

}  // namespace scriptfuzz
