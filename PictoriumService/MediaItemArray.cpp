// MediaItemArray.cpp - the media list's items in counted memory.
#include "MediaItemArray.h"

#include <cstring>
#include <string_view>

#include "CountedAlloc.h"

namespace {

// Copies a terminated text into a field; false (nothing copied) when it does not fit.
bool CopyField(char16_t (&field)[MediaItem::kPathCapacity], const char16_t* text) {
  // A null text is stored as an empty field. A text of 259 characters still fits with its
  // terminator; one of 260 is refused, not cut.
  const std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
  if (view.size() >= MediaItem::kPathCapacity) return false;
  std::memcpy(field, view.data(), view.size() * sizeof(char16_t));
  field[view.size()] = u'\0';
  return true;
}

}  // namespace

MediaItemArray::~MediaItemArray() {
  Clear();
  CountedFree(m_items);
}

bool MediaItemArray::Add(const char16_t* path, const char16_t* text, int32_t width, int32_t height, uint32_t type,
                         uint8_t playable) {
  if (!path) return false;
  if (m_count == m_capacity) {
    // Room goes from 0 to 64, then 128, 256 and so on. The old table is freed only after its
    // pointers are copied, so a failed allocation leaves the array as it was.
    const int capacity = m_capacity ? m_capacity * 2 : kFirstCapacity;
    auto** items = static_cast<MediaItem**>(CountedAllocMediaList(capacity * sizeof(MediaItem*)));
    if (!items) return false;
    std::memset(items, 0, capacity * sizeof(MediaItem*));
    if (m_count) std::memcpy(items, m_items, m_count * sizeof(MediaItem*));
    CountedFree(m_items);
    m_items = items;
    m_capacity = capacity;
  }
  auto* item = static_cast<MediaItem*>(CountedAllocMediaList(sizeof(MediaItem)));
  if (!item) return false;
  std::memset(item, 0, sizeof(MediaItem));
  // The item is not in the table yet, so it must be freed here or it would leak.
  if (!CopyField(item->path, path) || !CopyField(item->text, text)) {
    CountedFree(item);
    return false;
  }
  item->width = width;
  item->height = height;
  item->type = type;
  item->playable = playable;
  m_items[m_count++] = item;
  return true;
}

// The array keeps ownership of the item. Growth moves only the pointer table, so the pointer stays
// good until the item is removed or the array is cleared or destroyed.
bool MediaItemArray::Get(int index, MediaItem** out) const {
  if (!out || !m_items || index < 0 || index >= m_count) return false;
  *out = m_items[index];
  return true;
}

bool MediaItemArray::Remove(int index) {
  if (!m_items || index < 0 || index >= m_count) return false;
  CountedFree(m_items[index]);
  // Later items move down one index: removing 1 of 5 moves three pointers, from 2..4 to 1..3, and
  // slot 4 becomes null.
  std::memmove(m_items + index, m_items + index + 1, (m_count - index - 1) * sizeof(MediaItem*));
  m_items[--m_count] = nullptr;
  return true;
}

void MediaItemArray::Clear() {
  for (int i = 0; i < m_count; ++i) CountedFree(m_items[i]);
  if (m_items) std::memset(m_items, 0, m_count * sizeof(MediaItem*));
  m_count = 0;
}
