// Loading a large generated scene (50,202 elements) in each encoding, two pairs measured in the
// same run:
// - BM_XmlLoad against BM_BareRapidxmlParse: the XML reader's LoadMemory (the UTF-16 text to UTF-8
//   and its parse) against a bare rapidxml parse of the same text already in UTF-8. Goal: within 3x.
// - BM_BinaryLoadAndWalk against BM_XmlLoadAndWalk: each reader's load followed by a visit of every
//   element as the loaders make it (each child list found by name, its items visited one by one
//   with ForEachChild, and the "Name" text and a few typed values of each element); and
//   BM_BinaryLoadAndWalkAlternated, the two in turn (Alternation). Goal: the binary file in half the
//   time of the XML file or less, its "engineOverFloor". The binary reader's load alone is a copy of
//   the bytes (it reads the records as they are visited), so it is only measured with the walk.
#include <benchmark/benchmark.h>

#include <rapidxml.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "Alternation.h"
#include "platform/text.h"
#include "support/SceneWriter.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/XmlDeserializer.h"

namespace {

constexpr uint32_t kName = NameHash(u"Name");
constexpr uint32_t kValue = NameHash(u"Value");
constexpr uint32_t kPosition = NameHash(u"Position");

// 100 scenes of 50 objects, each object with 7 properties, one of them animated by one keyframe:
// 50,202 elements (the movie and its scene list, each scene and its child list, each object, its
// properties, its keyframe list and its keyframe), which the walks report as "elements".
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

// The path the loaders take down the scene: at each step the child element they ask for by name,
// and whether they take every such child (ForEachChild) or the first (GetChild).
struct Step {
  uint32_t name;
  bool every;
};
constexpr Step kPath[] = {
    {NameHash(u"Movie"), false},  {NameHash(u"Scenes"), false},   {NameHash(u"Scene"), true},
    {NameHash(u"Children"), false}, {NameHash(u"Object"), true},  {NameHash(u"Property"), true},
    {NameHash(u"Keyframes"), false}, {NameHash(u"Keyframe"), true},
};
constexpr size_t kSteps = sizeof kPath / sizeof kPath[0];

// Reads what a loader reads of an element, then visits its children of the next step.
int64_t Walk(IDeserializerNode& node, size_t step) {
  int64_t seen = 1;
  const char16_t* name = nullptr;
  node.GetAttributeText(kName, name);
  Vector3 position;
  node.GetVector3(kPosition, position);
  int32_t value;
  node.GetInt(kValue, value);
  if (step == kSteps) return seen;
  const Step& next = kPath[step];
  if (next.every) {
    node.ForEachChild(next.name, [&](DeserializerNodePtr& child) {
      seen += Walk(*child, step + 1);
      return true;
    });
  } else if (DeserializerNodePtr child; node.GetChild(next.name, child)) {
    seen += Walk(*child, step + 1);
  }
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

// One load of the bytes by the reader, and the walk when asked: gives the elements it visited.
template <class Reader>
int64_t LoadOnce(const std::string& bytes, bool walk, bool* loaded) {
  Reader reader;
  *loaded = reader.LoadMemory(bytes.data(), static_cast<int>(bytes.size()));
  DeserializerNodePtr movie;
  const int64_t elements = walk && reader.GetChild(kPath[0].name, movie) ? Walk(*movie, 1) : 0;
  benchmark::ClobberMemory();
  return elements;
}

template <class Reader>
void Load(benchmark::State& state, const std::string& bytes, bool walk) {
  int64_t elements = 0;
  for (auto _ : state) {
    bool loaded = false;
    elements = LoadOnce<Reader>(bytes, walk, &loaded);
    if (!loaded) state.SkipWithError("load failed");
  }
  if (walk) state.counters["elements"] = static_cast<double>(elements);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_XmlLoad(benchmark::State& state) { Load<XmlDeserializer>(state, XmlBytes(), false); }
void BM_XmlLoadAndWalk(benchmark::State& state) { Load<XmlDeserializer>(state, XmlBytes(), true); }
void BM_BinaryLoadAndWalk(benchmark::State& state) { Load<BinaryDeserializer>(state, BinaryBytes(), true); }
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoadAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryLoadAndWalk)->Unit(benchmark::kMillisecond);

// The binary file's load and walk and the XML file's in turn, each timed on the calling thread's
// CPU clock.
void BM_BinaryLoadAndWalkAlternated(benchmark::State& state) {
  auto side = [&state](auto load, const std::string& bytes) {
    return [&state, load, &bytes](Alternation& timer) {
      bool loaded = false;
      timer.Start();
      load(bytes, true, &loaded);
      timer.Stop();
      if (!loaded) state.SkipWithError("load failed");
    };
  };
  Alternation(CLOCK_THREAD_CPUTIME_ID)
      .Run(state, side(LoadOnce<BinaryDeserializer>, BinaryBytes()), side(LoadOnce<XmlDeserializer>, XmlBytes()));
}
BENCHMARK(BM_BinaryLoadAndWalkAlternated)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
