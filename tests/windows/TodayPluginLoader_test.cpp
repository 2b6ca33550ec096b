// Today host tests over a seeded registry list of Today items, all served by the Today test item
// library ("TodayTestItem.dll", whose "Options" is its height and whose "Flags" keep it flat or
// keep the keys). The host window forwards every message to the loader first, as the Today window
// does. What the white list loads (whatever "Enabled" says, ignoring case), a library that does not
// load, the stacking by "Order", the 32-character limit on item names, the selection scenarios
// (with where the focus goes) as a table, the colours and the background an item asks for, a tap
// taking the selection, and the items repainted while the Today window is dragged.
#include "tessel7/windows/TodayPluginLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "luart/limits.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "support/CapturedDebugOutput.h"
#include "support/CapturedTrace.h"
#include "support/MessagePump.h"
#include "support/SeededRegistry.h"
#include "tessel7/foundation/ProblemTally.h"

namespace t7test {
namespace {

using tessel7::TodayPluginLoader;
using namespace tessel7::today;
namespace window = platform::window;
namespace registry = platform::registry;

constexpr char16_t kItems[] = u"Software\\Microsoft\\Today\\Items";
constexpr char16_t kItem[] = u"TodayTestItem.dll";
constexpr char16_t kHostClass[] = u"TodayLoaderTestHost";
constexpr uint32_t kFlat = 0x1, kKeepKeys = 0x2;
constexpr uint32_t kUp = platform::edit::key::kUp, kDown = platform::edit::key::kDown;

TodayPluginLoader* g_loader = nullptr;

intptr_t HostProcedure(window::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (g_loader)
    if (const intptr_t answer = g_loader->HandleMessage(w, message, wParam, lParam)) return answer;
  return window::DefaultProcedure(w, message, wParam, lParam);
}

struct ItemSpec {
  std::u16string name;
  uint32_t order = 0;
  uint32_t selectability = 1;
  uint32_t height = 20;
  uint32_t flags = 0;
  uint32_t enabled = 1;
  std::u16string dll = kItem;
};

class TodayPluginLoaderTest : public ::testing::Test {
 protected:
  TodayPluginLoaderTest() {
    window::RegisterClass({kHostClass, &HostProcedure, 0});
    m_host = window::Create(kHostClass, u"", window::kStyleVisible, 0, 0, 100, 200, nullptr, nullptr);
  }
  ~TodayPluginLoaderTest() override {
    if (m_loader) m_loader->UnloadAll();
    g_loader = nullptr;
    m_loader.reset();
    window::Destroy(m_host);
    PumpPending();
    window::UnregisterClass(kHostClass);
  }

  void Seed(const ItemSpec& spec) {
    const std::u16string path = std::u16string(kItems) + u"\\" + spec.name;
    m_registry.SetDword(registry::kLocalMachine, path, u"Enabled", spec.enabled);
    m_registry.SetString(registry::kLocalMachine, path, u"Dll", spec.dll);
    m_registry.SetDword(registry::kLocalMachine, path, u"Order", spec.order);
    m_registry.SetDword(registry::kLocalMachine, path, u"Selectability", spec.selectability);
    m_registry.SetDword(registry::kLocalMachine, path, u"Options", spec.height);
    m_registry.SetDword(registry::kLocalMachine, path, u"Flags", spec.flags);
  }
  // A loader over the seeded list with the white list given, loaded and laid out once.
  TodayPluginLoader& Load(const std::vector<std::u16string>& whiteList = {u"todaytestitem.dll"}) {
    m_loader = std::make_unique<TodayPluginLoader>(m_host);
    g_loader = m_loader.get();
    for (const std::u16string& path : whiteList) m_loader->AddWhiteList(path);
    m_loader->LoadRegisteredItems();
    m_loader->RefreshItems();
    return *m_loader;
  }
  window::Handle WindowOf(size_t i) const { return m_loader->GetItems().at(i).item.hwndCustom; }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (const TodayPluginLoader::Item& item : m_loader->GetItems()) names.emplace_back(item.item.szName);
    return names;
  }

  SeededRegistry m_registry;
  window::Handle m_host = nullptr;
  std::unique_ptr<TodayPluginLoader> m_loader;
};

TEST_F(TodayPluginLoaderTest, TheWhiteListAloneDecidesWhatLoadsIgnoringCase) {
  Seed({u"listed", 1, 1, 20, 0, /*enabled*/ 0, u"TodayTESTItem.DLL"});
  Seed({u"unlisted", 2, 1, 20, 0, /*enabled*/ 1, u"Other.dll"});
  CapturedTrace trace;
  TodayPluginLoader& loader = Load();
  const auto& items = loader.GetItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].item.fEnabled, 1);
  EXPECT_NE(items[0].library, nullptr);
  ASSERT_NE(WindowOf(0), nullptr);
  EXPECT_EQ(window::Parent(WindowOf(0)), m_host);
  EXPECT_TRUE(trace.Contains("Load TodayTESTItem.DLL OK. i=0\n")) << trace.Text();
  EXPECT_EQ(items[1].item.fEnabled, 0);
  EXPECT_EQ(items[1].library, nullptr);
  EXPECT_EQ(WindowOf(1), nullptr);

  // Nothing loads from an empty white list, and unloading destroys the item windows.
  const window::Handle made = WindowOf(0);
  loader.UnloadAll();
  EXPECT_FALSE(window::IsWindow(made));
  Load({});
  EXPECT_EQ(WindowOf(0), nullptr);
  EXPECT_EQ(m_loader->GetItems()[0].item.fEnabled, 0);
}

TEST_F(TodayPluginLoaderTest, ALibraryThatDoesNotLoadIsToldAndLeavesItsItemWithoutAWindow) {
  Seed({u"missing", 1, 1, 20, 0, 1, u"Missing.dll"});
  Seed({u"present", 2});
  CapturedTrace trace;
  TodayPluginLoader& loader = Load({u"missing.dll", u"todaytestitem.dll"});
  EXPECT_TRUE(trace.Contains("Load Missing.dll fail. i=0\n")) << trace.Text();
  EXPECT_TRUE(trace.Contains("Load TodayTestItem.dll OK. i=1\n")) << trace.Text();
  EXPECT_EQ(loader.GetItems()[0].library, nullptr);
  EXPECT_EQ(WindowOf(0), nullptr);
  EXPECT_EQ(loader.NextSelectable(-1), 1) << "an item without a window is never selectable";

  CapturedDebugOutput output;
  EXPECT_FALSE(loader.LoadSingleItem(u"Missing.dll"));
  EXPECT_EQ(loader.GetSingleWindow(), nullptr);
  EXPECT_TRUE(output.Contains("Load Missing.dll fail.\n")) << output.Text();
}

TEST_F(TodayPluginLoaderTest, ItemsStackFromTheTopInOrderAndFlatOnesTakeNoRoom) {
  Seed({u"thirty", 30, 1, 30});
  Seed({u"ten", 10, 1, 10});
  Seed({u"twenty", 20, 1, 20});
  Seed({u"last", 0xFFFFFFFF, 1, 40});
  Seed({u"flat", 15, 1, 20, kFlat});
  TodayPluginLoader& loader = Load();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"ten", u"flat", u"twenty", u"thirty", u"last"}));
  struct Placed {
    int top, height;
  };
  const Placed expected[] = {{0, 10}, {0, 0}, {10, 20}, {30, 30}, {60, 40}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    window::Rect rect;
    ASSERT_TRUE(window::GetRect(WindowOf(i), &rect));
    EXPECT_EQ(rect.top, expected[i].top) << i;
    EXPECT_EQ(rect.Height(), expected[i].height) << i;
    if (expected[i].height) {
      EXPECT_EQ(rect.Width(), 100) << i;
    }
  }
  EXPECT_EQ(loader.GetTotalHeight(), 100);
}

TEST_F(TodayPluginLoaderTest, ANameOf32CharactersOrMoreEndsTheList) {
  Seed({u"a item"});
  Seed({u"b" + std::u16string(39, u'x')});
  Seed({u"c item"});
  Load();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a item"}));
}

// The items' windows hold their surfaces against the memory ceiling: an item loads only when a
// surface the size of the host's client area fits (else its library is not even loaded, and the
// refusal is noted), what a window holds follows its size, a resize past the ceiling is refused,
// and unloading gives everything back.
TEST_F(TodayPluginLoaderTest, ItemWindowsAreHeldUnderTheMemoryCeilingAndRefusedAtTheirDoors) {
  constexpr size_t kHostSurface = 100 * 2 * 200;  // the host's client area in 5-6-5 pixels
  struct Unlimited {
    ~Unlimited() { luart::SetMemoryLimit(luart::kDefaultMemoryLimit); }
  } unlimited;
  Seed({u"item", 1, 1, 20});
  ::ProblemTally::Reset();
  const size_t before = luart::MemoryInUse();
  luart::SetMemoryLimit(before + kHostSurface - 1);
  TodayPluginLoader& loader = Load();
  EXPECT_EQ(loader.GetItems()[0].library, nullptr);
  EXPECT_EQ(WindowOf(0), nullptr);
  EXPECT_FALSE(loader.LoadSingleItem(kItem));
  EXPECT_EQ(loader.GetSingleWindow(), nullptr);
  EXPECT_EQ(::ProblemTally::Count(::ProblemTally::kRefusedForMemory), 2);
  EXPECT_EQ(luart::MemoryInUse(), before);

  // The single window, made as large as the host, holds that much until it goes.
  luart::SetMemoryLimit(before + kHostSurface + 1000);
  ASSERT_TRUE(loader.LoadSingleItem(kItem));
  EXPECT_EQ(luart::MemoryInUse(), before + kHostSurface);
  EXPECT_FALSE(loader.ResizeSingleWindow(100, 400));
  window::Rect rect;
  ASSERT_TRUE(window::GetRect(loader.GetSingleWindow(), &rect));
  EXPECT_EQ(rect.Height(), 200) << "a refused resize changes nothing";
  EXPECT_EQ(luart::MemoryInUse(), before + kHostSurface);
  EXPECT_TRUE(loader.ResizeSingleWindow(100, 100));
  EXPECT_EQ(luart::MemoryInUse(), before + kHostSurface / 2);
  loader.UnloadAll();
  EXPECT_EQ(luart::MemoryInUse(), before);

  // A registered item's window holds what it is laid out at (100 x 20) until it goes.
  luart::SetMemoryLimit(before + kHostSurface);
  Load();
  ASSERT_NE(WindowOf(0), nullptr);
  EXPECT_EQ(luart::MemoryInUse(), before + 100 * 2 * 20);
  m_loader->UnloadAll();
  EXPECT_EQ(luart::MemoryInUse(), before);
}

TEST_F(TodayPluginLoaderTest, SelectionScenarios) {
  struct Sent {
    size_t item;
    uint32_t message;
    uintptr_t wParam;
  };
  struct Scenario {
    const char* name;
    std::vector<ItemSpec> items;
    std::vector<uint32_t> keys;     // all but the last set the scene up
    bool handled;                   // what the last key answered
    int selection;                  // afterwards
    std::vector<Sent> sent;         // selection messages while the last key was handled
    bool focusMoves;                // the newly selected item's window takes the focus
  };
  const Scenario scenarios[] = {
      {"any key with no selection selects the first selectable item, telling it with 0",
       {{u"a", 1, 0}, {u"b", 2, 1}, {u"c", 3, 2}},
       {0x41},
       true,
       1,
       {{1, WM_TODAYCUSTOM_RECEIVEDSELECTION, 0}},
       false},
      {"down from an item that draws its selection to a plain one",
       {{u"a", 1, 2}, {u"b", 2, 1}},
       {kDown, kDown},
       true,
       1,
       {{0, WM_TODAYCUSTOM_USERNAVIGATION, kDown}, {0, WM_TODAYCUSTOM_LOSTSELECTION, 0}},
       true},
      {"down to an item that draws its selection tells it the key",
       {{u"a", 1, 1}, {u"b", 2, 2}},
       {kDown, kDown},
       true,
       1,
       {{1, WM_TODAYCUSTOM_RECEIVEDSELECTION, kDown}},
       true},
      {"an item keeping the keys keeps the selection",
       {{u"a", 1, 2, 20, kKeepKeys}, {u"b", 2, 1}},
       {kDown, kDown},
       true,
       0,
       {{0, WM_TODAYCUSTOM_USERNAVIGATION, kDown}},
       false},
      {"a flat item is never selectable",
       {{u"a", 1, 1}, {u"b", 2, 1, 20, kFlat}},
       {kDown, kDown},
       false,
       0,
       {},
       false},
      {"up from the first selectable item is not handled",
       {{u"a", 1, 1}, {u"b", 2, 1}},
       {kDown, kUp},
       false,
       0,
       {},
       false},
      {"no selectable item at all",
       {{u"a", 1, 0}},
       {kDown},
       false,
       -1,
       {},
       false},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    {
      registry::DeleteKey(registry::kLocalMachine, kItems);
      for (const ItemSpec& item : s.items) Seed(item);
      TodayPluginLoader& loader = Load();
      for (size_t k = 0; k + 1 < s.keys.size(); ++k) loader.HandleKey(s.keys[k]);
      window::SetFocus(m_host);
      window::StartMessageLog();
      EXPECT_EQ(window::Send(m_host, window::msg::kKeyDown, s.keys.back(), 0) != 0, s.handled);
      const std::vector<window::LoggedMessage> log = window::StopMessageLog();
      EXPECT_EQ(loader.GetSelection(), s.selection);
      std::vector<std::tuple<size_t, uint32_t, uintptr_t>> sent, expected;
      for (const window::LoggedMessage& m : log) {
        if (m.message < WM_TODAYCUSTOM_RECEIVEDSELECTION || m.message > WM_TODAYCUSTOM_USERNAVIGATION) continue;
        for (size_t i = 0; i < loader.GetItems().size(); ++i)
          if (WindowOf(i) == m.window) sent.emplace_back(i, m.message, m.wParam);
      }
      for (const Sent& e : s.sent) expected.emplace_back(e.item, e.message, e.wParam);
      EXPECT_EQ(sent, expected);
      if (s.selection >= 0 && s.handled) {
        EXPECT_TRUE(window::TakeEraseRequest(WindowOf(s.selection)));
      }
      EXPECT_EQ(window::GetFocus(), s.focusMoves ? WindowOf(s.selection) : m_host);
      loader.UnloadAll();
    }
  }
}

TEST_F(TodayPluginLoaderTest, ATapGivesAnItemTheSelection) {
  Seed({u"a", 1, 2});
  Seed({u"b", 2, 2});
  TodayPluginLoader& loader = Load();
  loader.HandleKey(kDown);
  window::StartMessageLog();
  window::Send(WindowOf(1), window::msg::kLButtonDown, 0, 0);
  const std::vector<window::LoggedMessage> log = window::StopMessageLog();
  EXPECT_EQ(loader.GetSelection(), 1);
  const auto sentTo = [&](size_t i, uint32_t message) {
    return std::any_of(log.begin(), log.end(),
                       [&](const window::LoggedMessage& m) { return m.window == WindowOf(i) && m.message == message; });
  };
  EXPECT_TRUE(sentTo(0, WM_TODAYCUSTOM_LOSTSELECTION));
  EXPECT_TRUE(sentTo(1, WM_TODAYCUSTOM_RECEIVEDSELECTION));
  // A window that is no item takes nothing.
  EXPECT_EQ(window::Send(m_host, TODAYM_TOOKSELECTION, reinterpret_cast<uintptr_t>(m_host), 0), 0);
  EXPECT_EQ(window::Send(m_host, TODAYM_TOOKSELECTION, 0, 0), 0);
}

TEST_F(TodayPluginLoaderTest, ColoursAndTheBackgroundAnItemAsksFor) {
  TodayPluginLoader& loader = Load();
  const struct {
    uintptr_t colour;
    intptr_t answer;
  } colours[] = {{TODAYCOLOR_TEXT, 0}, {TODAYCOLOR_HIGHLIGHT, 0x5A5A5A}, {TODAYCOLOR_HIGHLIGHTEDTEXT, 0xFFFFFF}, {7, 0}};
  for (const auto& c : colours) EXPECT_EQ(window::Send(m_host, TODAYM_GETCOLOR, c.colour, 0), c.answer) << c.colour;

  // Without a draw callback the background is white; with one, the callback draws it.
  const platform::gdi::Dc dc = platform::gdi::GetWindowDc(m_host);
  TodayDrawWatermarkInfo info{dc, {0, 0, 4, 4}, m_host};
  platform::gdi::FillRect(dc, info.rc, platform::gdi::GetStockObject(platform::gdi::kBlackBrush));
  EXPECT_EQ(loader.HandleMessage(m_host, TODAYM_DRAWWATERMARK, 0, reinterpret_cast<intptr_t>(&info)), 1);
  platform::gdi::ReleaseDc(dc);
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  ASSERT_TRUE(platform::gdi::ReadWindowPixels(m_host, &pixels, &width, &height));
  EXPECT_EQ(pixels[0], 0xFFFF);
  int drawn = 0;
  loader.SetDrawCallback(+[](void* n, window::Handle, platform::gdi::Dc, const TodayDrawWatermarkInfo*) {
    ++*static_cast<int*>(n);
  }, &drawn);
  EXPECT_EQ(loader.HandleMessage(m_host, TODAYM_DRAWWATERMARK, 0, reinterpret_cast<intptr_t>(&info)), 1);
  EXPECT_EQ(drawn, 1);
}

TEST_F(TodayPluginLoaderTest, InvalidatingErasesTheWindowOfEveryEnabledItem) {
  Seed({u"a", 1});
  Seed({u"b", 2, 1, 20, kFlat});
  Seed({u"off", 3, 1, 20, 0, 1, u"Other.dll"});
  TodayPluginLoader& loader = Load();
  PumpPending();
  for (size_t i : {0u, 1u}) window::TakeEraseRequest(WindowOf(i));
  loader.InvalidateItems();
  EXPECT_TRUE(window::TakeEraseRequest(WindowOf(0)));
  EXPECT_TRUE(window::TakeEraseRequest(WindowOf(1)));
}

}  // namespace
}  // namespace t7test
