// TodayPluginLoader.h - the host of Today-screen items inside the Today window of a window sprite.
// It reads the platform's list of Today items from the registry, loads the libraries of the items
// on the sprite's white list, stacks their windows, refreshes their heights, moves the selection
// between them with the keys and answers their requests to their host; or, for a sprite of type
// "Today Plugin no registry", it loads the one library the sprite names.
//
// The registry list is HKLM "Software\Microsoft\Today\Items", one subkey per item, read once by
// the constructor and sorted by "Order". An item is loaded only when its library is on the white
// list (whatever its "Enabled" says); its library's entry point at ordinal 240 makes its window.
// The items' windows are the scene's: their surfaces count against the memory ceiling as a window
// sprite's does (luart/ceiling.h). An item is loaded only when a surface the size of the host's
// client area fits (its door, before its library loads); what its window holds then follows the
// window's size, and a refresh that would grow it past the ceiling leaves it as it was. Unloading
// gives all of it back.
// UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/window.h"
#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/windows/TodayItem.h"

namespace tessel7 {

using today::TodayDrawWatermarkInfo;
using today::TodayListItem;

class TESSEL7_API TodayPluginLoader {
 public:
  using DrawCallback = void (*)(void* userData, platform::window::Handle window, platform::gdi::Dc dc,
                                const TodayDrawWatermarkInfo* info);

  struct Item {
    platform::library::Handle library = nullptr;
    TodayListItem item;
    uint32_t Selectability = 0;
    size_t surfaceBytes = 0;  // what the item's window holds against the memory ceiling
  };

  explicit TodayPluginLoader(platform::window::Handle host);
  ~TodayPluginLoader();
  TodayPluginLoader(const TodayPluginLoader&) = delete;
  TodayPluginLoader& operator=(const TodayPluginLoader&) = delete;

  void ReadItems();
  bool LoadRegisteredItems();
  bool LoadSingleItem(const Bstrlib::BString& path);
  void UnloadAll();
  // Sizes the single window, its surface held first: false, changing nothing, when the ceiling
  // refuses what it would grow by.
  bool ResizeSingleWindow(int width, int height);
  void RefreshItems();
  void InvalidateItems();
  intptr_t HandleMessage(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  bool HandleKey(uint32_t key);
  int NextSelectable(int index) const;
  int PreviousSelectable(int index) const;

  // Paths are given case-folded; each is kept once.
  void AddWhiteList(const std::u16string& foldedPath);
  void SetDrawCallback(DrawCallback callback, void* userData) {
    m_DrawCallback = callback;
    m_pUserData = userData;
  }
  int GetTotalHeight() const { return m_TotalHeight; }
  int GetSelection() const { return m_Selection; }
  platform::window::Handle GetSingleWindow() const { return m_SingleWindow; }
  const std::vector<Item>& GetItems() const { return m_Items; }

 private:
  int m_Selection = -1;
  int m_TotalHeight = 0;
  platform::window::Handle m_Host;
  platform::window::Handle m_SingleWindow = nullptr;
  platform::library::Handle m_SingleLibrary = nullptr;
  DrawCallback m_DrawCallback = nullptr;
  void* m_pUserData = nullptr;
  std::vector<Item> m_Items;
  std::vector<std::u16string> m_WhiteList;
  TodayListItem m_SingleItem;  // the record the single library was given
  size_t m_SingleBytes = 0;    // what the single window holds against the memory ceiling

  // The door of an item's window, before its library loads: holds a surface the size of the host's
  // client area into `held`; false, holding nothing, when the ceiling refuses it (told).
  bool HoldItemSurface(const char16_t* name, size_t& held) const;
  // Makes `held` what the window holds at its size now (none: nothing), whatever the ceiling: the
  // window has been made.
  static void SettleSurface(platform::window::Handle window, size_t& held);
  bool IsSelectable(int index) const;
  void LoseSelection(int index);
  platform::window::Handle WindowOf(int index) const { return m_Items[index].item.hwndCustom; }
};

}  // namespace tessel7
