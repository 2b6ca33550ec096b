// TodayPluginLoader.h - the host of Today-screen items inside the Today window of a window sprite.
// It reads the platform's list of Today items from the registry, loads the libraries of the items
// on the sprite's white list, stacks their windows, refreshes their heights, moves the selection
// between them with the keys and answers their requests to their host; or, for a sprite of type
// "Today Plugin no registry", it loads the one library the sprite names.
//
// This build declares the host whole but loads no item: ReadItems finds none, both loads load
// nothing (LoadSingleItem answers false), and HandleMessage handles nothing, so a Today window
// stays empty and shows the scene behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/window.h"
#include "tessel7/BString.h"
#include "tessel7/Export.h"

namespace tessel7 {

// The platform's item record, handed to an item's library.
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

// What an item asks its host to draw behind it.
struct TodayDrawWatermarkInfo {
  platform::gdi::Dc hdc = nullptr;
  platform::window::Rect rc;
  platform::window::Handle hwnd = nullptr;
};

class TESSEL7_API TodayPluginLoader {
 public:
  using DrawCallback = void (*)(void* userData, platform::window::Handle window, platform::gdi::Dc dc,
                                const TodayDrawWatermarkInfo* info);

  struct Item {
    platform::library::Handle library = nullptr;
    TodayListItem item;
    uint32_t Selectability = 0;
  };

  explicit TodayPluginLoader(platform::window::Handle host);
  ~TodayPluginLoader();
  TodayPluginLoader(const TodayPluginLoader&) = delete;
  TodayPluginLoader& operator=(const TodayPluginLoader&) = delete;

  void ReadItems();
  bool LoadRegisteredItems();
  bool LoadSingleItem(const Bstrlib::BString& path);
  void UnloadAll();
  void RefreshItems();
  void InvalidateItems();
  intptr_t HandleMessage(platform::window::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  bool HandleKey(uint32_t key);
  int NextSelectable(int index) const;
  int PreviousSelectable(int index) const;

  void AddWhiteList(const std::u16string& foldedPath);
  const std::vector<std::u16string>& GetWhiteList() const { return m_WhiteList; }
  void SetDrawCallback(DrawCallback callback, void* userData) {
    m_DrawCallback = callback;
    m_pUserData = userData;
  }
  int GetTotalHeight() const { return m_TotalHeight; }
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
};

}  // namespace tessel7
