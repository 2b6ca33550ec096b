// TodayItem.h - what a Today-screen item and its host share: the item record the host fills and
// hands to the item's library, the drawing record an item sends when it wants its background drawn,
// the messages between the two, the colours an item may ask for, and the entry point every item
// library exports at ordinal 240. Handles are pointer-sized. Item libraries include this header on
// its own; it needs nothing from the engine.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/window.h"

namespace tessel7::today {

// The item record: the host fills the name, type, order, enabled flag, options, flags and library
// path from the registry; the library writes its height (cyp) when asked to refresh; hwndCustom
// holds the window the entry point made.
struct TodayListItem {
  char16_t szName[32] = {};
  uint32_t tlit = 0;
  uint32_t dwOrder = 0;
  uint32_t cyp = 0;
  int32_t fEnabled = 0;
  int32_t fOptions = 0;
  uint32_t grfFlags = 0;
  char16_t szDLLPath[260] = {};
  void* hinstDLL = nullptr;
  platform::window::Handle hwndCustom = nullptr;
  int32_t fSizeOnDraw = 0;
  uint8_t* prgbCachedData = nullptr;
  uint32_t cbCachedData = 0;
};

// What an item asks its host to draw behind it (TODAYM_DRAWWATERMARK's lParam).
struct TodayDrawWatermarkInfo {
  platform::gdi::Dc hdc = nullptr;
  platform::window::Rect rc;
  platform::window::Handle hwnd = nullptr;
};

// The entry point at ordinal 240: makes the item's window as a child of the host window.
using InitializeCustomItem = platform::window::Handle (*)(TodayListItem* item, platform::window::Handle parent);
constexpr uint32_t kEntryOrdinal = 240;

// Host to item.
constexpr uint32_t WM_TODAYCUSTOM_CLEARCACHE = 0x4F2;         // wParam: the item record
constexpr uint32_t WM_TODAYCUSTOM_QUERYREFRESHCACHE = 0x4F3;  // wParam: the item record; non-zero: lay out anew
constexpr uint32_t WM_TODAYCUSTOM_RECEIVEDSELECTION = 0x4F4;  // wParam: the key that moved the selection, or 0
constexpr uint32_t WM_TODAYCUSTOM_LOSTSELECTION = 0x4F5;
constexpr uint32_t WM_TODAYCUSTOM_USERNAVIGATION = 0x4F6;  // wParam: the key; non-zero: the item used it
// Item to host.
constexpr uint32_t TODAYM_GETCOLOR = 0x464;        // wParam: the colour asked for; answer: the colour
constexpr uint32_t TODAYM_DRAWWATERMARK = 0x465;   // lParam: const TodayDrawWatermarkInfo*
constexpr uint32_t TODAYM_TOOKSELECTION = 0x466;   // wParam: the item window that took the selection

// The colours an item may ask for.
constexpr uintptr_t TODAYCOLOR_TEXT = 0x10000004;
constexpr uintptr_t TODAYCOLOR_HIGHLIGHT = 0x10000022;
constexpr uintptr_t TODAYCOLOR_HIGHLIGHTEDTEXT = 0x10000023;

}  // namespace tessel7::today
