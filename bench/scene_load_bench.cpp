// Loading a large generated scene (about 40,000 elements) in each encoding, against the floor: a
// bare rapidxml parse of the same XML text as UTF-8. "Load" is the reader's LoadMemory alone;
// "LoadAndWalk" also visits every element as the loaders do (children by name hash, the "Name"
// text and a few typed values of each). Goals: the XML load within 3x of the bare parse, and the
// binary load faster than the XML load.
#include <benchmark/benchmark.h>

#include <rapidxml.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/SceneWriter.h"
#include "tessel7/BinaryDeserializer.h"
#include "tessel7/NameHash.h"
#include "tessel7/XmlDeserializer.h"

namespace {

constexpr uint32_t kName = NameHash(u"Name");
constexpr uint32_t kValue = NameHash(u"Value");
constexpr uint32_t kPosition = NameHash(u"Position");

// 100 scenes of 50 objects, each object with 7 properties: 40,101 elements.
const t7test::SceneWriter& Scene() {
  static const t7test::SceneWriter writer = [] {
    t7test::SceneWriter w;
    auto& scenes = w.Add(u"Movie").String(u"Name", u"Bench").Add(u"Scenes");
    for (int s = 0; s < 100; ++s) {
      auto& objects = scenes.Add(u"Scene").String(u"Name", u"Сцена " + std::u16string(1, u'A' + s % 26)).Add(u"Children");
      for (int o = 0; o < 50; ++o) {
        auto& object = objects.Add(u"Object").String(u"Type", u"Sprite").String(u"Name", u"item");
        object.Add(u"Property").String(u"Name", u"Position").Words(u"Value", {o << 16, s << 16, 0});
        object.Add(u"Property").String(u"Name", u"Size").Words(u"Value", {64 << 16, 48 << 16});
        object.Add(u"Property").String(u"Name", u"Color").Color(u"Value", 255, 128, 64, 255);
        object.Add(u"Property").String(u"Name", u"Visible").Bool(u"Value", true);
        object.Add(u"Property").String(u"Name", u"Texture Path").String(u"Value", u"img\\tile.png");
        object.Add(u"Property").String(u"Name", u"Opacity").Int(u"Value", 65536);
        auto& keys = object.Add(u"Property").String(u"Name", u"Offset").Bool(u"Animated", true).Add(u"Keyframes");
        keys.Add(u"Keyframe").Int(u"Frame", 0).Words(u"Value", {0, 0});
      }
    }
    return w;
  }();
  return writer;
}

const std::string& XmlBytes() {
  static const std::string bytes = Scene().Xml();
  return bytes;
}
const std::string& BinaryBytes() {
  static const std::string bytes = Scene().Binary();
  return bytes;
}

int64_t Walk(IDeserializerNode& node) {
  int64_t seen = 1;
  const char16_t* name = nullptr;
  node.GetAttributeText(kName, name);
  Vector3 position;
  node.GetVector3(kPosition, position);
  int32_t value;
  node.GetInt(kValue, value);
  DeserializerNodeList children;
  node.GetAllChildren(children);
  for (const auto& child : children) seen += Walk(*child);
  return seen;
}

void BM_BareRapidxmlParse(benchmark::State& state) {
  const std::string& bytes = XmlBytes();
  const std::string utf8 =
      platform::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()) + 1, bytes.size() / 2 - 1));
  std::vector<char> text(utf8.size() + 1);
  for (auto _ : state) {
    std::memcpy(text.data(), utf8.c_str(), utf8.size() + 1);
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_no_data_nodes>(text.data());
    benchmark::DoNotOptimize(document.first_node());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BareRapidxmlParse)->Unit(benchmark::kMillisecond);

template <class Reader>
void Load(benchmark::State& state, const std::string& bytes, bool walk) {
  int64_t elements = 0;
  for (auto _ : state) {
    Reader reader;
    if (!reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size()))) state.SkipWithError("load failed");
    if (walk) {
      DeserializerNodeList top;
      reader.GetAllChildren(top);
      elements = 0;
      for (const auto& node : top) elements += Walk(*node);
    }
    benchmark::ClobberMemory();
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_XmlLoad(benchmark::State& state) { Load<XmlDeserializer>(state, XmlBytes(), false); }
void BM_BinaryLoad(benchmark::State& state) { Load<BinaryDeserializer>(state, BinaryBytes(), false); }
void BM_XmlLoadAndWalk(benchmark::State& state) { Load<XmlDeserializer>(state, XmlBytes(), true); }
void BM_BinaryLoadAndWalk(benchmark::State& state) { Load<BinaryDeserializer>(state, BinaryBytes(), true); }
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoadAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryLoadAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace
