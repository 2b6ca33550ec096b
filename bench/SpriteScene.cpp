// SpriteScene.cpp - the sprite scene's text and the floor's parse of it.
#include "SpriteScene.h"

#include <rapidxml.hpp>

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace spritescene {

namespace {

// The scene file's text: a movie whose scene holds the sprites, each with a name, a place, a size,
// a colour and a texture path, as a scene editor writes them.
std::string SceneText() {
  // Generates a large sprite scene and reads it back the plain way. The XML is written here as
  // UTF-8, and FileBytes converts it once to UTF-16 with a signature in front. PlainSprites takes
  // such text without the signature, converts it back to UTF-8 and fills one struct per sprite,
  // with ParseWords splitting the number lists.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Movie>\n"
      "  <Property Name=\"Platform\" Value=\"GLESPlatform\"/>\n"
      "  <Property Name=\"Dimensions\" Value=\"31457280 52428800\"/>\n"
      "  <LibraryManager>\n    <Library/>\n  </LibraryManager>\n"
      "  <Scene>\n    <Property Name=\"Instance Name\" Value=\"sprites\"/>\n    <Children>\n";
  for (int i = 0; i < kSprites; ++i) {
    const std::string n = std::to_string(i);
    // Sprites stand 100 to a row, 4 apart across and 8 down, shifted left by 16 bits. Sprite 250
    // is at x 200, y -16, written "13107200, -1048576, 0", and uses tile2.
    text += "      <Object Type=\"GLESSprite2D\">\n"
            "        <Property Name=\"Instance Name\" Value=\"Sprite" + n + "\"/>\n"
            "        <Property Name=\"Duration\" Value=\"10000\"/>\n"
            "        <Property Name=\"Position\" Value=\"" + std::to_string(i % 100 * 4 << 16) + ", " +
            std::to_string(-(i / 100 * 8) << 16) + ", 0\"/>\n"
            "        <Property Name=\"Size\" Value=\"1572864, 1572864\"/>\n"
            "        <Property Name=\"Color\" Value=\"" + std::to_string(i % 256) + ", 120, 200, 255\"/>\n"
            "        <Property Name=\"Texture Path\" Value=\"img\\tile" + std::to_string(i % 8) + ".png\"/>\n"
            "      </Object>\n";
  }
  return text + "    </Children>\n  </Scene>\n</Movie>\n";
}

// The numbers of a value written "a, b, c".
template <class T, size_t N>
void ParseWords(const char* text, T (&words)[N]) {
  // strtol wants a pointer to non-const char for its end position; the text itself is not written
  // to.
  char* end = const_cast<char*>(text);
  // Stops at the end of the text, leaving the remaining words as they were. The bound N also ends
  // the loop when strtol finds no digits and does not advance.
  for (size_t i = 0; i < N && *end; ++i) {
    words[i] = static_cast<T>(std::strtol(end, &end, 10));
    while (*end == ',' || *end == ' ') ++end;
  }
}

}  // namespace

const std::string& FileBytes() {
  static const std::string bytes = [] {
    const std::u16string text = u"\xFEFF" + platform::Utf8ToUtf16(SceneText());
    // The length is in bytes, two for each UTF-16 unit, signature included.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  }();
  return bytes;
}

std::vector<PlainSprite> PlainSprites(std::u16string_view text) {
  // rapidxml parses in place: it writes terminators into this buffer and its nodes point into it,
  // so the string must be writable and outlive the document.
  std::string utf8 = platform::Utf16ToUtf8(text);
  rapidxml::xml_document<char> document;
  document.parse<rapidxml::parse_no_data_nodes>(utf8.data());
  std::vector<PlainSprite> sprites;
  sprites.reserve(kSprites);
  // Each of the three elements must be present, as the chain follows the pointers directly.
  const auto* children = document.first_node("Movie")->first_node("Scene")->first_node("Children");
  for (auto* object = children->first_node("Object"); object; object = object->next_sibling("Object")) {
    // Starts from the struct's defaults, so a property the object lacks stays zero or empty.
    PlainSprite& sprite = sprites.emplace_back();
    // Properties are matched by name, so their order does not matter and other names are skipped.
    for (auto* property = object->first_node("Property"); property; property = property->next_sibling("Property")) {
      const char* name = property->first_attribute("Name")->value();
      const char* value = property->first_attribute("Value")->value();
      if (std::strcmp(name, "Instance Name") == 0) sprite.name = platform::Utf8ToUtf16(value);
      else if (std::strcmp(name, "Duration") == 0) sprite.duration = std::atoi(value);
      else if (std::strcmp(name, "Position") == 0) ParseWords(value, sprite.position);
      else if (std::strcmp(name, "Size") == 0) ParseWords(value, sprite.size);
      else if (std::strcmp(name, "Color") == 0) ParseWords(value, sprite.color);
      else if (std::strcmp(name, "Texture Path") == 0) sprite.texturePath = platform::Utf8ToUtf16(value);
    }
  }
  return sprites;
}

}  // namespace spritescene
