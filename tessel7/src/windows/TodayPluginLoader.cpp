// TodayPluginLoader.cpp - the Today item host: the registry list of items, loading the white-listed
// libraries (or the single one) through their entry point at ordinal 240, the layout from the top,
// the selection moved by keys, and the answers to the items' requests.
#include "tessel7/windows/TodayPluginLoader.h"

#include <algorithm>
#include <cstring>

#include "luart/ceiling.h"
#include "platform/debug.h"
#include "platform/edit.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/ProblemTally.h"
#include "tessel7/windows/CWindowSprite.h"

namespace tessel7 {

namespace window = platform::window;
namespace registry = platform::registry;
using namespace today;

namespace {

// Hosts Today items inside the given window. The constructor reads the item records;
// LoadRegisteredItems loads those on the white list, which must be filled first, while
// LoadSingleItem loads one library by path into its own fields. Memory for an item's window is
// reserved before its library is loaded, corrected to the real window afterwards and given back in
// UnloadAll. RefreshItems stacks the loaded items by height, and HandleMessage moves m_Selection
// on keys or when an item claims it.
constexpr char16_t kItemsKey[] = u"Software\\Microsoft\\Today\\Items";
// Subkey names of this many characters or more end the enumeration.
constexpr size_t kNameCapacity = 32;
constexpr size_t kPathCapacity = 260;
// Counts bytes in ReadDword but characters in ReadPath, where the last unit of the 260 stays zero
// as a terminator.
constexpr uint32_t kValueCapacity = 259;

// The first 32 bits of the value's data, whatever its type; 0 when missing or too large.
uint32_t ReadDword(registry::Key key, const char16_t* name) {
  // Zeroed so that data shorter than four bytes still gives a defined number.
  uint8_t data[kValueCapacity] = {};
  uint32_t size = sizeof data, type = 0;
  if (registry::QueryValue(key, name, &type, data, &size) != registry::kSuccess) return 0;
  uint32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Copies the text into a fixed buffer, always terminated.
template <size_t N>
void CopyTerminated(char16_t (&buffer)[N], std::u16string_view text) {
  // Longer text is cut: with N = 32, 40 characters become 31 plus the terminator.
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
}

// The "Dll" string: at most 259 characters, ended at its first terminator; empty when missing.
std::u16string ReadPath(registry::Key key) {
  char16_t data[kPathCapacity] = {};
  uint32_t size = kValueCapacity * sizeof(char16_t), type = 0;
  if (registry::QueryValue(key, u"Dll", &type, data, &size) != registry::kSuccess) return {};
  // The stored string may lack a terminator, so the search stops at the size the query returned.
  const size_t units = std::min<size_t>(size / sizeof(char16_t), kValueCapacity);
  return std::u16string(data, std::find(data, data + units, u'\0'));
}

// The surface of a window of the rectangle's size.
size_t SurfaceOf(const window::Rect& rect) { return WindowSpriteImpl::SurfaceBytes(rect.Width(), rect.Height()); }

}  // namespace

// Reserves memory for a window filling the host's client area, because the real size is unknown
// until the entry point has made the window. On success held is overwritten, not added to, and
// SettleSurface must correct it later; on refusal held is unchanged.
bool TodayPluginLoader::HoldItemSurface(const char16_t* name, size_t& held) const {
  window::Rect client;
  if (!window::GetClientRect(m_Host, &client)) client = {};
  const size_t bytes = SurfaceOf(client);
  if (!luart::Hold(bytes)) {
    const std::u16string what = platform::FormatString(u"the window of the Today item %s", name);
    Debug::Trace(u"Not enough memory: %s would pass the memory limit; it is not loaded\n", what.c_str());
    ProblemTally::Note(ProblemTally::kRefusedForMemory, what);
    return false;
  }
  held = bytes;
  return true;
}

// Brings the reservation in line with the window made. With 1000 bytes held, a window needing 1200
// takes 200 more and one needing 300 gives 700 back. A null window counts as 0, so passing nullptr
// releases everything.
void TodayPluginLoader::SettleSurface(window::Handle made, size_t& held) {
  window::Rect rect;
  const size_t bytes = made && window::GetRect(made, &rect) ? SurfaceOf(rect) : 0;
  if (bytes > held) luart::HoldAnyway(bytes - held);
  if (bytes < held) luart::Release(held - bytes);
  held = bytes;
}

TodayPluginLoader::TodayPluginLoader(window::Handle host) : m_Host(host) { ReadItems(); }

TodayPluginLoader::~TodayPluginLoader() = default;

void TodayPluginLoader::ReadItems() {
  m_Items.clear();
  registry::Key items = nullptr;
  if (registry::OpenKey(registry::kLocalMachine, kItemsKey, &items) != registry::kSuccess) return;
  std::u16string name;
  for (uint32_t index = 0; registry::EnumKey(items, index, &name) == registry::kSuccess; ++index) {
    if (name.size() >= kNameCapacity) break;
    registry::Key sub = nullptr;
    if (registry::OpenKey(items, name, &sub) != registry::kSuccess) continue;
    Item record;
    CopyTerminated(record.item.szName, name);
    record.item.fEnabled = ReadDword(sub, u"Enabled") != 0 ? 1 : 0;
    CopyTerminated(record.item.szDLLPath, ReadPath(sub));
    record.item.tlit = ReadDword(sub, u"Type");
    record.item.dwOrder = ReadDword(sub, u"Order");
    record.item.fOptions = static_cast<int32_t>(ReadDword(sub, u"Options"));
    record.item.grfFlags = ReadDword(sub, u"Flags");
    record.Selectability = ReadDword(sub, u"Selectability");
    m_Items.push_back(record);
    registry::CloseKey(sub);
  }
  registry::CloseKey(items);
  // Stable, so items with equal Order keep their enumeration order. The sorted position is the
  // index m_Selection holds.
  std::stable_sort(m_Items.begin(), m_Items.end(),
                   [](const Item& a, const Item& b) { return a.item.dwOrder < b.item.dwOrder; });
}

bool TodayPluginLoader::LoadRegisteredItems() {
  m_Selection = -1;
  m_TotalHeight = 0;
  // Must run before the loop rewrites fEnabled, since UnloadAll destroys a record's window only
  // while it is enabled. It also leaves the window handles null and the reservations at 0 for the
  // loop.
  UnloadAll();
  for (size_t i = 0; i < m_Items.size(); ++i) {
    Item& record = m_Items[i];
    const std::u16string folded = platform::ToLower(record.item.szDLLPath);
    // The white list alone decides: fEnabled is overwritten either way, whatever the registry's
    // Enabled value was.
    if (std::find(m_WhiteList.begin(), m_WhiteList.end(), folded) == m_WhiteList.end()) {
      record.item.fEnabled = 0;
      continue;
    }
    record.item.fEnabled = 1;
    // A refused item stays enabled but has no window, which is why later loops test hwndCustom
    // too.
    if (!HoldItemSurface(record.item.szName, record.surfaceBytes)) continue;
    record.library = platform::library::Load(record.item.szDLLPath);
    if (!record.library) {
      Debug::Trace(u"Load %s fail. i=%d\n", record.item.szDLLPath, static_cast<int>(i));
      SettleSurface(nullptr, record.surfaceBytes);
      continue;
    }
    Debug::Trace(u"Load %s OK. i=%d\n", record.item.szDLLPath, static_cast<int>(i));
    if (auto entry = reinterpret_cast<InitializeCustomItem>(
            platform::library::SymbolByOrdinal(record.library, kEntryOrdinal))) {
      // The item receives the record's address inside m_Items, and later messages pass it again.
      // Adding or reordering records while items are loaded would move them under an item that
      // kept the pointer.
      record.item.hwndCustom = entry(&record.item, m_Host);
      window::SetParent(record.item.hwndCustom, m_Host);
    }
    // Also covers a library without the entry point: hwndCustom is still null, so the whole
    // reservation is released.
    SettleSurface(record.item.hwndCustom, record.surfaceBytes);
  }
  return true;
}

bool TodayPluginLoader::LoadSingleItem(const Bstrlib::BString& path) {
  m_SingleWindow = nullptr;
  m_SingleLibrary = nullptr;
  const std::u16string_view text(path.CStr(), path.length());
  m_SingleItem = TodayListItem();
  CopyTerminated(m_SingleItem.szDLLPath, text);
  m_SingleItem.fEnabled = 1;
  const std::u16string name(text);
  if (!HoldItemSurface(name.c_str(), m_SingleBytes)) return false;
  platform::library::Handle library = platform::library::Load(text);
  if (!library) {
    platform::DebugOutput(u"Load " + name + u" fail.\n");
    SettleSurface(nullptr, m_SingleBytes);
    return false;
  }
  platform::DebugOutput(u"Load " + name + u" OK.\n");
  // Stored before the entry point is tried, so UnloadAll can free the library even when no window
  // results and false is returned.
  m_SingleLibrary = library;
  auto entry = reinterpret_cast<InitializeCustomItem>(platform::library::SymbolByOrdinal(library, kEntryOrdinal));
  const window::Handle made = entry ? entry(&m_SingleItem, m_Host) : nullptr;
  SettleSurface(made, m_SingleBytes);
  if (!made) return false;
  m_SingleWindow = made;
  window::SetParent(made, m_Host);
  return true;
}

// Destroys each window before freeing its library, because the window procedure may live in that
// library. The records stay in m_Items, so LoadRegisteredItems can load them again.
void TodayPluginLoader::UnloadAll() {
  if (m_SingleWindow) {
    window::Destroy(m_SingleWindow);
    m_SingleWindow = nullptr;
  }
  SettleSurface(nullptr, m_SingleBytes);
  if (m_SingleLibrary && platform::library::Free(m_SingleLibrary)) m_SingleLibrary = nullptr;
  for (Item& record : m_Items) {
    if (record.item.fEnabled && record.item.hwndCustom && window::IsWindow(record.item.hwndCustom)) {
      window::Send(record.item.hwndCustom, WM_TODAYCUSTOM_CLEARCACHE, reinterpret_cast<uintptr_t>(&record.item), 0);
      window::Destroy(record.item.hwndCustom);
    }
    record.item.hwndCustom = nullptr;
    SettleSurface(nullptr, record.surfaceBytes);
    if (record.library) {
      platform::library::Free(record.library);
      record.library = nullptr;
    }
  }
}

// Reserves or releases only the difference: from 1000 to 1500 bytes holds 500 more, from 1000 to
// 800 releases 200. When growth is refused, window and reservation stay as they were.
bool TodayPluginLoader::ResizeSingleWindow(int width, int height) {
  if (!m_SingleWindow) return false;
  const size_t bytes = WindowSpriteImpl::SurfaceBytes(width, height);
  if (bytes > m_SingleBytes && !luart::Hold(bytes - m_SingleBytes)) return false;
  if (bytes < m_SingleBytes) luart::Release(m_SingleBytes - bytes);
  m_SingleBytes = bytes;
  window::SetPosition(m_SingleWindow, window::kNoTopMost, 0, 0, width, height, window::kNoMove | window::kNoZOrder);
  return true;
}

// Lays the items out in list order. An item may change cyp, its height, while it handles the
// query; heights 20, 30 and 0 advance y to 20, 50 and 50, for a total of 50.
void TodayPluginLoader::RefreshItems() {
  window::Rect client;
  window::GetClientRect(m_Host, &client);
  int y = 0;
  for (Item& record : m_Items) {
    TodayListItem& item = record.item;
    if (!item.fEnabled || !item.hwndCustom) continue;
    const uint32_t before = item.cyp;
    const intptr_t relayout =
        window::Send(item.hwndCustom, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<uintptr_t>(&item), 0);
    // A changed height forces a layout even when the answer is 0; an item of height 0 is neither
    // moved nor resized.
    if ((relayout != 0 || item.cyp != before) && item.cyp != 0) {
      // The window's door: grown only as far as the ceiling lets it, else it keeps its size.
      const size_t bytes = WindowSpriteImpl::SurfaceBytes(client.Width(), static_cast<int>(item.cyp));
      if (bytes <= record.surfaceBytes || luart::Hold(bytes - record.surfaceBytes)) {
        if (bytes < record.surfaceBytes) luart::Release(record.surfaceBytes - bytes);
        record.surfaceBytes = bytes;
        window::SetPosition(item.hwndCustom, window::kNoTopMost, 0, y, client.Width(), static_cast<int32_t>(item.cyp),
                            window::kNoZOrder);
      } else {
        ProblemTally::Note(ProblemTally::kRefusedForMemory,
                           platform::FormatString(u"a window of %dx%d for the Today item %s", client.Width(),
                                                  static_cast<int>(item.cyp), item.szName));
      }
    }
    y += static_cast<int>(item.cyp);
    window::Invalidate(item.hwndCustom, true);
  }
  // A sum of 0 leaves the previous total in place.
  if (y != 0) m_TotalHeight = y;
}

void TodayPluginLoader::InvalidateItems() {
  for (const Item& record : m_Items)
    if (record.item.fEnabled && record.item.hwndCustom) window::Invalidate(record.item.hwndCustom, true);
}

bool TodayPluginLoader::IsSelectable(int index) const {
  const Item& record = m_Items[index];
  return record.item.fEnabled && record.item.hwndCustom && record.item.cyp != 0 && record.Selectability != 0;
}

// Returns index itself when nothing further down qualifies, so callers detect "no move" by
// comparing. With items 0 and 2 selectable, -1 gives 0, 0 gives 2 and 2 gives 2.
int TodayPluginLoader::NextSelectable(int index) const {
  for (int i = std::max(index + 1, 0); i < static_cast<int>(m_Items.size()); ++i)
    if (IsSelectable(i)) return i;
  return index;
}

int TodayPluginLoader::PreviousSelectable(int index) const {
  for (int i = std::min(index, static_cast<int>(m_Items.size())) - 1; i >= 0; --i)
    if (IsSelectable(i)) return i;
  return index;
}

// Leaves m_Selection to the caller. An index out of range, such as -1 for no selection, is
// ignored.
void TodayPluginLoader::LoseSelection(int index) {
  if (index < 0 || index >= static_cast<int>(m_Items.size()) || m_Items[index].Selectability != 2) return;
  window::Send(WindowOf(index), WM_TODAYCUSTOM_LOSTSELECTION, 0, 0);
  window::Invalidate(WindowOf(index), true);
}

// Returns true when the key was used. With nothing selected, any key selects the first selectable
// item and is not passed on. Otherwise an item with Selectability 2 sees the key first, and Down
// and Up move the selection only if it answers 0.
bool TodayPluginLoader::HandleKey(uint32_t key) {
  if (m_Selection == -1) {
    const int first = NextSelectable(-1);
    if (first == -1) {
      Debug::Trace(u"Handle KeyEvent. result = %d\n", 0);
      return false;
    }
    m_Selection = first;
    window::Send(WindowOf(first), WM_TODAYCUSTOM_RECEIVEDSELECTION, 0, 0);
    window::Invalidate(WindowOf(first), true);
    Debug::Trace(u"From %d to %d\n", -1, first);
    Debug::Trace(u"Handle KeyEvent. result = %d\n", 1);
    return true;
  }
  const int old = m_Selection;
  bool handled = false;
  if (m_Items[old].Selectability == 2 && window::Send(WindowOf(old), WM_TODAYCUSTOM_USERNAVIGATION, key, 0) != 0)
    handled = true;
  else if (key == platform::edit::key::kDown)
    m_Selection = NextSelectable(old);
  else if (key == platform::edit::key::kUp)
    m_Selection = PreviousSelectable(old);
  // Either the item used the key or there was nowhere to go: Down on the last selectable item
  // returns false.
  if (m_Selection == old) {
    Debug::Trace(u"Handle KeyEvent. result = %d\n", handled ? 1 : 0);
    return handled;
  }
  // The old item is told first, so that the new one takes the selection after it was given up.
  LoseSelection(old);
  if (m_Items[m_Selection].Selectability == 2)
    window::Send(WindowOf(m_Selection), WM_TODAYCUSTOM_RECEIVEDSELECTION, key, 0);
  window::Invalidate(WindowOf(m_Selection), true);
  window::SetFocus(WindowOf(m_Selection));
  Debug::Trace(u"From %d to %d\n", old, m_Selection);
  Debug::Trace(u"Handle KeyEvent. result = %d\n", 1);
  return true;
}

intptr_t TodayPluginLoader::HandleMessage(window::Handle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case window::msg::kKeyDown:
      return HandleKey(static_cast<uint32_t>(wParam)) ? 1 : 0;
    case TODAYM_GETCOLOR:
      switch (wParam) {
        case TODAYCOLOR_HIGHLIGHT:
          return 0x5A5A5A;
        case TODAYCOLOR_HIGHLIGHTEDTEXT:
          return 0xFFFFFF;
        default:  // TODAYCOLOR_TEXT is black, as is any colour not known
          return 0;
      }
    case TODAYM_DRAWWATERMARK: {
      const auto* info = reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam);
      if (!info) return 0;
      if (m_DrawCallback)
        m_DrawCallback(m_pUserData, hwnd, info->hdc, info);
      else
        platform::gdi::FillRect(info->hdc, info->rc, platform::gdi::GetStockObject(platform::gdi::kWhiteBrush));
      window::Invalidate(window::Parent(hwnd), true);
      return 1;
    }
    case TODAYM_TOOKSELECTION: {
      const auto taker = reinterpret_cast<window::Handle>(wParam);
      // Records without a window hold a null handle, so a null taker would match one of them in
      // the search below.
      if (!taker) return 0;
      const auto it = std::find_if(m_Items.begin(), m_Items.end(),
                                   [&](const Item& record) { return record.item.hwndCustom == taker; });
      if (it == m_Items.end()) return 0;
      const int old = m_Selection;
      const int index = static_cast<int>(it - m_Items.begin());
      if (old != -1 && old != index) LoseSelection(old);
      m_Selection = index;
      if (it->Selectability == 2) window::Send(taker, WM_TODAYCUSTOM_RECEIVEDSELECTION, 0, 0);
      Debug::Trace(u"From %d to %d\n", old, index);
      return 1;
    }
    default:
      return 0;
  }
}

// The path must already be lower-cased as platform::ToLower does it, because LoadRegisteredItems
// compares whole strings exactly. Adding a path loads nothing until that method next runs.
void TodayPluginLoader::AddWhiteList(const std::u16string& foldedPath) {
  if (std::find(m_WhiteList.begin(), m_WhiteList.end(), foldedPath) == m_WhiteList.end())
    m_WhiteList.push_back(foldedPath);
}

}  // namespace tessel7
