// A list view scrolled frame after frame through the engine (the layout pass, the items realized,
// moved and virtualized by the generator, the clip's update and drawing under an orthographic
// camera) over a collection of 1,000,000 entries, against the same list over 100 entries as its
// floor: the same component (a 440 x 72 sprite), the same tile layout of 80-pixel rows and the same
// 440 x 720 viewport, the same glide of 4 pixels per millisecond started again, towards the middle
// of the short list, whenever the list comes to rest. Between frames, outside the timed frame, GL
// finishes the frame (mostly the waking of Mesa's rasteriser threads, which is not the list's work)
// and the movie's dispatcher is stepped as the movie steps it, at most its 100 operations (the
// generator's deferred cleanup among them). Headless, on a hidden 480 x 800 window.
//
// BM_ListScrollMillionEntries and BM_ListScrollHundredEntries each set up and scroll one list and
// report "realized", the most items that existed at once, and "peakRssGrowthKiB", how far the
// process's peak resident size rose above its size before the list was made (the heap trimmed and
// the peak counted afresh first): both must stay flat, the long list's peak within 512 KiB of the
// short one's. BM_ListScrollFramesAlternated scrolls both lists, each set up on its own, a frame of
// one then a frame of the other (Alternation), and reports "engineOverFloor", the long list's frames'
// CPU time on the calling thread over the short one's: goal at most 1.05.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

#include "Alternation.h"
#include "HeadlessStage.h"
#include "tessel7/lists/ComponentListItem.h"
#include "tessel7/lists/ItemGeneratorBase.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/TileLayout.h"
#include "tessel7/render/CGLESStateMachine.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/UpdateContext.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr float kStartOffset = 2000;
constexpr float kTurnOffset = 3500;
constexpr float kGlide = 4;  // pixels per millisecond

using ostrim::fixed;
using tessel7::ListView;

// Entry k is k; nothing is stored.
struct RangeCollection : ICollection<int> {
  explicit RangeCollection(int count) : count(count) {}
  int GetCount() const override { return count; }
  const int& GetItem(int index) const override {
    entry = index;
    return entry;
  }
  int count;
  mutable int entry = 0;
};

// Items are component items holding one 440 x 72 sprite, as a row component would make them.
class RowGenerator : public tessel7::ItemGeneratorBase<int> {
 public:
  using ItemGeneratorBase::ItemGeneratorBase;
  ostrim::SwigScriptObject GetScriptObject() override { return {}; }
  tessel7::IListItem* CreateItemNode(const int&) override {
    auto* item = new tessel7::ComponentListItem;
    auto* bar = new tessel7::GLESSprite2D;
    bar->GetSize().Set(Size{fixed::FromInt(440), fixed::FromInt(72)});
    bar->SetColor(Color{60, 120, 200, 255});
    item->Attach(bar);
    return item;
  }
  bool HasHeadItem() const override { return false; }
  tessel7::IListItem* CreateHeadItem() override { return nullptr; }
  bool HasTailItem() const override { return false; }
  tessel7::IListItem* CreateTailItem() override { return nullptr; }
};

// A "Vm...:" figure of the process's status, in KiB.
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// The resident size with the heap's free memory given back, from which the peak counts afresh.
long PeakBaseKiB() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKiB("VmRSS:");
}

// A stage, a movie whose dispatcher runs the generator's cleanup, and a clip holding a camera and
// the list view over `entries` entries, scrolled to the start offset.
struct Fixture : HeadlessStage {
  explicit Fixture(int entries) : HeadlessStage(u"bench.ListWindow", kWidth, kHeight) {
    tessel7::ObjectContext context;
    context.m_pMovie = &movie;
    clip.OnAttached(context);
    auto* camera = new tessel7::GLESOrthographicCamera();
    camera->GetViewBottom().Set(fixed::FromInt(-kHeight));
    camera->GetViewport().Set(RectF(fixed(), fixed(), fixed::FromInt(kWidth), fixed::FromInt(kHeight)));
    clip.Attach(camera);
    list = new ListView();
    list->GetPosition().Set(Vector3(fixed::FromInt(20), fixed::FromInt(-40), fixed()));
    list->GetViewportProperty().Set(Vector3(fixed::FromInt(440), fixed::FromInt(720), fixed()));
    camera->Attach(list);
    collection.reset(new RangeCollection(entries));
    list->SetGenerator(new RowGenerator(collection.get()));
    auto* layout = new tessel7::TileLayout();
    layout->SetItemSize(Vector3F(440, 80, 0));
    list->SetLayout(layout);
    Frame();
    list->SetVerticalScrollOffset(kStartOffset);
  }

  // One frame: the glide restarted when the list rests, the update and the drawing.
  void Frame() {
    if (!list->IsScrolling())
      list->ApplyMomentum(Vector3F(0, list->GetVerticalScrollOffset() < kTurnOffset ? kGlide : -kGlide, 0));
    update.BeginPass();
    clip.Update(update);
    CGLESStateMachine& cache = CGLESStateMachine::Instance();
    cache.Reset();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cache.SetRendering(true);
    clip.Render(&context);
    cache.SetRendering(false);
  }

  // The movie's step of its dispatcher: at most its share of operations (the generator's cleanup
  // among them).
  void RunDispatcher() {
    glFinish();
    CThreadDispatcher* dispatcher = movie.GetDispatcher();
    for (int run = 0; run < tessel7::Movie::kOperationsPerStep && !dispatcher->Empty(); ++run)
      dispatcher->RunSingleOperation();
  }

  tessel7::Movie movie;
  tessel7::MovieClip clip;
  ListView* list = nullptr;  // owned by the clip
  boost::intrusive_ptr<RangeCollection> collection;
  tessel7::UpdateContext update;
};

void ScrollFrames(benchmark::State& state, int entries) {
  const long base = PeakBaseKiB();
  Fixture fixture(entries);
  for (int i = 0; i < 200; ++i) {  // a few glides, so that the cleanup has settled
    fixture.Frame();
    fixture.RunDispatcher();
  }
  size_t realized = 0;
  for (auto _ : state) {
    fixture.Frame();
    realized = std::max(realized, fixture.list->GetChildren().size());
    state.PauseTiming();
    fixture.RunDispatcher();
    state.ResumeTiming();
  }
  state.counters["realized"] = static_cast<double>(realized);
  state.counters["peakRssGrowthKiB"] = static_cast<double>(StatusKiB("VmHWM:") - base);
}

void BM_ListScrollMillionEntries(benchmark::State& state) { ScrollFrames(state, 1000000); }
BENCHMARK(BM_ListScrollMillionEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListScrollHundredEntries(benchmark::State& state) { ScrollFrames(state, 100); }
BENCHMARK(BM_ListScrollHundredEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both lists side by side, a frame of one then a frame of the other, each frame timed on the
// calling thread's CPU clock.
void BM_ListScrollFramesAlternated(benchmark::State& state) {
  Fixture million(1000000), hundred(100);
  auto frame = [](Fixture& list) {
    return [&list](Alternation& timer) {
      timer.Start();
      list.Frame();
      timer.Stop();
      list.RunDispatcher();
    };
  };
  for (int i = 0; i < 200; ++i) {  // a few glides of each
    million.Frame();
    million.RunDispatcher();
    hundred.Frame();
    hundred.RunDispatcher();
  }
  Alternation(CLOCK_THREAD_CPUTIME_ID).Run(state, frame(million), frame(hundred));
}
BENCHMARK(BM_ListScrollFramesAlternated)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace
