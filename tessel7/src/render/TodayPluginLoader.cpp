// TodayPluginLoader.cpp - the Today item host as this build has it: the white list and the
// selection helpers over an item list that stays empty; nothing is loaded.
#include "tessel7/TodayPluginLoader.h"

#include <algorithm>

namespace tessel7 {

TodayPluginLoader::TodayPluginLoader(platform::window::Handle host) : m_Host(host) { ReadItems(); }

TodayPluginLoader::~TodayPluginLoader() = default;

void TodayPluginLoader::ReadItems() { m_Items.clear(); }

bool TodayPluginLoader::LoadRegisteredItems() {
  m_Selection = -1;
  m_TotalHeight = 0;
  UnloadAll();
  return true;
}

bool TodayPluginLoader::LoadSingleItem(const Bstrlib::BString&) {
  m_SingleWindow = nullptr;
  m_SingleLibrary = nullptr;
  return false;
}

void TodayPluginLoader::UnloadAll() {
  m_SingleWindow = nullptr;
  m_SingleLibrary = nullptr;
}

void TodayPluginLoader::RefreshItems() {}

void TodayPluginLoader::InvalidateItems() {}

intptr_t TodayPluginLoader::HandleMessage(platform::window::Handle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool TodayPluginLoader::HandleKey(uint32_t) { return false; }

int TodayPluginLoader::NextSelectable(int index) const { return index; }

int TodayPluginLoader::PreviousSelectable(int index) const { return index; }

void TodayPluginLoader::AddWhiteList(const std::u16string& foldedPath) {
  if (std::find(m_WhiteList.begin(), m_WhiteList.end(), foldedPath) == m_WhiteList.end())
    m_WhiteList.push_back(foldedPath);
}

}  // namespace tessel7
