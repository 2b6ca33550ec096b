// MediaItemArray.h - the items of the album's media list: a picture's or video's path, the indexer's
// thumbnail of it, its size, its kind and whether it plays. The array keeps pointers to items in the
// service's counted memory; it starts with room for 64 and doubles when full.
#pragma once

#include <cstdint>

// What a media item is, from its path's extension.
enum MediaType : uint32_t { kMediaPicture = 0, kMediaVideo = 1, kMediaGif = 2 };

struct MediaItem {
  static constexpr int kPathCapacity = 260;  // 259 characters and the terminator

  char16_t path[kPathCapacity];
  char16_t text[kPathCapacity];  // the thumbnail file's path, or empty
  int32_t width;
  int32_t height;
  uint32_t type;     // a MediaType
  uint8_t playable;  // 1 for a video or an animated GIF
};

class MediaItemArray {
 public:
  static constexpr int kFirstCapacity = 64;

  MediaItemArray() = default;
  ~MediaItemArray();
  MediaItemArray(const MediaItemArray&) = delete;
  MediaItemArray& operator=(const MediaItemArray&) = delete;

  // Appends a copy; false for a null path, a path or text of more than 259 characters, or when the
  // memory can't be had.
  bool Add(const char16_t* path, const char16_t* text, int32_t width, int32_t height, uint32_t type,
           uint8_t playable);
  // False for a null out, no items, a negative index or one not below the count.
  bool Get(int index, MediaItem** out) const;
  // Frees the item at the index and closes the gap; false for an index out of range.
  bool Remove(int index);
  // Frees every item; the array keeps its room.
  void Clear();

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }

 private:
  MediaItem** m_items = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};
