// TodayTestItem.cpp - the Today item of the samples (the Hello sample shows it) and of the Today
// host's tests, loaded as "TodayTestItem.dll".
// Its entry point (ordinal 240) makes a child window of the host (filling the host when the item
// is loaded alone, else of no height until the host lays it out) that draws a white card inset by
// kCardInset pixels over the background its host draws, and on it its name (the registry's item
// name, or "Today test item" for an item loaded alone) as a line of text in the colours it asks
// its host for: the text colour, or the highlighted text on a card of the highlight colour while
// it holds the selection. It answers the refresh request with its height and the selection
// messages, and a tap tells the host it took the selection.
//
// Its "Options" value, when not 0, is its height in pixels (24 otherwise); its "Flags" value
// changes its behaviour: kFlatFlag keeps its height at 0, kKeepKeysFlag answers every navigation
// key as used.
#include <string>

#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/window.h"
#include "tessel7/windows/TodayItem.h"

#define ITEM_API extern "C" __attribute__((visibility("default")))

namespace {

namespace window = platform::window;
namespace gdi = platform::gdi;
using namespace tessel7::today;

constexpr char16_t kClassName[] = u"TodayTestItem";
constexpr uint32_t kDefaultHeight = 24;
constexpr uint32_t kFlatFlag = 0x1;
constexpr uint32_t kKeepKeysFlag = 0x2;
constexpr int32_t kCardInset = 2;

struct ItemState {
  TodayListItem* item;
  bool selected = false;
};

ItemState* StateOf(window::Handle w) { return reinterpret_cast<ItemState*>(window::GetLong(w, window::kLongUserData)); }

void Paint(window::Handle w, ItemState* state) {
  gdi::PaintInfo paint;
  const gdi::Dc dc = gdi::BeginPaint(w, &paint);
  if (!dc) return;
  const window::Handle host = window::Parent(w);
  TodayDrawWatermarkInfo info{dc, paint.paint, w};
  window::Send(host, TODAYM_DRAWWATERMARK, 0, reinterpret_cast<intptr_t>(&info));
  const gdi::Colour card = state->selected
                              ? static_cast<gdi::Colour>(window::Send(host, TODAYM_GETCOLOR, TODAYCOLOR_HIGHLIGHT, 0))
                              : gdi::Rgb(255, 255, 255);
  const gdi::Object brush = gdi::CreateSolidBrush(card);
  const window::Rect inset{paint.paint.left + kCardInset, paint.paint.top + kCardInset,
                           paint.paint.right - kCardInset, paint.paint.bottom - kCardInset};
  gdi::FillRect(dc, inset, brush);
  gdi::DeleteObject(brush);
  const uintptr_t which = state->selected ? TODAYCOLOR_HIGHLIGHTEDTEXT : TODAYCOLOR_TEXT;
  gdi::SetTextColour(dc, static_cast<gdi::Colour>(window::Send(host, TODAYM_GETCOLOR, which, 0)));
  gdi::SetBackgroundMode(dc, gdi::kTransparent);
  const TodayListItem* item = state->item;
  const std::u16string name = item->szName[0] ? std::u16string(item->szName) : u"Today test item";
  window::Rect text = inset;
  text.left += 2;
  gdi::DrawText(dc, name, &text, gdi::kLeft | gdi::kVerticalCentre | gdi::kSingleLine | gdi::kNoPrefix);
  gdi::EndPaint(w, paint);
}

intptr_t Procedure(window::Handle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ItemState* state = StateOf(w);
  switch (message) {
    case window::msg::kCreate: {
      const auto* create = reinterpret_cast<const window::CreateInfo*>(lParam);
      window::SetLong(w, window::kLongUserData, reinterpret_cast<intptr_t>(create->createParam));
      return 0;
    }
    case window::msg::kDestroy:
      delete state;
      window::SetLong(w, window::kLongUserData, 0);
      return 0;
    case window::msg::kPaint:
      if (state) Paint(w, state);
      return 0;
    case window::msg::kEraseBackground:
      return 1;  // the host draws the background
    case window::msg::kLButtonDown:
      window::Send(window::Parent(w), TODAYM_TOOKSELECTION, reinterpret_cast<uintptr_t>(w), 0);
      return 0;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE: {
      auto* item = reinterpret_cast<TodayListItem*>(wParam);
      if (!item) return 0;
      const uint32_t height = (item->grfFlags & kFlatFlag)   ? 0
                              : item->fOptions != 0          ? static_cast<uint32_t>(item->fOptions)
                                                             : kDefaultHeight;
      const bool changed = item->cyp != height;
      item->cyp = height;
      return changed ? 1 : 0;
    }
    case WM_TODAYCUSTOM_RECEIVEDSELECTION:
    case WM_TODAYCUSTOM_LOSTSELECTION:
      if (state) state->selected = message == WM_TODAYCUSTOM_RECEIVEDSELECTION;
      window::Invalidate(w, true);
      return 0;
    case WM_TODAYCUSTOM_USERNAVIGATION:
      return state && (state->item->grfFlags & kKeepKeysFlag) ? 1 : 0;
    case WM_TODAYCUSTOM_CLEARCACHE:
      return 0;
    default:
      return window::DefaultProcedure(w, message, wParam, lParam);
  }
}

// The class goes with the library: a library loaded again may have its procedure elsewhere.
struct ClassRegistration {
  ~ClassRegistration() { window::UnregisterClass(kClassName); }
} g_registration;

}  // namespace

ITEM_API window::Handle TodayTestItemInitialize(TodayListItem* item, window::Handle parent) {
  if (!item) return nullptr;
  window::RegisterClass({kClassName, &Procedure, 0});
  auto* state = new ItemState{item};
  window::Rect client;
  if (item->szName[0] || !window::GetClientRect(parent, &client)) client = {};
  const window::Handle w = window::Create(kClassName, u"", window::kStyleChild | window::kStyleVisible, 0, 0,
                                          client.Width(), client.Height(), parent, state);
  if (!w) delete state;
  return w;
}

ITEM_API const platform::library::OrdinalEntry platform_ordinal_table[] = {
    {kEntryOrdinal, "TodayTestItemInitialize"},
    {0, nullptr},
};
