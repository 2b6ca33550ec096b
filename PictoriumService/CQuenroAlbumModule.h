// CQuenroAlbumModule.h - the album's media list: the pictures and videos that the media indexer has
// found, read from its UTF-16 list file under the named mutex it writes the file under; the item
// source of the image provider; the synchronous loader of one picture into a bitmap file; and the
// thumbnails of videos, grabbed from the video or taken from the shared cache. While
// the object lives, HKLM "Software\Quenro\QuenroAlbum"
// "photo_rezor_on" is 1 for the shell's other programs to read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "ImageProvider.h"
#include "MediaItemArray.h"
#include "QuenroVideoThumnail.h"
#include "ShareImageCacher.h"
#include "platform/thread.h"

class CQuenroAlbumModule : public IImageItemSource {
 public:
  // The indexer's list.
  static constexpr char16_t kMediaListPath[] = u"\\Application Data\\Quenro\\QUENRO ALBUM\\SG_MediaList.db";
  // The named mutex the indexer writes the list under, and how long a reader waits for it.
  static constexpr char16_t kMutexName[] = u"PICTORIUM_MUTEX";
  static constexpr uint32_t kMutexWaitMs = 5000;
  // At most this many items are read from the list.
  static constexpr int kMaximumItems = 99;
  // Only the first bytes of a GIF are looked at for its frames.
  static constexpr size_t kGifReadLimit = 4 * 1024 * 1024;

  CQuenroAlbumModule();
  virtual ~CQuenroAlbumModule();
  CQuenroAlbumModule(const CQuenroAlbumModule&) = delete;
  CQuenroAlbumModule& operator=(const CQuenroAlbumModule&) = delete;

  // --- The media list.
  // Reads the list file again; false (the items held kept) when the file is not there, the mutex
  // was not had within kMutexWaitMs or the file can't be opened.
  bool ReadMediaList();
  // The kind of a path by its extension: a video, a GIF or (anything else) a picture.
  static uint32_t GetFileType(std::u16string_view path);
  // Whether the file is a GIF of at least two frames.
  static bool IsAnimatedGif(std::u16string_view path);
  // Removes one item; false for an index out of range.
  bool RemoveItem(int index) { return m_Items.Remove(index); }
  bool HasPicture() const { return m_HasPicture; }
  const MediaItemArray& Items() const { return m_Items; }

  // --- Loading one picture at once.
  // How a picture of that size is cropped to the nearest standard ratio (44:15, 5:3, 4:3, 3:4 or
  // 20:33, in single precision): the target ratio and the part kept (the whole picture when it has
  // one of those ratios already).
  struct CropPlan {
    float target = 1;
    int x = 0, y = 0, width = 0, height = 0;
  };
  static CropPlan PlanCrop(int width, int height);
  // The output size for a target ratio (r the picture's own ratio), chosen by the texture resolutions
  // setting: 256 x 256 unless the setting or a very wide or tall picture asks for another.
  static void ChooseOutputSize(float target, float r, int* width, int* height);
  // Decodes the picture (turned by its Exif orientation, cropped, scaled, bordered) into a new bitmap
  // file in counted memory that the caller frees; false with no bitmap when it can't. The quick-view
  // data or the Exif thumbnail of a JPEG is used when there is one, else the shared cache, else the
  // file, which is then stored in the cache.
  bool GetImageBitmap(std::u16string_view path, uint8_t** bitmap, uint32_t* size);
  // A bitmap file of top-down 5-6-5 rows (width x 2 bytes rounded up to four), written bottom-up
  // behind its 66-byte headers, in counted memory; false for an empty size or without memory.
  static bool MakeBitmapFile(int width, int height, const uint8_t* pixels, uint8_t** bitmap, uint32_t* size);
  // The source size of the last picture loaded (0 x 0 when it failed).
  int LastSourceWidth() const { return m_LastSourceWidth; }
  int LastSourceHeight() const { return m_LastSourceHeight; }

  // --- Video thumbnails.
  // The video's thumbnail as a 256 x 256 bitmap file (the service's counted memory, the caller's),
  // from the shared cache or else from the grabber, then stored in the cache. The video's own
  // size is left as the last source size.
  bool GetVideoThumbnailBitmap(const char16_t* path, uint8_t** bitmap, uint32_t* size);
  // The shared image cacher, made at the first call.
  ShareImageCacher* ImageCacher();

  // --- The image provider's item source.
  unsigned GetItemCount() override;
  // The item's path (260 units with the terminator) and kind.
  bool GetItemFileInfo(unsigned index, char16_t* path, int* type) override;
  // The indexer's thumbnail file of the item and the item's size; false unless the list names a
  // thumbnail and a size that is not 0.
  bool GetItemThumbnailInfo(unsigned index, char16_t* path, int* width, int* height) override;

  CQuenroVideoThumnail m_VideoThumbnail;

 private:
  // Reads the list's lines into the items (the file open, the mutex held).
  void ReadItems(class TextFileReader& reader);

  MediaItemArray m_Items;
  std::unique_ptr<platform::NamedMutex> m_hMutex;
  std::mutex m_ListLock;
  bool m_HasPicture = true;
  int m_LastSourceWidth = 0;
  int m_LastSourceHeight = 0;
  std::unique_ptr<ShareImageCacher> m_pImageCacher;  // made at its first use
};
