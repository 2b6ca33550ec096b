// Loading a scene of 10,000 sprites from its XML file, against its floor in the same run:
// - BM_XmlLoadSprites: the movie's load of the file from a device root (the UTF-16 text read and
//   turned into UTF-8, its parse, and the scene with its 10,000 GLESSprite2D objects made, their
//   properties read and their names registered). The movie is destroyed outside the timing. It
//   reports "bytesPerSprite": the memory the loaded scene holds (what the heap's allocator counts in
//   use, chunk headers included, once the load has freed its file text and tree, and what the
//   scene's arena holds for its objects), over the sprites.
// - BM_RapidxmlSpriteStructsFloor: the same UTF-16 text, already in memory, turned into UTF-8 and
//   parsed with rapidxml, then one plain struct made per sprite holding the same property values
//   (the name and the texture path as UTF-16 text, the numbers parsed).
// Goals: the load within 3x of the floor, and at most 6 KB (6,144 bytes) a sprite.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <rapidxml.hpp>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/TempDeviceRoot.h"
#include "tessel7/Lifecycle.h"
#include "tessel7/Movie.h"
#include "tessel7/SceneArena.h"

namespace {

constexpr int kSprites = 10000;

// The scene file's text: a movie whose scene holds the sprites, each with a name, a place, a size,
// a colour and a texture path, as a scene editor writes them.
std::string SceneText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Movie>\n"
      "  <Property Name=\"Platform\" Value=\"GLESPlatform\"/>\n"
      "  <Property Name=\"Dimensions\" Value=\"31457280 52428800\"/>\n"
      "  <LibraryManager>\n    <Library/>\n  </LibraryManager>\n"
      "  <Scene>\n    <Property Name=\"Instance Name\" Value=\"sprites\"/>\n    <Children>\n";
  for (int i = 0; i < kSprites; ++i) {
    const std::string n = std::to_string(i);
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

// The file's bytes: little-endian UTF-16 behind its signature.
const std::string& FileBytes() {
  static const std::string bytes = [] {
    const std::u16string text = u"\xFEFF" + platform::Utf8ToUtf16(SceneText());
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  }();
  return bytes;
}

// A device root holding the scene file, loaded once here: the process's first load also pays for
// the heap growing to the scene's size and for what the engine sets up once per class, which the
// floor, repeated in the same heap, pays only in its first of many iterations.
struct Root {
  Root() {
    tessel7Initialize();
    root.Write("sprites.t7", FileBytes());
    tessel7::Movie warm;
    warm.Load(u"\\sprites.t7", u"en-us", false);
  }
  t7test::TempDeviceRoot root;
};

void BM_XmlLoadSprites(benchmark::State& state) {
  static Root root;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = mallinfo2().uordblks + tessel7::SceneArena::BytesInUse();
    auto* movie = new tessel7::Movie();
    state.ResumeTiming();
    const bool loaded = movie->Load(u"\\sprites.t7", u"en-us", false);
    state.PauseTiming();
    if (!loaded) {
      delete movie;
      state.SkipWithError("the scene did not load");
      break;
    }
    held += static_cast<double>(mallinfo2().uordblks + tessel7::SceneArena::BytesInUse() - before);
    delete movie;
    state.ResumeTiming();
  }
  state.counters["bytesPerSprite"] = held / static_cast<double>(state.iterations()) / kSprites;
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_XmlLoadSprites)->Unit(benchmark::kMillisecond);

// What a sprite of the file holds.
struct PlainSprite {
  std::u16string name;
  int32_t duration = 0;
  int32_t position[3] = {};
  int32_t size[2] = {};
  uint8_t color[4] = {};
  std::u16string texturePath;
};

// The numbers of a value written "a, b, c".
template <class T, size_t N>
void ParseWords(const char* text, T (&words)[N]) {
  char* end = const_cast<char*>(text);
  for (size_t i = 0; i < N && *end; ++i) {
    words[i] = static_cast<T>(std::strtol(end, &end, 10));
    while (*end == ',' || *end == ' ') ++end;
  }
}

void BM_RapidxmlSpriteStructsFloor(benchmark::State& state) {
  const std::string& bytes = FileBytes();
  const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.data()) + 1, bytes.size() / 2 - 1);
  size_t made = 0;
  for (auto _ : state) {
    std::string utf8 = platform::Utf16ToUtf8(text);
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_no_data_nodes>(utf8.data());
    std::vector<PlainSprite> sprites;
    sprites.reserve(kSprites);
    const auto* children = document.first_node("Movie")->first_node("Scene")->first_node("Children");
    for (auto* object = children->first_node("Object"); object; object = object->next_sibling("Object")) {
      PlainSprite& sprite = sprites.emplace_back();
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
    made = sprites.size();
    benchmark::DoNotOptimize(sprites.data());
  }
  if (made != kSprites) state.SkipWithError("the floor did not find every sprite");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_RapidxmlSpriteStructsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
